#include "run/mame_script.h"

#include <cstdio>
#include <sstream>

#include "run/systems.h"

namespace lintora {
namespace {

// The text as a Lua string literal: every byte that is not plain printable
// ASCII, and the quote and the backslash, as a decimal escape.
std::string LuaString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out + "\"";
}

const char* LoadingName(Loading loading) {
  switch (loading) {
    case Loading::kSnapshot: return "snapshot";
    case Loading::kMemory: return "memory";
    case Loading::kTape: return "tape";
  }
  return "snapshot";
}

// The script itself; its plan, P, comes before it.
constexpr const char* kScript = R"lua(
local machine = manager.machine
local mem = machine.devices[":maincpu"].spaces["program"]
local kb = machine.natkeyboard
local function now() return machine.time:as_double() end

-- The line editor waiting for a key (at READY or at an INPUT): the frames in
-- a row it has waited through with nothing left to type.
local waiting, left, hits, waited = false, false, 0, 0
lintora_taps = {}
if P.key_arrived ~= 0 then
  lintora_taps[1] = mem:install_read_tap(P.wait_for_key, P.wait_for_key, "lintora-wait", function() waiting = true end)
  lintora_taps[2] = mem:install_read_tap(P.key_arrived, P.key_arrived, "lintora-key",
    function() waiting = false; left = true end)
else
  lintora_taps[1] = mem:install_read_tap(P.wait_for_key, P.wait_for_key, "lintora-wait", function() hits = hits + 1 end)
  lintora_taps[2] = mem:install_read_tap(P.edit_wait, P.edit_wait, "lintora-edit", function() hits = hits + 1 end)
end
local function count_frame()
  local still
  if P.key_arrived ~= 0 then still = waiting and not left; left = false
  else still = hits > 0; hits = 0 end
  if still and kb.empty then waited = waited + 1 else waited = 0 end
end
local kQuiet = 15  -- frames: 0.3 machine seconds, past the last key typed

local function cursor() return mem:read_u16(P.variables + 0x20) - P.screen end
-- A row as plain letters, the cursor as a blank, for the script's own choices.
local function row_text(r)
  local s, at = {}, cursor()
  for c = 0, P.columns - 1 do
    local i = r * P.columns + c
    local b, ch = mem:read_u8(P.screen + i), 32
    if i == at then ch = 32
    elseif P.laser then
      if b >= 0x80 then ch = 35 else ch = b & 0x3F; if ch < 32 then ch = ch + 64 end end
    elseif b >= 32 and b < 127 then ch = b else ch = 35 end
    s[#s + 1] = string.char(ch)
  end
  return (table.concat(s):gsub(" +$", ""))
end
local function screen_has(text)
  for r = 0, P.rows - 1 do if row_text(r):find(text, 1, true) then return true end end
  return false
end
-- READY on the last row that holds anything, the cursor after it (the
-- Colour Genie's '>' prompt, or after an error the number of the line it
-- offers to edit).
local function at_ready()
  local last = -1
  for r = P.rows - 1, 0, -1 do if row_text(r) ~= "" then last = r; break end end
  if last < 0 then return false end
  local text = row_text(last)
  if text == "READY" then return true end
  return last >= 1 and row_text(last - 1) == "READY" and (text == ">" or text:match("^%d+$") ~= nil)
end
local function waiting_for_a_line() return waited >= kQuiet end

local function finish(what, detail)
  if not P.headless then return end
  local f = assert(io.open(P.result, "w"))
  f:write("what ", what, "\n")
  if detail then f:write("detail ", (tostring(detail):gsub("\n", " ")), "\n") end
  f:write("line ", mem:read_u16(P.variables + 0xA2), "\n")
  f:write("cursor ", cursor(), "\n")
  local cells = {}
  for i = 0, P.columns * P.rows - 1 do cells[#cells + 1] = string.format("%02X", mem:read_u8(P.screen + i)) end
  f:write("screen ", table.concat(cells), "\n", "end\n")
  f:close()
  if P.png then machine.video:snapshot() end
  machine:exit()
end

local function until_(condition, seconds)
  local deadline = now() + seconds
  while not condition() do
    if now() > deadline then return false end
    coroutine.yield()
  end
  return true
end

local function main()
  if not P.laser then
    if not until_(function() return screen_has("MEM SIZE") end, P.start_seconds) then
      return finish("failed", "the machine never asked MEM SIZE?")
    end
    kb:post("\r")
  end
  if not until_(function() return waiting_for_a_line() and at_ready() end, P.start_seconds) then
    return finish("failed", "BASIC never came to READY")
  end
  if P.loading == "snapshot" then
    -- Loaded once the image's first bytes stand at its address (a BASIC
    -- program's end pointer is set with them; machine code starts at once).
    local f = assert(io.open(P.image, "rb"))
    local head = f:read(24 + 16)
    f:close()
    local function loaded()
      for i = 25, #head do
        if mem:read_u8(P.load_address + i - 25) ~= head:byte(i) then return false end
      end
      return true
    end
    if not until_(function() return loaded() and (not P.type_run or mem:read_u16(P.variables + 0xF9) == P.end_address) end,
                  P.start_seconds) then
      return finish("failed", "MAME's snapshot loader did not load the program")
    end
    waiting = false  -- machine code is started away from the line editor's wait
  elseif P.loading == "memory" then
    local f = assert(io.open(P.image, "rb"))
    local data = f:read("a")
    f:close()
    local a = P.load_address
    for i = 25, #data do
      if a >= P.end_address then break end
      mem:write_u8(a, data:byte(i))
      a = a + 1
    end
    for k = 0xF9, 0xFD, 2 do mem:write_u16(P.variables + k, P.end_address) end
  else
    kb:post("CLOAD\r")
    if not until_(function() return kb.empty end, P.start_seconds) then return finish("failed", "CLOAD was not typed") end
    local deck = machine.cassettes[":cassette"]
    deck:play()
    waited = 0
    if not until_(function() return waiting_for_a_line() and at_ready() end, P.tape_seconds) then
      return finish("failed", "the tape did not load: the machine was not back at READY after " .. P.tape_seconds .. " seconds")
    end
    deck:stop()
  end
  if P.type_run then kb:post("RUN\r") end
  waited = 0
  local started, answer = now(), 1
  while true do
    coroutine.yield()
    if P.headless and now() - started > P.seconds then return finish("running") end
    if waiting_for_a_line() then
      if at_ready() then return finish("ready") end
      if answer <= #P.answers then
        kb:post(P.answers[answer] .. "\r")
        answer = answer + 1
      elseif P.headless then
        return finish("input")
      end
      waited = 0
    end
  end
end

local run = coroutine.create(main)
lintora_frames = emu.register_frame_done(function()
  count_frame()
  if coroutine.status(run) == "dead" then return end
  local ok, failure = coroutine.resume(run)
  if not ok then finish("failed", failure) end
end)
)lua";

}  // namespace

std::string MameScript(const ScriptPlan& plan) {
  const MachineLayout layout = LayoutOf(plan.machine);
  std::ostringstream s;
  s << "-- lintora-run: loads the program, types RUN and the answers, and watches the machine.\n";
  s << "P = {\n";
  s << "  laser = " << (plan.machine == Machine::kGenie ? "false" : "true") << ",\n";
  s << "  screen = " << layout.screen << ", columns = " << layout.columns << ", rows = " << layout.rows << ",\n";
  s << "  variables = " << layout.variables << ", wait_for_key = " << layout.wait_for_key
    << ", key_arrived = " << layout.key_arrived << ", edit_wait = " << layout.edit_wait << ",\n";
  s << "  loading = \"" << LoadingName(plan.loading) << "\", image = " << LuaString(plan.image_path) << ",\n";
  s << "  load_address = " << plan.load_address << ", end_address = " << plan.end_address << ",\n";
  s << "  tape_seconds = " << plan.tape_seconds << ", start_seconds = " << kStartSeconds << ",\n";
  s << "  type_run = " << (plan.type_run ? "true" : "false") << ", headless = " << (plan.headless ? "true" : "false")
    << ", seconds = " << plan.seconds << ",\n";
  s << "  result = " << LuaString(plan.result_path) << ", png = " << (plan.screen_png ? "true" : "false") << ",\n";
  s << "  answers = {";
  for (const std::string& a : plan.answers) s << LuaString(a) << ", ";
  s << "},\n}\n";
  s << kScript;
  return s.str();
}

bool ReadScriptOutcome(const std::string& text, ScriptOutcome& outcome) {
  std::istringstream in(text);
  std::string line;
  bool ended = false;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "what") {
      outcome.what = value;
    } else if (key == "detail") {
      outcome.detail = value;
    } else if (key == "line") {
      const int n = std::atoi(value.c_str());
      outcome.current_line = n >= 0xFFFF ? -1 : n;  // 0xFFFF: a command typed at READY
    } else if (key == "cursor") {
      outcome.cursor = std::atoi(value.c_str());
    } else if (key == "screen") {
      outcome.screen.clear();
      for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        outcome.screen.push_back(static_cast<unsigned char>(std::stoi(value.substr(i, 2), nullptr, 16)));
      }
    } else if (key == "end") {
      ended = true;
    }
  }
  return ended && !outcome.what.empty();
}

}  // namespace lintora
