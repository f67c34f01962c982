// End to end: the built lintora-run, with Debian's MAME and the machines' ROM
// sets where they are (LINTORA_ROMPATH names their folder); each test that
// needs them is skipped, saying which is missing, where they are not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run/process.h"
#include "support/support.h"

namespace lintora {
namespace {

using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

RunResult RunRun(const TempDir& dir, const std::vector<std::string>& args) {
  return RunProgram(LINTORA_RUN_BINARY, dir.path(), args);
}

// A macro and not a function because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would run on. The do/while makes it one statement,
// and it belongs before the test's first work.
#define NEEDS(system)                                                    \
  do {                                                                   \
    const std::string missing = testing::MissingForMachineRun(system);   \
    if (!missing.empty()) GTEST_SKIP() << missing;                       \
  } while (false)

// The same with --headless before the arguments.
RunResult RunHeadless(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--headless"};
  all.insert(all.end(), args.begin(), args.end());
  return RunRun(dir, all);
}

// The macro's text is made a std::string first, since two string literals cannot be joined with +.
std::string Example(const std::string& name) { return std::string(LINTORA_EXAMPLES) + "/" + name; }

// Both systems are asked for at the top, so a missing Colour Genie skips the Laser examples too.
TEST(RunCli, RunsTheExamplesToReadyOnTheirMachines) {
  NEEDS("laser310");
  NEEDS("cgenie");
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> shown;
  } kCases[] = {
      {{"--headless", Example("hello.bas")},
       {"HELLO FROM LINTORA!", "\u2588\u2580\u2584\u258C\u2590 \u2588", " 1  2  3  4  5  6  7  8  9  10 D"}},
      {{"--headless", "-t", "2", Example("genie.bas")}, {"COLOUR 1", "COLOUR 8", "DONE"}},
      // RND(0) gives the same first number after every reset: 3.
      {{"--headless", "-l", "--type", "3", "--type", "n", Example("guess.bas")},
       {"GUESS MY NUMBER (1-100)", "YOUR GUESS? 3", "RIGHT IN 1 TRIES!", "AGAIN (Y/N)? N"}},
  };
  for (const auto& c : kCases) {
    // The file has to stay the last argument of a case: this trace and the expected message both
    // take the name from args.back(), path included.
    SCOPED_TRACE(c.args.back());
    const RunResult r = RunRun(dir, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.args.back() + ": the machine is back at READY with no error [run]\n");
    // A row must match a whole line of the output, not a part of one. The newline put before r.out
    // lets the very first line match as well.
    for (const std::string& row : c.shown) EXPECT_NE(("\n" + r.out).find("\n" + row + "\n"), std::string::npos) << row << "\n" << r.out;
    // READY must stand at the end, not merely somewhere. Ten bytes leave room for the Colour
    // Genie's prompt row: "\nREADY\n" is 7 bytes, and ">\n" after it makes 9.
    EXPECT_NE(testing::Tail(r.out, 10).find("\nREADY\n"), std::string::npos) << r.out;
  }
}

TEST(RunCli, NamesTheSourceLineWhereTheMachineStopped) {
  NEEDS("laser310");
  NEEDS("cgenie");
  TempDir dir;
  WriteFile(dir.File("numbered.bas"), "# the third line stops\n10 PRINT \"A\"\n20 FORI=1TO3:NEXT\n30 PRINT \"B\"\n");
  WriteFile(dir.File("labels.bas"), "  CLS\n@loop:\n  PRINT \"A\"\n\n    FORI=1TO3:NEXT\n  GOTO @loop\n");
  // The blank before 20 moves the expected column to 2: the column is that of the line's first
  // character that is no blank.
  WriteFile(dir.File("stop.bas"), "10 PRINT \"A\"\n 20 STOP\n");
  const struct {
    std::vector<std::string> args;
    const char* err;
    const char* row;
  } kCases[] = {
      {{"numbered.bas"}, "numbered.bas:3:1: error: the machine stopped with ?SYNTAX ERROR in line 20 [run]\n",
       "?SYNTAX ERROR IN 20"},
      {{"-l", "labels.bas"}, "labels.bas:5:5: error: the machine stopped with ?SYNTAX ERROR in line 14 [run]\n",
       "?SYNTAX ERROR IN 14"},
      {{"-t", "2", "numbered.bas"}, "numbered.bas:3:1: error: the machine stopped with ?SN Error in line 20 [run]\n",
       "?SN Error in 20"},
      {{"-l", "-s", "100", "-i", "5", "--set", "cgenie", "labels.bas"},
       "labels.bas:5:5: error: the machine stopped with ?SN Error in line 110 [run]\n", "?SN Error in 110"},
      {{"stop.bas"}, "stop.bas:2:2: error: the machine stopped with BREAK in line 20 [run]\n", "BREAK IN 20"},
      {{"-t", "2", "stop.bas"}, "stop.bas:2:2: error: the machine stopped with Break in line 20 [run]\n",
       "Break in 20"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.err);
    const RunResult r = RunHeadless(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    // READY has to follow the message row directly, which shows that the machine itself printed
    // the message and went back to its prompt.
    EXPECT_NE(r.out.find("\n" + std::string(c.row) + "\nREADY\n"), std::string::npos) << r.out;
  }
  // A .vz file names its BASIC line alone.
  ASSERT_EQ(testing::RunLintora(dir.path(), {"-o", "numbered.vz", "numbered.bas"}).status, 0);
  const RunResult r = RunRun(dir, {"--headless", "numbered.vz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "numbered.vz: error: the machine stopped with ?SYNTAX ERROR in line 20 [run]\n");
}

// Sets the checker's verdict beside the machine's for one source in both modes: an error from the
// checker must go with a stop on the machine, and no error with a run to READY.
TEST(RunCli, RunsAGluedSourceAsTheCheckerSaysInEachMode) {
  NEEDS("laser310");
  TempDir dir;
  WriteFile(dir.File("glued.bas"), "10 FORI=1TO3:PRINTI;:NEXT\n");
  // lintora's own mode marks no keyword inside a run of letters: the checker
  // and the machine say line 10 stops. Typed in, the ROM finds FOR, PRINT and TO.
  const RunResult own_check = testing::RunProgram(LINTORA_CHECK_BINARY, dir.path(), {"glued.bas"});
  EXPECT_EQ(own_check.status, 1);
  EXPECT_NE(own_check.err.find("glued.bas:1:"), std::string::npos) << own_check.err;
  EXPECT_NE(own_check.err.find(" error: "), std::string::npos) << own_check.err;
  const RunResult own = RunRun(dir, {"--headless", "glued.bas"});
  EXPECT_EQ(own.status, 1);
  EXPECT_EQ(own.err, "glued.bas:1:1: error: the machine stopped with ?SYNTAX ERROR in line 10 [run]\n");

  const RunResult typed_check = testing::RunProgram(LINTORA_CHECK_BINARY, dir.path(), {"--as-typed", "glued.bas"});
  // Looks for errors alone and leaves the status unchecked, so a warning from the checker would
  // not fail the test.
  EXPECT_EQ(typed_check.err.find(" error: "), std::string::npos) << typed_check.err;
  const RunResult typed = RunRun(dir, {"--headless", "--as-typed", "glued.bas"});
  EXPECT_EQ(typed.status, 0) << typed.err;
  // PRINT puts a blank before and after a positive number and the semicolon joins them, which
  // gives the two blanks between 1, 2 and 3. The blank after the 3 is missing from the expected
  // row, as blanks at a row's end are not shown.
  EXPECT_NE(typed.out.find("\n 1  2  3\nREADY\n"), std::string::npos) << typed.out;
}

TEST(RunCli, AnswersInputsAndStopsAtAnInputWithNothingLeftToType) {
  NEEDS("laser310");
  NEEDS("cgenie");
  TempDir dir;
  WriteFile(dir.File("ask.bas"), "10 INPUT \"NAME\";A$\n20 INPUT \"AGE\";B\n30 PRINT \"HI \";A$;B\n");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* tail;
    const char* err;
  } kCases[] = {
      {{"--type", "bob", "--type", "7", "ask.bas"}, 0, "NAME? BOB\nAGE? 7\nHI BOB 7\nREADY\n",
       "ask.bas: the machine is back at READY with no error [run]\n"},
      {{"-t", "2", "--type", "Bob", "--type", "7", "ask.bas"}, 0, "NAME? Bob\nAGE? 7\nHI Bob 7\nREADY\n>\n",
       "ask.bas: the machine is back at READY with no error [run]\n"},
      {{"--type", "bob", "ask.bas"}, 1, "NAME? BOB\nAGE?\n",
       "ask.bas:2:1: warning: the program waits for input in line 20, with nothing left to type (--type) [run]\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tail);
    const RunResult r = RunHeadless(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    // Compares just as many bytes from the end as the case gives, so what the machine shows before
    // the program's first question does not matter.
    EXPECT_EQ(testing::Tail(r.out, std::string(c.tail).size()), c.tail) << r.out;
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(RunCli, StopsALoopAtItsSecondsAndSavesTheScreen) {
  NEEDS("laser310");
  TempDir dir;
  // The semicolon keeps the words on one row after another without line ends, so the text grows
  // directly below RUN.
  WriteFile(dir.File("loop.bas"), "10 PRINT \"ROUND\";\n20 GOTO 10\n");
  const RunResult r = RunRun(dir, {"--headless", "--seconds", "2", "--screen-png", "screen.png", "loop.bas"});
  EXPECT_EQ(r.status, 1);
  // rfind with position 0 can match at the start alone, so this is a test for a prefix that does
  // not search the whole text. The same form is used further down.
  EXPECT_EQ(r.err.rfind("loop.bas:", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(": warning: the program was still running in line "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" after 2 machine seconds (--seconds) [run]\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("RUN\nROUNDROUND"), std::string::npos) << r.out;
  // The first eight bytes are the PNG signature. This proves that a PNG was written, not what it
  // shows.
  EXPECT_EQ(ReadFile(dir.File("screen.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(RunCli, RunsMachineCodeAsMamesSnapshotLoaderStartsIt) {
  NEEDS("laser310");
  TempDir dir;
  // At 0x8000: LD A,'A'-0x40; LD (0x7000),A; JR $ (the screen's first cell an inverse A, then a loop).
  const std::string header = std::string("VZF0") + "CODE" + std::string(13, '\0') + "\xF1" + std::string("\x00\x80", 2);
  // The lengths are given by hand because both byte strings hold a zero, at which a plain C string
  // would end. The header comes to 24 bytes: 4 of magic, 17 of name with its zeros, 1 of type and
  // 2 of start address, low byte first, so 00 80 is 0x8000.
  WriteFile(dir.File("code.vz"), header + std::string("\x3E\x01\x32\x00\x70\x18\xFE", 7));
  const RunResult r = RunHeadless(dir, {"-t", "1", "--seconds", "1", "code.vz"});
  EXPECT_EQ(r.status, 1);
  // Machine code has no BASIC line to name, so the warning leaves it out, and one second is
  // written in the singular.
  EXPECT_EQ(r.err, "code.vz: warning: the program was still running after 1 machine second (--seconds) [run]\n");
  // The inverse A stands where the V of the start-up text VIDEO TECHNOLOGY was, which shows that
  // the code ran and wrote to the first cell of the screen.
  EXPECT_EQ(r.out.rfind("{A}IDEO TECHNOLOGY\n", 0), 0u) << r.out;
}

TEST(RunCli, LoadsTapesThroughTheTapeDeck) {
  NEEDS("laser310");
  NEEDS("cgenie");
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 PRINT \"TAPE\"\n20 FORI=1TO3:NEXT\n");
  ASSERT_EQ(testing::RunLintora(dir.path(), {"-n", "T", "-o", "laser.vz", "p.bas"}).status, 0);
  ASSERT_EQ(testing::RunLintora(dir.path(), {"-t", "2", "-n", "T", "-o", "genie.vz", "p.bas"}).status, 0);
  // The first element spells out std::pair so that the bare braces after it have a type to become.
  // The two Laser tapes come from one .vz and differ only in the output name, whose ending picks
  // the kind of tape.
  for (const auto& [vz, tape] : {std::pair{"laser.vz", "laser.wav"}, {"laser.vz", "laser.cas"}, {"genie.vz", "genie.cas"}}) {
    ASSERT_EQ(RunProgram(LINTORA_TAPE_BINARY, dir.path(), {"-o", tape, vz}).status, 0);
  }
  const struct {
    std::vector<std::string> args;
    const char* err;
    const char* loading;  // what the machine shows as it loads
  } kCases[] = {
      {{"laser.wav"}, "laser.wav: error: the machine stopped with ?SYNTAX ERROR in line 20 [run]\n", "{L}{O}{A}{D}{I}{N}{G}  T: T"},
      {{"laser.cas"}, "laser.cas: error: the machine stopped with ?SYNTAX ERROR in line 20 [run]\n", "{L}{O}{A}{D}{I}{N}{G}  T: T"},
      {{"genie.cas"}, "genie.cas: error: the machine stopped with ?SN Error in line 20 [run]\n", ">CLOAD"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.err);
    const RunResult r = RunHeadless(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    // The loading text shows that the machine read the tape itself and that the program was not
    // put straight into memory.
    EXPECT_NE(r.out.find(c.loading), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nTAPE\n"), std::string::npos) << r.out;
  }
}

// No NEEDS here: help, version and wrong arguments are answered without a machine.
TEST(RunCli, TellsItsUsageAndVersion) {
  TempDir dir;
  RunResult r = RunRun(dir, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: lintora-run [-t 1|2] [-l] [-s FIRST] [-i STEP] [--as-typed] [--set SYSTEM]\n", 0), 0u);
  EXPECT_NE(r.out.find("  --headless  no window"), std::string::npos);
  r = RunRun(dir, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("lintora-run ") + LINTORA_VERSION + "\n");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } kCases[] = {
      {{}, "lintora-run: give one file to run (lintora-run -h shows the usage)\n"},
      {{"-"}, "lintora-run: give the file to run by its name: MAME loads it from a file\n"},
      {{"--seconds", "0", "p.bas"}, "lintora-run: --seconds must be a number from 1 to 86400, not '0'\n"},
      {{"--set", "zx81", "p.bas"}, "lintora-run: --set zx81: no such system (laser310, vz300, laser210, vz200, cgenie)\n"},
      {{"--screen-png", "s.png", "p.bas"},
       "lintora-run: --screen-png saves the last screen of a --headless run: give --headless too\n"},
  };
  // p.bas is there, so the refusals that name it can come only from the options and not from a
  // missing file.
  WriteFile(dir.File("p.bas"), "10 PRINT \"A\"\n");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.err);
    r = RunRun(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
  }
}

// Without MAME, ROMs or room: one message each, status 2, MAME never started
// for a program too big.
TEST(RunCli, SaysWhyItCannotRun) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 PRINT \"A\"\n");
  std::string big;
  // The letters between the quotes alone take 200 * 30 = 6000 bytes, which is already more than
  // the 5334 a laser210 has room for.
  for (int line = 1; line <= 200; ++line) big += std::to_string(line) + " PRINT \"" + std::string(30, 'X') + "\"\n";
  WriteFile(dir.File("big.bas"), big);
  // The path given to --mame does not exist in the fresh folder, so the outcome is the same
  // whether or not MAME is installed.
  RunResult r = RunRun(dir, {"--headless", "--mame", dir.File("no-mame"), "p.bas"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lintora-run: MAME not found: --mame " + dir.File("no-mame") + ": no such file; " +
                       (testing::kWindows ? "install MAME (mamedev.org) and put its folder on the PATH, or give its program "
                                            "with --mame PATH\n"
                                          : "install MAME (Debian's package mame: apt install mame) or give its program with "
                                            "--mame PATH\n"));
  EXPECT_EQ(r.out, "");
#if defined(_WIN32)
  // Checked only where the PATH has no mame.exe; with one there, this command would start a real
  // run instead of giving the message.
  if (FindOnPath("mame.exe").empty()) {
    r = RunRun(dir, {"--headless", "p.bas"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "lintora-run: MAME not found: no mame.exe in a folder of the PATH; install MAME (mamedev.org) and put "
                     "its folder on the PATH, or give its program with --mame PATH\n");
  }
#endif
  // Too big, told before MAME is looked for: the missing MAME is never reached.
  // A source is run as the .vz lintora writes of it, so both take the same bytes.
  ASSERT_EQ(testing::RunLintora(dir.path(), {"-o", "big.vz", "big.bas"}).status, 0);
  for (const char* file : {"big.bas", "big.vz"}) {
    SCOPED_TRACE(file);
    r = RunRun(dir, {"--headless", "--set", "laser210", "--mame", dir.File("no-mame"), file});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "lintora-run: " + std::string(file) + ": the program takes 7603 bytes, and laser210 (Laser 210) has room "
                     "for 5334 bytes of BASIC: run it on laser310 (--set laser310)\n");
  }
  // This run and the next also name the missing MAME but expect another message, so the mismatch
  // of machine and system, and the unreadable source, must be found before MAME is looked for.
  r = RunRun(dir, {"--headless", "--mame", dir.File("no-mame"), "-t", "2", "--set", "laser210", "p.bas"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lintora-run: --set laser210 is a Laser 100/200, and the program is for the Colour Genie (--set cgenie)\n");
  r = RunRun(dir, {"--headless", "--mame", dir.File("no-mame"), "missing.bas"});
  EXPECT_EQ(r.status, 2);
  // Only the start is compared; the reason after the file name is left open.
  EXPECT_EQ(r.err.rfind("lintora-run: missing.bas: ", 0), 0u) << r.err;
  WriteFile(dir.File("bad.bas"), "10 PRINT\nPRINT\n");
  // No --mame is given, and the same message is expected with MAME or without it: the conversion
  // fails first. It is reported in the form file:line:column, without the program's name in front,
  // and with status 2, since no program ran.
  r = RunRun(dir, {"--headless", "bad.bas"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "bad.bas:2:1: error: missing line number\n");
}

// The window form, asked of a stand-in for MAME that writes down its command
// line and the script it was given, as a person closing MAME's window ends it.
TEST(RunCli, OpensMameInAWindowWithSoundAndEndsWhenItCloses) {
  if (testing::kWindows) GTEST_SKIP() << "the stand-in for MAME is a shell script";
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 PRINT \"A\"\n");
  const std::string said = dir.File("said");
  // The first loop writes the arguments one to a line. The second remembers the argument before
  // the current one, so when that is -autoboot_script the current one is the script's path. The
  // script is copied at once because its folder is gone when lintora-run returns.
  WriteFile(dir.File("mame"), "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + said +
                                  "'\nfor a in \"$@\"; do [ \"$last\" = -autoboot_script ] && cp \"$a\" '" + said +
                                  ".lua'; last=$a; done\nexit 0\n");
  // The file was written as plain text and needs the execute permission before it can be started
  // as a program.
  std::filesystem::permissions(dir.path() / "mame", std::filesystem::perms::owner_all);
  const RunResult r = RunRun(dir, {"--mame", dir.File("mame"), "--rompath", dir.File("roms"), "p.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::string args = ReadFile(said);
  // The names between two newlines must be whole arguments. laser310 has no newline in front, as
  // it may be the first argument, with no line before it.
  for (const char* wanted : {"laser310\n", "\n-window\n", "\n-dump\n", "\n-autoboot_script\n"}) {
    EXPECT_NE(args.find(wanted), std::string::npos) << wanted << " in\n" << args;
  }
  for (const char* unwanted : {"-video", "-sound", "-nothrottle", "-seconds_to_run"}) {
    EXPECT_EQ(args.find(unwanted), std::string::npos) << unwanted << " in\n" << args;
  }
  // The script types RUN and leaves the machine to the person: in a window it
  // never ends MAME itself, whatever the program does.
  const std::string script = ReadFile(said + ".lua");
  EXPECT_NE(script.find("type_run = true, headless = false"), std::string::npos) << script;
  // Nothing of the run stays behind: the folder of the .vz and the script is gone.
  const std::size_t dump = args.find("\n-dump\n");
  // An ASSERT, because the next line adds to dump: with npos the sum would wrap round to a small
  // number and cut out some other argument.
  ASSERT_NE(dump, std::string::npos);
  // "\n-dump\n" is 7 bytes long, so dump + 7 is the first byte of the next line, the path of the
  // .vz, and the length runs up to that line's newline.
  const std::string vz = args.substr(dump + 7, args.find('\n', dump + 7) - dump - 7);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(vz).parent_path())) << vz;
}

TEST(RunCli, SaysWhichRomsAreMissingAndWhereMameLooked) {
  NEEDS("");
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 PRINT \"A\"\n");
  std::filesystem::create_directory(dir.path() / "empty");
  // --rompath names an empty folder, so the ROMs are missing even where LINTORA_ROMPATH leads to a
  // full set.
  const RunResult r = RunRun(dir, {"--headless", "--rompath", dir.File("empty"), "p.bas"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lintora-run: the ROMs of laser310 (Laser 310) are missing: MAME did not find vtechv20.u12 in a folder "
                   "laser310 of --rompath " + dir.File("empty") +
                   "; put the machine's ROM set there, or give its folder with --rompath DIR or LINTORA_ROMPATH\n");
  // The run must leave nothing behind in the folder the user named for the ROMs.
  EXPECT_EQ(testing::EntriesIn(dir.path() / "empty"), 0);
}

}  // namespace
}  // namespace lintora
