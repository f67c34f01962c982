-- Neovim, headless, as an editor drives lintora-lsp: it opens a program, gets
-- its diagnostics, applies the fix-all action and renumbers through the
-- server's command; the buffer is then compared with what lintora-check
-- --fix and lintora-renumber write for the same text. Then, in labels mode
-- and as typed, it renames and renumbers, each buffer compared with the text
-- the edit must make. Exits 0 when all agree.
local server = os.getenv("LINTORA_LSP")
local check = os.getenv("LINTORA_CHECK")
local renumber = os.getenv("LINTORA_RENUMBER")
local program = os.getenv("PROGRAM")

local function fail(message)
  io.stderr:write("neovim client: " .. message .. "\n")
  vim.cmd("cquit 1")
end

-- What a program writes on standard output (`out`) or on standard error.
local function run(words, out)
  local quoted = {}
  for _, word in ipairs(words) do table.insert(quoted, vim.fn.shellescape(word)) end
  return vim.fn.system(table.concat(quoted, " ") .. (out and " 2>/dev/null" or " 2>&1 >/dev/null"))
end

local function buffer_text(bufnr)
  return table.concat(vim.api.nvim_buf_get_lines(bufnr, 0, -1, false), "\n") .. "\n"
end

vim.cmd("edit " .. vim.fn.fnameescape(program))
local bufnr = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({
  cmd = { server },
  name = "lintora",
  root_dir = vim.fn.fnamemodify(program, ":h"),
  flags = { debounce_text_changes = 0 },
})
if not client_id then fail("the server did not start") end
vim.lsp.buf_attach_client(bufnr, client_id)
local client = vim.lsp.get_client_by_id(client_id)

-- Diagnostics, as many as lintora-check's findings.
local expected_findings = 0
for line in run({ check, program }, false):gmatch("[^\n]+") do
  if line:find(": warning: ") or line:find(": error: ") then expected_findings = expected_findings + 1 end
