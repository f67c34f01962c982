-- Neovim, headless, runs a program on the machine through lintora-lsp's
-- command lintora.run (as the code lens on its first line does) and checks
-- that the diagnostic of kind run stands on the line where the machine
-- stopped. Exits 0 when it does, 77 (skipped) without MAME or the ROM set.
local server = os.getenv("LINTORA_LSP")
local program = os.getenv("PROGRAM")

local function fail(message)
  io.stderr:write("neovim run: " .. message .. "\n")
  vim.cmd("cquit 1")
end

local roms = os.getenv("LINTORA_ROMPATH") or ""
if vim.fn.executable("mame") == 0 and vim.fn.executable("/usr/games/mame") == 0 then
  io.stderr:write("neovim run: skipped: MAME (Debian's package mame) is not installed\n")
  vim.cmd("cquit 77")
end
if roms == "" or vim.fn.isdirectory(roms .. "/laser310") == 0 then
  io.stderr:write("neovim run: skipped: no ROM set laser310 in LINTORA_ROMPATH\n")
  vim.cmd("cquit 77")
end

vim.cmd("edit " .. vim.fn.fnameescape(program))
local bufnr = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({ cmd = { server }, name = "lintora", root_dir = vim.fn.fnamemodify(program, ":h") })
if not client_id then fail("the server did not start") end
vim.lsp.buf_attach_client(bufnr, client_id)
local client = vim.lsp.get_client_by_id(client_id)
if not vim.wait(10000, function() return client.initialized end, 20) then fail("the server did not start") end

local lenses = client.request_sync("textDocument/codeLens", { textDocument = { uri = vim.uri_from_bufnr(bufnr) } }, 10000, bufnr)
if not lenses or not lenses.result or #lenses.result ~= 1 then fail("no code lens") end
local lens = lenses.result[1]
if lens.command.title ~= "Run on the Laser" then fail("the lens says " .. lens.command.title) end
local answer = client.request_sync("workspace/executeCommand", { command = lens.command.command, arguments = lens.command.arguments },
  60000, bufnr)
if not answer or answer.err then fail("lintora.run failed: " .. vim.inspect(answer)) end

local function run_diagnostic()
  for _, d in ipairs(vim.diagnostic.get(bufnr)) do
    if d.code == "run" then return d end
  end
  return nil
end
if not vim.wait(10000, function() return run_diagnostic() ~= nil end, 20) then fail("no diagnostic of kind run") end
local stop = run_diagnostic()
-- The program stops at its fourth line (BASIC line 30), which has a #
-- comment and line 10 before it.
if stop.lnum ~= 3 then fail(("the run's diagnostic is on line %d, not 3 (from 0)"):format(stop.lnum)) end
if stop.message ~= "the machine stopped with ?SYNTAX ERROR in line 30" then fail("its message: " .. stop.message) end
vim.cmd("qall!")
