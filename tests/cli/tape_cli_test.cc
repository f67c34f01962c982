// End to end: the built lintora-tape.
#include <gtest/gtest.h>

#include <filesystem>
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
using testing::WriteFile;

// Runs the built lintora-tape as a separate process and holds it to its exit status, its exact
// messages and the bytes it writes. The tests work in a fresh temporary directory: lintora first
// turns a small BASIC program into a .vz file, then lintora-tape converts that file, mostly
// through the helper here, which gives no standard input unless asked. Two tests start it through
// /bin/sh instead, because they need redirections. Steps within a test depend on their order,
// since later ones read or overwrite files that earlier ones left in the directory.
RunResult RunTape(const TempDir& dir, const std::vector<std::string>& args, Stdin mode = Stdin::kNone,
                  const std::string& input = "") {
  return RunProgram(LINTORA_TAPE_BINARY, dir.path(), args, mode, input);
}

TEST(TapeCli, ChoosesTheFormatAndTheOutputName) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 PRINT \"HI\"\n");
  // An assertion rather than an expectation: every case below reads game.vz, so going on without
  // it would only bury the cause. The name HI given here comes back in the CLOAD hint and, cut to
  // its H, in the Colour Genie case.
  ASSERT_EQ(RunLintora(dir.path(), {"-n", "HI", "-o", "game.vz", "p.bas"}).status, 0);
  const struct {
    std::vector<std::string> args;
    const char* output;
    // The exact length in bytes, or 0 where the length is not checked, as for the WAV outputs. The
    // terms add up to 302 for game.cas, 37 for the .vz outputs and 14 for genie.cas.
    std::size_t size;
    // Only a prefix, and it must hold no zero byte, because it becomes a std::string from a C
    // string. In "\x66H" the escape ends before H, which is no hexadecimal digit; a letter from A
    // to F there would be taken into the escape.
    const char* starts;
  } kCases[] = {
      {{"game.vz"}, "game.cas", 255 + 5 + 1 + 2 + 1 + 4 + 12 + 2 + 20, "\x80\x80"},
      {{"-f", "wav", "game.vz"}, "game.wav", 0, "RIFF"},
      {{"-o", "tape.WAV", "game.vz"}, "tape.WAV", 0, "RIFF"},
      {{"-f", "WAV", "-o", "upper.wav", "game.vz"}, "upper.wav", 0, "RIFF"},
      {{"-f", "Vz", "-o", "mixed.vz", "game.vz"}, "mixed.vz", 24 + 10 + 3, "VZF0"},
      {{"-f", "vz", "-o", "common.vz", "game.vz"}, "common.vz", 24 + 10 + 3, "VZF0"},
      {{"-t", "2", "-o", "genie.cas", "game.vz"}, "genie.cas", 2 + 12, "\x66H"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    auto r = RunTape(dir, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bytes = ReadFile(dir.File(c.output));
    if (c.size != 0) {
      EXPECT_EQ(bytes.size(), c.size);
    }
    EXPECT_EQ(bytes.substr(0, std::string(c.starts).size()), c.starts);
  }
  // Needs the first case of the loop to have written game.cas, which is the reference for the
  // bytes expected on standard output. The report must go to standard error here, or it would end
  // up inside the tape.
  auto r = RunTape(dir, {"-f", "cas", "-o", "-", ""}, Stdin::kFile, ReadFile(dir.File("game.vz")));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ReadFile(dir.File("game.cas"))) << "standard input to standard output";
  EXPECT_EQ(r.err, "standard output: cas tape for the Laser 100/200 written; load it with CLOAD \"HI\"\n");
  // The name is made in the input's own folder, whose name may hold a dot;
  // on Windows a backslash separates it.
  std::filesystem::create_directory(dir.path() / "my.dir");
  // The input has no extension, so .cas must be appended to prog. Cutting at the last dot of the
  // whole path would give my.cas beside the folder, and the comparison below would not find its
  // file.
  WriteFile(dir.File("my.dir/prog"), ReadFile(dir.File("game.vz")));
  r = RunTape(dir, {testing::kWindows ? "my.dir\\prog" : "my.dir/prog"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(dir.File("my.dir/prog.cas")), ReadFile(dir.File("game.cas")));
}

TEST(TapeCli, RefusesAndLeavesTheOutputAlone) {
  TempDir dir;
  WriteFile(dir.File("long.bas"), "10 END\n");
  ASSERT_EQ(RunLintora(dir.path(), {"-n", "ABCDEFGHIJKLMNOPQRS", "-o", "long.vz", "long.bas"}).status, 0);
  // This is the name lintora-tape picks by itself for long.vz, so a refused run that opened its
  // output too early would destroy these bytes.
  WriteFile(dir.File("long.cas"), "precious");
  // The first row's name has 17 letters, one more than the tape takes, and it replaces the name
  // stored in long.vz. The row with ./long.vz shows that another spelling of the input's path is
  // still recognised as the same file. In the rows with an accented letter its two UTF-8 bytes are
  // reported as one character, and a letter that occurs twice is named once; a tab is shown as
  // \x09.
  const struct {
    std::vector<std::string> args;
    const char* err;
  } kCases[] = {
      {{"-n", "ABCDEFGHIJKLMNOPQ", "long.vz"},
       "lintora-tape: long.vz: the Laser's tape takes names of up to 16 characters, not 17: choose one with -n\n"},
      {{"-o", "long.txt", "long.vz"}, "lintora-tape: cannot tell the format from long.txt: give -f cas, wav or vz\n"},
      {{"-f", "mp3", "long.vz"}, "lintora-tape: unknown format mp3: use cas, wav or vz\n"},
      {{"-t", "3", "long.vz"}, "lintora-tape: machine type must be 1 (Laser) or 2 (Colour Genie)\n"},
      {{"missing.vz"}, "lintora-tape: missing.vz: No such file or directory\n"},
      {{}, "lintora-tape: reading standard input: name the output with -o\n"},
      {{"-x", "long.vz"}, "lintora-tape: unknown option '-x' (lintora-tape -h shows the usage)\n"},
      {{"--name", "long.vz"}, "lintora-tape: unknown option '--name' (lintora-tape -h shows the usage)\n"},
      {{"long.vz", "-o"}, "lintora-tape: option '-o' needs a value\n"},
      {{"-f", "vz", "-o", "long.vz", "long.vz"},
       "lintora-tape: long.vz: the output would replace the input: give another name with -o\n"},
      {{"-o", "./long.vz", "long.vz"},
       "lintora-tape: long.vz: the output would replace the input: give another name with -o\n"},
      {{"-o", "", "long.vz"}, "lintora-tape: : cannot open: No such file or directory\n"},
      {{"-n", "caf\xC3\xA9", "long.vz"},
       "lintora-tape: -n caf\xC3\xA9: the machines have no character for \xC3\xA9: give a name of ASCII letters, digits "
       "and signs\n"},
      {{"-t", "2", "-n", "\xC3\xA9t\xC3\xA9", "long.vz"},
       "lintora-tape: -n \xC3\xA9t\xC3\xA9: the machines have no character for \xC3\xA9: give a name of ASCII letters, "
       "digits and signs\n"},
      {{"-n", "A\tB", "long.vz"},
       "lintora-tape: -n A\\x09B: the machines have no character for \\x09: give a name of ASCII letters, digits and signs\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.err);
    auto r = RunTape(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // Read once after all the refusals, so it covers the whole table. It has to come before the next
  // run, which succeeds and overwrites the file.
  EXPECT_EQ(ReadFile(dir.File("long.cas")), "precious");
  // A shorter name on the same input is accepted, which shows that long.cas really is the output
  // the refused runs would have written.
  auto r = RunTape(dir, {"-n", "SHORT", "long.vz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "long.cas: cas tape for the Laser 100/200 written; load it with CLOAD \"SHORT\"\n");
  for (const char* help : {"-h", "--help"}) {
    SCOPED_TRACE(help);
    r = RunTape(dir, {help});
    EXPECT_EQ(r.status, 0);
    // 19 is the length of the expected text; the rest of the usage is left open, so options can be
    // added without touching this test.
    EXPECT_EQ(r.out.substr(0, 19), "usage: lintora-tape");
  }
}

TEST(TapeCli, PutsTheNameInUpperCaseAndSaysHowToLoadIt) {
  // The machines' keyboards type upper case only, and CLOAD "NAME" compares byte for byte.
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 END\n");
  // Without -n the name on the tape is OUT.VZ, as the first case expects, and not one made from
  // laser.vz.
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "laser.vz", "p.bas"}).status, 0);
  ASSERT_EQ(RunLintora(dir.path(), {"-t", "2", "-n", "game", "-o", "genie.vz", "p.bas"}).status, 0);
  // The name Zap"1 goes onto the tape as ZAP"1, but a quote cannot stand inside CLOAD's quoted
  // name, so the hint is a bare CLOAD. For the Colour Genie, game shrinks to G, and a notice says
  // so ahead of the report.
  const struct {
    std::vector<std::string> args;
    const char* err;
    const char* name_bytes;  // the name as the tape carries it
  } kCases[] = {
      {{"laser.vz"}, "laser.cas: cas tape for the Laser 100/200 written; load it with CLOAD \"OUT.VZ\"\n", "OUT.VZ"},
      {{"-n", "Zap\"1", "laser.vz"}, "laser.cas: cas tape for the Laser 100/200 written; load it with CLOAD\n",
       "ZAP\"1"},
      {{"genie.vz"},
       "lintora-tape: the Colour Genie keeps only the name's first character: G\n"
       "genie.cas: cas tape for the Colour Genie written; load it with CLOAD \"G\"\n",
       "\x66G"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.err);
    auto r = RunTape(dir, c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    // The input is the last argument in every row, so it tells which output to read. Both Laser
    // rows write laser.cas, hence the file is read inside the loop, before the next row replaces
    // it.
    const std::string tape = ReadFile(dir.File(c.args.back() == "laser.vz" ? "laser.cas" : "genie.cas"));
    EXPECT_NE(tape.find(c.name_bytes), std::string::npos);
  }
}

TEST(TapeCli, NeverReplacesItsInputAndWarnsWhenTheMachineContradictsTheFile) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 END\n");
  ASSERT_EQ(RunLintora(dir.path(), {"-t", "2", "-n", "", "-o", "game.vz", "p.bas"}).status, 0);
  const std::string original = ReadFile(dir.File("game.vz"));
  // With the format vz and no -o, the plain output name would be game.vz itself; the tool adds
  // -vzf0 to the stem instead of refusing.
  auto r = RunTape(dir, {"-f", "vz", "game.vz"});
  EXPECT_EQ(r.status, 0) << "a Colour Genie file without a name is fine outside a tape";
  EXPECT_EQ(r.err, "game-vzf0.vz: .vz file with the magic VZF0 written\n");
  EXPECT_EQ(ReadFile(dir.File("game.vz")), original);
  // Only the four bytes of the magic may differ from the input; everything from offset 4 on is
  // copied unchanged.
  EXPECT_EQ(ReadFile(dir.File("game-vzf0.vz")), "VZF0" + original.substr(4));

  // An explicit -t wins over what the load address suggests: the contradiction is a warning ahead
  // of the report, and the status stays 0.
  r = RunTape(dir, {"-t", "1", "-o", "laser.cas", "game.vz"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "lintora-tape: game.vz: warning: load address 0x5801 is the Colour Genie's; written for the Laser "
            "100/200 as -t asks\n"
            "laser.cas: cas tape for the Laser 100/200 written; load it with CLOAD\n");
}

TEST(TapeCli, NeverReplacesTheFileStandardInputReads) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: a shell";
#else
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 END\n");
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "v.vz", "p.bas"}).status, 0);
  const std::string original = ReadFile(dir.File("v.vz"));
  // The argument after the script becomes $0, so the path of the program needs no quoting inside
  // the script, and exec makes its exit status the shell's. The tool is given only - as its input,
  // so comparing names could not reveal that v.vz is on both sides.
  auto r = testing::RunProgram("/bin/sh", dir.path(), {"-c", "exec \"$0\" -f vz -o v.vz - < v.vz", LINTORA_TAPE_BINARY});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lintora-tape: standard input: the output would replace the input: give another name with -o\n");
  EXPECT_EQ(ReadFile(dir.File("v.vz")), original);