end
if not vim.wait(10000, function() return #vim.diagnostic.get(bufnr) > 0 end, 20) then fail("no diagnostics") end
if #vim.diagnostic.get(bufnr) ~= expected_findings then
  fail(("%d diagnostics, lintora-check finds %d"):format(#vim.diagnostic.get(bufnr), expected_findings))
end

-- A line's quick fix: that line as lintora-check --fix writes it.
local fixed = run({ check, "--fix", program }, true)
local answer = client.request_sync("textDocument/codeAction", {
  textDocument = { uri = vim.uri_from_bufnr(bufnr) },
  range = { start = { line = 0, character = 0 }, ["end"] = { line = 0, character = 0 } },
  context = { diagnostics = vim.diagnostic.get(bufnr), only = { "quickfix" } },
}, 10000, bufnr)
local quick = nil
for _, action in ipairs((answer and answer.result) or {}) do
  if action.kind == "quickfix" then quick = quick or action end
end
if not quick then fail("no quick fix for line 1") end
vim.lsp.util.apply_workspace_edit(quick.edit, "utf-16")
local first_fixed = fixed:match("^[^\n]*")
if vim.api.nvim_buf_get_lines(bufnr, 0, 1, false)[1] ~= first_fixed then
  fail("after the quick fix: " .. vim.api.nvim_buf_get_lines(bufnr, 0, 1, false)[1] .. ", wanted " .. first_fixed)
end
vim.wait(200)

-- Fix all, as lintora-check --fix writes it.
answer = client.request_sync("textDocument/codeAction", {
  textDocument = { uri = vim.uri_from_bufnr(bufnr) },
  range = { start = { line = 0, character = 0 }, ["end"] = { line = 0, character = 0 } },
  context = { diagnostics = {}, only = { "source.fixAll" } },
}, 10000, bufnr)
if not answer or answer.err then fail("no code actions") end
local applied = false
for _, action in ipairs(answer.result or {}) do
  if action.kind == "source.fixAll" then
    vim.lsp.util.apply_workspace_edit(action.edit, "utf-16")
    applied = true
  end
end
if not applied then fail("no fix-all action") end
if buffer_text(bufnr) ~= fixed then fail("after fix all:\n" .. buffer_text(bufnr) .. "\nlintora-check --fix:\n" .. fixed) end

-- Renumber through the server's command, as lintora-renumber does the fixed text.
local fixed_file = program .. ".fixed"
local f = io.open(fixed_file, "w")
f:write(fixed)
f:close()
local renumbered = run({ renumber, "-s", "100", "-i", "10", fixed_file }, true)
vim.wait(200)
answer = client.request_sync("workspace/executeCommand", {
  command = "lintora.renumber",
  arguments = { vim.uri_from_bufnr(bufnr), 100, 10 },
}, 10000, bufnr)
if not answer or answer.err then fail("renumber: " .. vim.inspect(answer and answer.err)) end
if not vim.wait(5000, function() return buffer_text(bufnr) == renumbered end, 20) then
  fail("after renumbering:\n" .. buffer_text(bufnr) .. "\nlintora-renumber:\n" .. renumbered)
end

-- Rename the first line's number: it and every name of it move.
local first = renumbered:match("^(%d+)")
answer = client.request_sync("textDocument/rename", {
  textDocument = { uri = vim.uri_from_bufnr(bufnr) },
  position = { line = 0, character = 0 },
  newName = "5",
}, 10000, bufnr)
if not answer or answer.err then fail("rename: " .. vim.inspect(answer and answer.err)) end
vim.lsp.util.apply_workspace_edit(answer.result, "utf-16")
local expected = renumbered:gsub("%f[%d]" .. first .. "%f[%D]", "5")
if buffer_text(bufnr) ~= expected then fail("after the rename:\n" .. buffer_text(bufnr) .. "\nwanted:\n" .. expected) end

-- Labels mode and as typed: a rename and a renumbering, each buffer as it must become.
local function open_program(name, text)
  local path = vim.fn.fnamemodify(program, ":h") .. "/" .. name
  local file = io.open(path, "w")
  file:write(text)
  file:close()
  vim.cmd("edit " .. vim.fn.fnameescape(path))
  local buffer = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buffer, client_id)
  vim.wait(300)
  return buffer
end

local function rename(buffer, line, character, name, wanted, what)
  local reply = client.request_sync("textDocument/rename", {
    textDocument = { uri = vim.uri_from_bufnr(buffer) },
    position = { line = line, character = character },
    newName = name,
  }, 10000, buffer)
  if not reply or reply.err then fail(what .. ": " .. vim.inspect(reply and reply.err)) end
  vim.lsp.util.apply_workspace_edit(reply.result, "utf-16")
  if buffer_text(buffer) ~= wanted then fail(what .. ":\n" .. buffer_text(buffer) .. "\nwanted:\n" .. wanted) end
  vim.wait(200)
end

local function renumber_to(buffer, first, step, wanted, what)
  local reply = client.request_sync("workspace/executeCommand", {
    command = "lintora.renumber",
    arguments = { vim.uri_from_bufnr(buffer), first, step },
  }, 10000, buffer)
  if not reply or reply.err then fail(what .. ": " .. vim.inspect(reply and reply.err)) end
  if not vim.wait(5000, function() return buffer_text(buffer) == wanted end, 20) then
    fail(what .. ":\n" .. buffer_text(buffer) .. "\nwanted:\n" .. wanted)
  end
  vim.wait(200)
end

local labels = open_program("labels.bas", "# lintora -l\n@top: PRINT \\\n\"HI\"\nGOTO @top:GOSUB @sub\n@sub: RETURN\n")
rename(labels, 3, 7, "start", "# lintora -l\n@start: PRINT \\\n\"HI\"\nGOTO @start:GOSUB @sub\n@sub: RETURN\n",
  "labels mode, a label defined on a continued line renamed from a reference")
renumber_to(labels, 100, 10, "# lintora -l -s 100 -i 10\n@start: PRINT \\\n\"HI\"\nGOTO @start:GOSUB @sub\n@sub: RETURN\n",
  "labels mode renumbered: the header numbers its lines")

local typed = open_program("typed.bas", "# lintora --as-typed\n0 PRINT \"ZERO\"\n10 GOTO20:GO TO 20:G O T O 20\n20 GOTO 0\n")
rename(typed, 3, 0, "25", "# lintora --as-typed\n0 PRINT \"ZERO\"\n10 GOTO25:GO TO 25:G O T O 25\n25 GOTO 0\n",
  "as typed, line 20 renamed with GO TO and G O T O")
renumber_to(typed, 100, 100, "# lintora --as-typed\n100 PRINT \"ZERO\"\n200 GOTO300:GO TO 300:G O T O 300\n300 GOTO 100\n",
  "as typed, renumbered from line 0")

client.stop()
vim.cmd("qall!")
