// The machine's screen as text, and the machine's message read from it.
#include "run/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/mame_script.h"

namespace lintora {
namespace {

// A Laser screen of `rows` rows, each given as its plain characters.
std::vector<unsigned char> LaserCells(const std::vector<std::string>& rows) {
  // Fills a whole screen of 32 by 16 cells with blanks and writes the given rows over it. Nothing
  // checks the sizes: more than 16 rows would write past the end, and a row over 32 characters
  // would run into the next.
  std::vector<unsigned char> cells(32 * 16, 0x60);  // the blank, as the Laser's screen holds it
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const auto ch = static_cast<unsigned char>(rows[r][c]);
      // Keeps the low six bits and sets 0x40, which marks a normal character: H stays 0x48, a
      // blank 0x20 becomes 0x60 and ? 0x3F becomes 0x7F. Small letters do not survive: a and !
      // both give 0x61.
      cells[r * 32 + c] = static_cast<unsigned char>((ch & 0x3F) | 0x40);
    }
  }
  return cells;
}

TEST(Screen, DrawsTheLaserScreenAsLintoraListDoes) {
  std::vector<unsigned char> cells = LaserCells({"HELLO", "", "READY"});
  cells[5] = 0x8C;        // a block cell: the top quarters lit, the bottom ones dark
  cells[6] = 0x01;        // an inverse A
  cells[3 * 32] = 0x20;   // the cursor, an inverse blank
  // The cursor is a cell's offset, here 96 for the first cell of row 3. The inverse blank there is
  // taken for the cursor and not drawn, so that row counts as empty and is dropped with the others
  // at the end.
  ScreenCells screen{Machine::kLaser, 32, cells, 3 * 32};
  EXPECT_EQ(ScreenText(screen, {}), (std::vector<std::string>{"HELLO\u2584{A}", "", "READY"}));
  // With the first option on, inverse text is put between terminal codes instead of in braces.
  EXPECT_EQ(ScreenText(screen, {true, false})[0], "HELLO\u2584\x1b[7mA\x1b[27m");
  screen.cursor = -1;
  EXPECT_EQ(ScreenText(screen, {}).back(), "{ }") << "an inverse blank that is no cursor";
}

TEST(Screen, DrawsTheColourGenieScreenWithItsGraphicsAsCodes) {
  std::vector<unsigned char> cells(40 * 25, ' ');
  const std::string row = "Hi {there}";
  for (std::size_t i = 0; i < row.size(); ++i) cells[i] = static_cast<unsigned char>(row[i]);
  // The row fills cells 0 to 9, so cells 10 and 11 stay blank and give the two blanks before {9F}.
  // The opening brace comes out as {7B} because a bare one would read as the start of a code.
  cells[12] = 0x9F;
  ScreenCells screen{Machine::kGenie, 40, cells, -1};
  EXPECT_EQ(ScreenText(screen, {}), (std::vector<std::string>{"Hi {7B}there}  {9F}"}));
}

// A number may wrap: the text up to "6552" fills all 32 columns, so the 9 below completes 65529,
// while "655" ends at column 31 and the 29 below is a row of its own. Wording counts as well, so a
// Laser message on the Colour Genie is just program output.
TEST(Screen, ReadsTheMachinesMessageBeforeReady) {
  const std::string full(32, 'X');
  const struct {
    std::vector<std::string> rows;
    Machine machine;
    bool stopped;
    const char* message;
    int line;
  } kCases[] = {
      {{"RUN", "A", "?SYNTAX ERROR IN 230", "READY"}, Machine::kLaser, true, "?SYNTAX ERROR", 230},
      {{"RUN", "?UNDEF'D STATEMENT ERROR IN 5", "READY", ""}, Machine::kLaser, true, "?UNDEF'D STATEMENT ERROR", 5},
      {{"BREAK IN 20", "READY"}, Machine::kLaser, true, "BREAK", 20},
      {{"?SYNTAX ERROR", "READY"}, Machine::kLaser, true, "?SYNTAX ERROR", -1},
      {{"?UNDEF'D STATEMENT ERROR IN 655", "29", "READY"}, Machine::kLaser, false, "", -1},
      {{"?UNDEF'D STATEMENT ERROR IN 6552", "9", "READY"}, Machine::kLaser, true, "?UNDEF'D STATEMENT ERROR", 65529},
      {{"RUN", "DONE", "READY"}, Machine::kLaser, false, "", -1},
      {{"PRINT \"?SN ERROR IN 5\"", "READY"}, Machine::kLaser, false, "", -1},
      {{">RUN", "?SN Error in 230", "READY", "230"}, Machine::kGenie, true, "?SN Error", 230},
      {{">RUN", "Break in 20", "READY", ">"}, Machine::kGenie, true, "Break", 20},
      {{">RUN", "?SYNTAX ERROR IN 20", "READY", ">"}, Machine::kGenie, false, "", -1},
      {{full, "READY"}, Machine::kLaser, false, "", -1},
  };
  for (const auto& c : kCases) {
    // Names a case by the row third from the end, or the first when there are just two, and the
    // one after it. Every case needs at least two rows for the index size() - 2.
    SCOPED_TRACE(c.rows[c.rows.size() > 2 ? c.rows.size() - 3 : 0] + " / " + c.rows[c.rows.size() - 2]);
    const MachineStop stop = ReadMachineStop(c.rows, c.machine, c.machine == Machine::kGenie ? 40 : 32);
    EXPECT_EQ(stop.stopped, c.stopped);
    EXPECT_EQ(stop.message, c.message);
    EXPECT_EQ(stop.basic_line, c.line);
  }
}

TEST(MameScript, ReadsWhatTheScriptWroteDown) {
  ScriptOutcome outcome;
  EXPECT_TRUE(ReadScriptOutcome("what input\nline 10\ncursor 70\nscreen 41607F\nend\n", outcome));
  EXPECT_EQ(outcome.what, "input");
  EXPECT_EQ(outcome.current_line, 10);
  EXPECT_EQ(outcome.cursor, 70);
  // The screen is written as two hex digits a cell, so 41607F gives three cells.
  EXPECT_EQ(outcome.screen, (std::vector<unsigned char>{0x41, 0x60, 0x7F}));
  ScriptOutcome direct;
  // 65535 stands for no line at all, so it is read as -1 and not as a line number.
  EXPECT_TRUE(ReadScriptOutcome("what ready\nline 65535\nscreen \nend\n", direct));
  EXPECT_EQ(direct.current_line, -1) << "a command typed at READY";
  ScriptOutcome cut;
  // The closing "end" is what tells a complete file from one cut short, so without it the reading
  // fails.
  EXPECT_FALSE(ReadScriptOutcome("what ready\nline 10\n", cut)) << "a file MAME did not finish";
}

TEST(MameScript, CarriesEveryAnswerAsALuaString) {
  ScriptPlan plan;
  plan.answers = {"A\"B\\C", "\xC3\xA9"};
  const std::string script = MameScript(plan);
  EXPECT_NE(script.find("answers = {\"A\\034B\\092C\", \"\\195\\169\", }"), std::string::npos);
}

}  // namespace
}  // namespace lintora