#endif
}

TEST(TapeCli, EndsInAWriteErrorWhenStandardOutputIsClosedOrFull) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: a shell and /dev/full";
#else
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 END\n");
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "p.vz", "p.bas"}).status, 0);
  // The first redirection closes standard output before the program starts; the second opens a
  // device that accepts the open and fails each write for lack of space. The exact match on
  // standard error also rules out a report that the tape was written.
  const struct {
    const char* redirection;
    const char* err;
  } kCases[] = {
      {">&-", "lintora-tape: standard output: cannot write: Bad file descriptor\n"},
      {">/dev/full", "lintora-tape: standard output: cannot write: No space left on device\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.redirection);
    // The redirection must be part of the script's text for the shell to act on it; passed as an
    // argument of its own it would reach the program as a plain word.
    auto r = RunProgram("/bin/sh", dir.path(), {"-c", std::string("exec \"$0\" -o - p.vz ") + c.redirection,
                                                LINTORA_TAPE_BINARY});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
#endif
}

TEST(TapeCli, TakesAnOperandAfterTheEndOfTheOptions) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 END\n");
  // The value of -o is taken as it stands, even when it begins with a dash.
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "-p.vz", "p.bas"}).status, 0);
  // Without -- the operand -p.vz would be read as an option, as -x is in the table of refusals.
  auto r = RunTape(dir, {"-o", "x.cas", "--", "-p.vz"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "x.cas"));
}

}  // namespace
}  // namespace lintora
