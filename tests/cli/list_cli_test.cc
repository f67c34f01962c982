// End to end: the built lintora-list.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::ReadFile;
using testing::RunLintora;
using testing::RunProgram;
using testing::RunResult;
using testing::Stdin;
using testing::TempDir;
using testing::Unhex;
using testing::WriteFile;

// Runs lintora-list in dir, so the tests give bare file names and the messages show them bare. By
// default the program gets no standard input; a test that pipes a file in passes kPipe and the
// bytes.
RunResult RunList(const TempDir& dir, const std::vector<std::string>& args, Stdin mode = Stdin::kNone,
                  const std::string& input = "") {
  return RunProgram(LINTORA_LIST_BINARY, dir.path(), args, mode, input);
}

// The header of a Laser BASIC file named out.vz, 24 bytes long. It ends with the load address
// 0x7AE9, low byte first, so the first record stands at that address. The blank at the end lets
// the hex of the records be joined on directly.
const char* const kLaserHeader = "55 5A 46 30 6F 75 74 2E 76 7A 00 00 00 00 00 00 00 00 00 00 00 F0 E9 7A ";

// The listing is itself source text: converted again, it must give the same file byte for byte,
// although it differs from the text typed at first in case and spacing.
TEST(ListCli, ListsAFileThatConvertsBack) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 print \"hi\":goto 10\n20 colour 2:rem \"Done\"\n");
  // Converted for the Colour Genie, whose keyword COLOUR is. The lower case inside the string and
  // the comment must survive, while the keywords come back in capitals.
  ASSERT_EQ(RunLintora(dir.path(), {"-t", "2", "-n", "GAME", "-o", "p.vz", "p.bas"}).status, 0);
  auto r = RunList(dir, {"p.vz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "10 PRINT \"hi\":GOTO 10\n20 COLOUR 2:REM \"Done\"\n");
  WriteFile(dir.File("again.bas"), r.out);
  ASSERT_EQ(RunLintora(dir.path(), {"-t", "2", "-n", "GAME", "-o", "again.vz", "again.bas"}).status, 0);
  // Compares headers as well as programs, so both conversions are given the same machine and the
  // same -n.
  EXPECT_EQ(ReadFile(dir.File("again.vz")), ReadFile(dir.File("p.vz")));

  // With no file named, the program reads standard input. The listing must not depend on where the
  // bytes came from.
  r = RunList(dir, {}, Stdin::kPipe, ReadFile(dir.File("p.vz")));
  EXPECT_EQ(r.out, "10 PRINT \"hi\":GOTO 10\n20 COLOUR 2:REM \"Done\"\n") << "standard input";
}

