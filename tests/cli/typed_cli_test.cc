// End to end: lintora --as-typed against the bytes the machines' ROMs stored
// for the same programs typed in at READY (tests/fixtures/typed/, measured in
// an emulator running each machine's own ROM).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::Hex;
using testing::LaserPreamble;
using testing::ReadFile;
using testing::RunLintora;
using testing::TempDir;
using testing::Unhex;
using testing::WriteFile;

using testing::TypedImage;

const std::string& kFixtures = testing::kTypedFixtures;

TEST(AsTyped, StoresEachFixtureAsTheMachinesRomStoredItTypedIn) {
  int fixtures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
    if (entry.path().extension() != ".bas") continue;
    const std::string name = entry.path().stem().string();
    // The start of the stem picks the machine: a name with cg_ at position 0 is converted with -t
    // 2, the others with -t 1. A fixture added under the wrong prefix would be converted for the
    // wrong machine.
    const bool genie = name.rfind("cg_", 0) == 0;
    SCOPED_TRACE(name);
    ++fixtures;
    TempDir dir;
    // With -o - the .vz file goes to standard output, so r.out holds its raw bytes and r.err the
    // messages.
    auto r = RunLintora(dir.path(), {"--as-typed", "-t", genie ? "2" : "1", "-o", "-", entry.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The file holds the image up to its 00 00 end link, and the end marker's last 0x00.
    ASSERT_GT(r.out.size(), 24u);
    // The first 24 bytes are the header (4 of magic, 17 of name, 1 of type, 2 of load address),
    // which the stored image does not have. The size check before this keeps substr from throwing
    // on a short output.
    EXPECT_EQ(Hex(r.out.substr(24)), Hex(TypedImage(name) + std::string(1, '\0')));
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
  }
  // A fixed count, because a loop over an empty or half-copied directory would pass without
  // comparing anything. It must be raised when a fixture is added.
  EXPECT_EQ(fixtures, 12);
}

// The trip starts from the ROM's bytes: lintora-list turns them into text, lintora turns that text
// back, and the second .vz file must equal the first. A fault in either program, or one that the
// test above cannot see in the listing, shows here.
TEST(AsTyped, ListsEachFixtureAsTextThatConvertsBackUnchanged) {
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
    if (entry.path().extension() != ".bas") continue;
    const std::string name = entry.path().stem().string();
    const char* machine = name.rfind("cg_", 0) == 0 ? "2" : "1";
    SCOPED_TRACE(name);
    TempDir dir;
    // The image the ROM stored, as a .vz file.
    const std::string header = Unhex(std::string("55 5A 46 30 4F 55 54 2E 56 5A 00 00 00 00 00 00 00 00 00 00 00 F0 ") +
                                     (machine[0] == '2' ? "01 58" : "E9 7A"));
    // The load address stands low byte first in the last two header bytes: E9 7A is 0x7AE9 for
    // machine 1, 01 58 is 0x5801 for machine 2. The links inside the image are absolute, so a
    // header for the wrong machine would put them out of place.
    WriteFile(dir.File("typed.vz"), header + TypedImage(name) + std::string(1, '\0'));
    auto listed = testing::RunProgram(LINTORA_LIST_BINARY, dir.path(), {"--as-typed", "typed.vz"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "") << "every line comes back";
    WriteFile(dir.File("again.bas"), listed.out);
    // The whole files are compared below, header included, so -n must give the same name, OUT.VZ,
    // that the header built above carries.
    auto r = RunLintora(dir.path(), {"--as-typed", "-t", machine, "-n", "OUT.VZ", "-o", "again.vz", "again.bas"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Hex(ReadFile(dir.File("again.vz"))), Hex(ReadFile(dir.File("typed.vz"))));
  }
}

TEST(AsTyped, ListingFlagsOnlyWhatNoTextGivesBack) {
  TempDir dir;
  // Line 0, 65535 (above what typing takes), an empty line 20 after it, and 10 after that.
  WriteFile(dir.File("p.vz"), Unhex("55 5A 46 30 4F 55 54 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 E9 7A "
                                    "EF 7A 00 00 80 00 F5 7A FF FF B2 00 FA 7A 14 00 00 00 7B 0A 00 80 00 00 00 00"));
  // The four records take 6, 6, 5 and 6 bytes from 0x7AE9, so their links read 0x7AEF, 0x7AF5,
  // 0x7AFA and 0x7B00. The links are in order though the line numbers are not, so the listing
  // reaches all four lines.
  auto r = testing::RunProgram(LINTORA_LIST_BINARY, dir.path(), {"--as-typed", "p.vz"});
  // The notes on standard error do not make the listing fail: the text is still printed whole and
  // the status stays 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0 END\n65535 PRINT\n20\n10 END\n");
  EXPECT_EQ(r.err,
            "lintora-list: p.vz: line 65535: a line number above 65529, which typing refuses\n"
            "lintora-list: p.vz: line 20: no source text converts back to these bytes (an empty line: a line number "
            "alone deletes the line typed in); printed the closest\n"
            "lintora-list: p.vz: line 20: line numbers out of order: typed in, the line goes in its place\n"
            "lintora-list: p.vz: line 10: line numbers out of order: typed in, the line goes in its place\n");
}

TEST(ListLabels, ListsAnOldProgramAsLabelsModeSourceAndSaysWhatStays) {
  TempDir dir;
  // One program with each kind of target: 30 and 10 exist, A*10 is computed, and 99 is no line of
  // the program.
  WriteFile(dir.File("p.bas"), "10 GOSUB 30:GOTO 10\n20 GOTO A*10\n30 IF A THEN 10 ELSE 99\n40 RETURN\n");
  ASSERT_EQ(RunLintora(dir.path(), {"--as-typed", "-o", "p.vz", "p.bas"}).status, 0);
  auto r = testing::RunProgram(LINTORA_LIST_BINARY, dir.path(), {"--labels", "--as-typed", "p.vz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "@l10: GOSUB @l30:GOTO @l10\nGOTO A*10\n@l30: IF A THEN @l10 ELSE 99\nRETURN\n");
  EXPECT_EQ(r.err,
            "lintora-list: p.vz: line 20: GOTO takes no line number here (computed or missing): left as it is\n"
            "lintora-list: p.vz: line 30: 99 names no line of the program: left as it is\n");
  WriteFile(dir.File("l.bas"), r.out);
  r = RunLintora(dir.path(), {"-l", "--as-typed", "-s", "100", "-i", "5", "-o", "-", "l.bas"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 100 GOSUB 110:GOTO 100, 105 GOTO A*10, 110 IF A THEN 100 ELSE 99, 115 RETURN.
  EXPECT_EQ(Hex(r.out.substr(24)),
            "F9 7A 64 00 91 20 31 31 30 3A 8D 20 31 30 30 00 04 7B 69 00 8D 20 41 CF 31 30 00 18 7B 6E 00 8F 20 41 "
            "20 CA 20 31 30 30 20 3A 95 20 39 39 00 1E 7B 73 00 92 00 00 00 00");
}

TEST(AsTyped, PlacesLinesAsTypingPlacesThemAndSaysSo) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), "20 PRINT 2\n10 PRINT 1\n20 END\n30 STOP\n30\n40\n0 CLS\n65529 END\n");
  auto r = RunLintora(dir.path(), {"--as-typed", "-o", "p.vz", "p.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, LaserPreamble() +
                       "line 2: warning: line 10 after line 20; typed in, it goes in its place\n"
                       "line 3: warning: line 20 again; typed in, it replaces the line 20 before it\n"
                       "line 5: warning: line 30 holds only its number; typed in, it deletes line 30\n"
                       "line 6: warning: line 40 holds only its number; typed in, it deletes line 40, which is "
                       "not there\n"
                       "line 7: warning: line 0 after line 20; typed in, it goes in its place\n"
                       "p.vz: Success!\n");
  // 0 CLS, 10 PRINT 1, 20 END, 65529 END, linked in that order from 0x7AE9.
  EXPECT_EQ(Hex(ReadFile(dir.File("p.vz")).substr(24)),
            "EF 7A 00 00 84 00 F7 7A 0A 00 B2 20 31 00 FD 7A 14 00 80 00 03 7B F9 FF 80 00 00 00 00");

  // One above the limit is an error and not a warning: the run ends with status 1 and no success
  // message.
  WriteFile(dir.File("big.bas"), "65530 END\n");
  r = RunLintora(dir.path(), {"--as-typed", "big.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, LaserPreamble() + "line 1: line no. out of range\n");
}

TEST(AsTyped, WorksInLabelsModeAndAnywhereOnTheCommandLine) {
  TempDir dir;
  // A line of blanks is dropped; the labels and the numbers are those of the default mode.
  WriteFile(dir.File("p.bas"), "@top: ?\"HI\" ' LOOP\n   \ngo to @top\n");
  // The two lines get the numbers 10 and 12, so the dropped line of blanks uses up no number, and
  // go to @top is stored as GOTO 10. The ? becomes the same byte B2 as PRINT.
  auto r = RunLintora(dir.path(), {"-l", "--as-typed", "-o", "-", "p.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Hex(r.out.substr(24)),
            "FC 7A 0A 00 B2 22 48 49 22 20 3A 93 FB 20 4C 4F 4F 50 00 05 7B 0C 00 8D 20 31 30 00 00 00 00");
  r = RunLintora(dir.path(), {"-l", "-o", "-", "p.bas", "--as-typed"});
  EXPECT_EQ(r.status, 1) << "after the operand it is a second operand: the usage";
  r = RunLintora(dir.path(), {"-h"});
  EXPECT_EQ(r.out.find("as-typed"), std::string::npos) << "the usage text is unchanged";
}

}  // namespace
}  // namespace lintora