// Covers where the listing goes: a named file, standard output by "-", and the cases in which an
// existing file must be left alone.
TEST(ListCli, WritesTheListingToAFileWithO) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 print \"hi\":goto 10\n20 colour 2:rem \"Done\"\n");
  ASSERT_EQ(RunLintora(dir.path(), {"-t", "2", "-o", "p.vz", "p.bas"}).status, 0);
  WriteFile(dir.File("q.bas"), "10 END\n");
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "q.vz", "q.bas"}).status, 0);
  // The listings of both files, one after the other, serve as the measure for what -o writes
  // below.
  const std::string listing = RunList(dir, {"p.vz", "q.vz"}).out;
  // The same bytes as on standard output, for one file and for several.
  auto r = RunList(dir, {"-o", "a file.bas", "p.vz", "q.vz"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(dir.File("a file.bas")), listing);
  // A "-" after -o stands for standard output and makes no file of that name, which the count of
  // entries at the end also shows.
  r = RunList(dir, {"-o", "-", "p.vz"});
  EXPECT_EQ(r.out, RunList(dir, {"p.vz"}).out);
  // A failure leaves the target as it was: an unreadable file, or an input as output.
  WriteFile(dir.File("kept.bas"), "kept");
  // The missing file comes second, after p.vz has been read without trouble. The target may
  // therefore be replaced only once all the inputs are known to be good.
  r = RunList(dir, {"-o", "kept.bas", "p.vz", "missing.vz"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(ReadFile(dir.File("kept.bas")), "kept");
  // The clash is with the second input, so the output has to be compared with more than the first
  // file.
  r = RunList(dir, {"-o", "q.vz", "p.vz", "q.vz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lintora-list: q.vz: the output would replace the input: give another name with -o\n");
  EXPECT_EQ(RunList(dir, {"q.vz"}).out, "10 END\n");
  // The six are p.bas, p.vz, q.bas, q.vz, "a file.bas" and kept.bas. A test step that makes
  // another file has to raise this number.
  EXPECT_EQ(testing::EntriesIn(dir.path()), 6) << "no temporary file is left";
}

TEST(ListCli, PrintsASummaryWithV) {
  TempDir dir;
  // One record: the link 0x7AEF, line number 10, the code 80 for END and a closing zero, six bytes
  // from 0x7AE9. The zero link after it ends the program, which makes 8 bytes and the end address
  // 0x7AF1.
  WriteFile(dir.File("p.vz"), Unhex(std::string(kLaserHeader) + "EF 7A 0A 00 80 00 00 00"));
  auto r = RunList(dir, {"-v", "p.vz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "machine:      Laser 100/200\n"
            "name:         out.vz\n"
            "load address: 0x7AE9\n"
            "program size: 8 bytes\n"
            "end address:  0x7AF1\n"
            "lines:        1\n"
            "fits:         Laser 200 (to 0x8FFF): yes; Laser 310 (to 0xB7FF): yes\n"
            "\n"
            "10 END\n");
}

// Status 1 means that something could not be listed; a file that is listed with a remark on
// standard error still ends with 0. The option checks at the end need no readable file.
TEST(ListCli, ReportsWhatItCannotList) {
  TempDir dir;
  const struct {
    const char* name;
    // The whole file in hex, header included. It is a std::string because some rows are joined
    // from kLaserHeader and their records.
    std::string file;
    int status;
    // Checked for the failing rows too: lines read before a break are printed, and a file refused
    // outright prints nothing.
    const char* out;
    const char* err;
  } kCases[] = {
      {"machine code", "20 20 00 00 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F1 00 80 C9", 1, "",
       "lintora-list: x.vz: a machine-code file (type 0xF1): there is no BASIC program in it\n"},
      {"other type", "20 20 00 00 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F2 00 80", 1, "",
       "lintora-list: x.vz: not a BASIC file (type 0xF2)\n"},
      {"too short", "55 5A 46", 1, "", "lintora-list: x.vz: file too short for a .vz header\n"},
      {"broken chain after good lines", std::string(kLaserHeader) + "EF 7A 0A 00 80 00 E0 7A 14 00 00", 1,
       "10 END\n", "lintora-list: x.vz: link does not point forward inside the file at offset 30 (line 20)\n"},
      {"unknown load address", "56 5A 46 30 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 00 80 05 80 0A 00 00 00 00",
       0, "10\n", "lintora-list: x.vz: warning: load address 0x8000 is neither machine's; read as a Laser program\n"},
      {"bytes no text gives", std::string(kLaserHeader) + "F1 7A 0A 00 B2 20 41 00 00 00", 0, "10 PRINT A\n",
       "lintora-list: x.vz: line 10: no source text converts back to these bytes (blanks outside strings, which "
       "the conversion drops); printed the closest\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The same name is written over for each case, which is why the expected messages all speak of
    // x.vz.
    WriteFile(dir.File("x.vz"), Unhex(c.file));
    auto r = RunList(dir, {"x.vz"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  auto r = RunList(dir, {"missing.vz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lintora-list: missing.vz: No such file or directory\n");
  r = RunList(dir, {"-x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lintora-list: unknown option '-x' (lintora-list -h shows the usage)\n");
  // An unknown long option is quoted in full. Neither is it read as a run of single letters, nor
  // is it completed to --help.
  r = RunList(dir, {"--hel"});
  EXPECT_EQ(r.err, "lintora-list: unknown option '--hel' (lintora-list -h shows the usage)\n") << "the whole word";
  // Options that would change nothing are refused, not passed over.
  r = RunList(dir, {"--codes", "x.vz"});
  // x.vz exists from the last case above, so the failure comes from the options and not from a
  // missing file.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lintora-list: --codes goes with -u: it shows a string's bytes as -u prints them\n");
  r = RunList(dir, {"-u", "--labels", "x.vz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "lintora-list: -u and --labels do not go together: -u prints what the machine's LIST shows, which has no "
            "labels\n");
  for (const char* help : {"-h", "--help"}) {
    SCOPED_TRACE(help);
    r = RunList(dir, {help});
    EXPECT_EQ(r.status, 0);
    // 85 is the length of the usage line compared here. Adding an option to that line means
    // changing both the text and the number.
    EXPECT_EQ(r.out.substr(0, 85), "usage: lintora-list [-u [--codes]] [-v] [--as-typed] [--labels] [-o OUTPUT] [FILE...]");
  }
}

// A listing that could not be written must not end with status 0, or a script would take a cut or
// empty file for a good one.
TEST(ListCli, EndsInAWriteErrorWhenStandardOutputIsClosedOrFull) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: a shell and /dev/full";
#else
  TempDir dir;
  // A program of one line: its listing is so short that, with buffered output, a write error would
  // come up only when the buffer is flushed at the end.
  WriteFile(dir.File("p.vz"), Unhex(std::string(kLaserHeader) + "EF 7A 0A 00 80 00 00 00"));
  const struct {
    const char* name;
    const char* redirection;
    const char* err;
  } kCases[] = {
      {"closed", ">&-", "lintora-list: standard output: Bad file descriptor\n"},
      {"full", ">/dev/full", "lintora-list: standard output: No space left on device\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const char* options : {"", "-u -v"}) {
      SCOPED_TRACE(options);
      // The word after the script becomes $0, so the program's path reaches the shell without
      // being parsed and may hold blanks. The options stand in the script itself, where "-u -v"
      // splits into two words. With exec the program takes the shell's place, and its status is
      // the one returned.
      const std::string script = std::string("exec \"$0\" ") + options + " p.vz " + c.redirection;
      auto r = RunProgram("/bin/sh", dir.path(), {"-c", script, LINTORA_LIST_BINARY});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
    }
  }
#endif
}

// The summary covers what could be read before the break, and says so, while the status still
// tells of the failure.
TEST(ListCli, ReportsTheGoodPartOfABrokenChainInTheSummary) {
  TempDir dir;
  WriteFile(dir.File("p.vz"), Unhex(std::string(kLaserHeader) + "EF 7A 0A 00 80 00 E0 7A 14 00 00"));
  auto r = RunList(dir, {"-v", "p.vz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "machine:      Laser 100/200\n"
            "name:         out.vz\n"
            "load address: 0x7AE9\n"
            "program size: 6 bytes (up to the break)\n"
            "end address:  0x7AEF\n"
            "lines:        1\n"
            "fits:         Laser 200 (to 0x8FFF): yes; Laser 310 (to 0xB7FF): yes\n"
            "\n"
            "10 END\n");
  EXPECT_EQ(r.err, "lintora-list: p.vz: link does not point forward inside the file at offset 30 (line 20)\n");
}

// A name in a file can hold any byte, so the summary must escape it before printing. The load
// address 0x5801 is what marks this file as the Colour Genie's.
TEST(ListCli, SummarisesAColourGenieFileAndShowsNoRawControlByte) {
  TempDir dir;
  // The name holds an ESC: it is shown escaped, never sent to the terminal.
  WriteFile(dir.File("g.vz"), Unhex("55 5A 46 30 47 1B 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 01 58 "
                                    "07 58 0A 00 80 00 00 00"));
  // Standard output is not a terminal here, and the name is escaped all the same: the summary does
  // so wherever it goes.
  auto r = RunList(dir, {"-v", "g.vz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "machine:      Colour Genie\n"
            "name:         G\\x1BA\n"
            "load address: 0x5801\n"
            "program size: 8 bytes\n"
            "end address:  0x5809\n"
            "lines:        1\n"
            "fits:         Colour Genie 16 KB (to 0x7FFF): yes; Colour Genie 32 KB (to 0xBFFF): yes\n"
            "\n"
            "10 END\n");
}

// None of these lines can be typed back in, yet the listing is still printed and the status is 0.
// Each is named on standard error, so the loss does not pass unnoticed.
TEST(ListCli, SaysWhatDoesNotComeBackAndPrintsAStandInForBytesNoLineHolds) {
  TempDir dir;
  const struct {
    const char* name;
    const char* records;
    // {0A} and {1A} stand for the bytes even though this output is no terminal, since writing them
    // raw would break the line or could end the text early.
    const char* out;
    const char* err;
  } kCases[] = {
      {"line feed in a string", "F4 7A 0A 00 B2 22 41 0A 42 22 00 00 00", "10 PRINT \"A{0A}B\"\n",
       "lintora-list: p.vz: line 10: no source text converts back to these bytes (a line feed or Ctrl-Z "
       "byte, which no source line can hold); printed the closest\n"},
      {"ctrl-z in a comment", "F1 7A 0A 00 93 41 1A 00 00 00", "10 REM A{1A}\n",
       "lintora-list: p.vz: line 10: no source text converts back to these bytes (a line feed or Ctrl-Z "
       "byte, which no source line can hold); printed the closest\n"},
      {"line 0", "EF 7A 00 00 80 00 00 00", "0 END\n",
       "lintora-list: p.vz: line 0: line 0 cannot be written in numbered source\n"},
      {"above 9999", "EF 7A 10 27 80 00 00 00", "10000 END\n",
       "lintora-list: p.vz: line 10000: a line number above 9999 cannot be written in numbered source\n"},
      {"out of order", "EF 7A 14 00 80 00 F5 7A 0A 00 80 00 00 00", "20 END\n10 END\n",
       "lintora-list: p.vz: line 10: line numbers out of order cannot be written in numbered source\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File("p.vz"), Unhex(std::string(kLaserHeader) + c.records));
    auto r = RunList(dir, {"p.vz"});
    // These are remarks about a readable file, not failures, so a status other than 0 would be
    // wrong.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ListCli, ShowsBytesATerminalWouldActOnAsStandIns) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: a terminal";
#else
  TempDir dir;
  // The name holds 0x9B (a terminal's control sequence introducer) and the
  // string 0x9B and an ESC, which convert back written to a file.
  WriteFile(dir.File("p.vz"), Unhex("55 5A 46 30 47 9B 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 E9 7A "
                                    "F3 7A 0A 00 B2 22 9B 1B 22 00 00 00"));
  // A terminal receives both output streams, so the remark on standard error is looked for in
  // r.out as well.
  auto r = testing::RunOnTerminal(LINTORA_LIST_BINARY, dir.path(), {"-v", "p.vz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("name:         G\\x9BA\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("10 PRINT \"{9B}\\{1B}\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("lintora-list: p.vz: line 10: control bytes and bytes above 0x7F shown as {XX}; written to a "
                       "file, the listing keeps them\n"),
            std::string::npos)
      << r.out;
  // Neither byte may appear raw anywhere in what the terminal got, be it in the summary, the
  // listing or the remark.
  EXPECT_EQ(r.out.find('\x9B'), std::string::npos);
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos);

  r = RunList(dir, {"p.vz"});
  // The backslash before the ESC is there in both forms of the listing; on a terminal only the
  // byte after it turns into {1B}. No remark is needed here, as nothing was replaced.
  EXPECT_EQ(r.out, "10 PRINT \"\x9B\\\x1B\"\n") << "into a file, the bytes themselves";
  EXPECT_EQ(r.err, "");

  // A file name from the command line is escaped in the error message too, in the \x form that the
  // summary uses for names.
  r = testing::RunOnTerminal(LINTORA_LIST_BINARY, dir.path(), {"missing\x1B.vz"});
  EXPECT_EQ(r.out, "lintora-list: missing\\x1B.vz: No such file or directory\n");
#endif
}

// With -u the listing follows the machine, even where the machine shows less than the line holds.
// What is left out is told on standard error.
TEST(ListCli, SaysWhereTheLasersListStopsALine) {
  // The Laser's table leaves ON blank: its LIST shows "10 A=2:" and stops.
  TempDir dir;
  // A1 is the code for ON. The bytes before it give A=2 and the colon, and those stay; the rest of
  // the line is stored but not shown.
  WriteFile(dir.File("p.vz"), Unhex(std::string(kLaserHeader) + "F7 7A 0A 00 41 D5 32 3A A1 41 8D 32 30 00 00 00"));
  auto r = RunList(dir, {"-u", "p.vz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "10 A=2:\n");
  EXPECT_EQ(r.err,
            "lintora-list: p.vz: line 10: the Laser's LIST stops the line at ON, a code its keyword table leaves "
            "blank; the rest is not shown\n");
}

TEST(ListCli, ShowsAnApostropheStoredAloneAsTheMachinesListDoes) {
  // LIST takes back the four characters before it; with fewer in the line
  // the machine shows what an earlier line left (docs/machine-facts.md).
  TempDir dir;
  WriteFile(dir.File("p.vz"), Unhex(std::string(kLaserHeader) +
                                    "F0 7A 0A 00 FB 58 00 FB 7A 14 00 B2 31 FB 41 42 43 00 00 00"));
  auto r = RunList(dir, {"-u", "p.vz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "10 'X\n20 PR'ABC\n");
  EXPECT_EQ(r.err,
            "lintora-list: p.vz: line 10: the machine's LIST takes back the four characters before a ' stored alone, "
            "and fewer stand before it here: it shows what an earlier line left; shown from the '\n");
}

// The -u form is for reading, not for converting back: it shows the screen, with {A} for an
// inverse letter, and --codes trades that for the byte values.
TEST(ListCli, ListsForAPersonWithU) {
  TempDir dir;
  WriteFile(dir.File("p.vz"), Unhex(std::string(kLaserHeader) + "F3 7A 0A 00 3A 93 FB 48 49 00 FD 7A 14 00 B2 22 8F C1 22 00 00 00"));
  auto r = RunList(dir, {"-u", "p.vz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "10 'HI\n20 PRINT\" {A}\"\n") << "0x8F is a green cell, the colour of the screen";
  // With --codes a string's bytes above 0x7F come as they are, for a drawing of the screen.
  r = RunList(dir, {"-u", "--codes", "p.vz"});
  // Only the string changes between the two forms; the keyword and the ' line come out alike.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "10 'HI\n20 PRINT\"{8F}{C1}\"\n");
}

}  // namespace
}  // namespace lintora
