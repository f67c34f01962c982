// End to end: the built lintora, run in a fresh folder.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::Banner;
using testing::LaserFile;
using testing::LaserPreamble;
using testing::ReadFile;
using testing::RunLintora;
using testing::Stdin;
using testing::Tail;
using testing::TempDir;
using testing::Unhex;
using testing::WriteFile;

namespace fs = std::filesystem;

// GCC says so with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__has_feature)
#define LINTORA_HAS_ASAN __has_feature(address_sanitizer)
#else
// LINTORA_HAS_ASAN is defined in both cases, so the memory test can use it in one #if beside
// __SANITIZE_ADDRESS__ whichever compiler is in use.
#define LINTORA_HAS_ASAN 0
#endif

// The smallest program that has lower-case text in a string, two statements and a jump. The tests
// that only care where input comes from or output goes reuse it, so a change here must be matched
// in kExampleRecord.
const char* const kExample = "10 print \"hi\":goto 10\n";
// 14 bytes. With the 27 bytes of a file that holds no line they give the 41 bytes the first test
// expects.
const char* const kExampleRecord = "F7 7A 0A 00 B2 22 C8 C9 22 3A 8D 31 30 00";

TEST(Cli, ConvertsTheExampleLineToThe41ByteFile) {
  TempDir dir;
  WriteFile(dir.File("prog.bas"), kExample);
  auto r = RunLintora(dir.path(), {"prog.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The messages go to standard error and standard output stays empty, which is what later lets
  // "-o -" send the file there unmixed.
  EXPECT_EQ(r.err, LaserPreamble() + "out.vz: Success!\n");
  const std::string file = ReadFile(dir.File("out.vz"));
  EXPECT_EQ(file.size(), 41u);
  // Both sides go through Hex so that a failure prints readable bytes.
  EXPECT_EQ(testing::Hex(file), testing::Hex(LaserFile(Unhex(kExampleRecord))));
}

// Blank lines and lines that start with # leave nothing in the output, so this must equal a file
// built from no records at all.
TEST(Cli, WritesAnEmptyProgramFor27Bytes) {
  TempDir dir;
  WriteFile(dir.File("empty.bas"), "\n# nothing here\n\n");
  auto r = RunLintora(dir.path(), {"empty.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(dir.File("out.vz")), LaserFile(""));
}

TEST(Cli, ConvertsCrLfInputLikeLfInput) {
  TempDir dir;
  WriteFile(dir.File("crlf.bas"), "10 print \"hi\":goto 10\r\n20 a=1 \\\r\n+2\r\n");
  WriteFile(dir.File("lf.bas"), "10 print \"hi\":goto 10\n20 a=1 \\\n+2\n");
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "crlf.vz", "crlf.bas"}).status, 0);
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "lf.vz", "lf.bas"}).status, 0);
  EXPECT_EQ(ReadFile(dir.File("crlf.vz")), ReadFile(dir.File("lf.vz")));
}

TEST(Cli, ReadsAFileAsAWindowsEditorSavesIt) {
  // UTF-8 with a byte-order mark, CR LF line ends; in labels mode too.
  TempDir dir;
  // The literal is split after the mark because a hex escape takes every hex digit that follows:
  // unsplit, \xBF would swallow the "10".
  WriteFile(dir.File("bom.bas"), "\xEF\xBB\xBF" "10 print \"hi\":goto 10\r\n");
  // Without -s the first generated line number is 10, so @top turns into "goto 10" and the result
  // must be the same record as for the numbered source.
  WriteFile(dir.File("labels.bas"), "\xEF\xBB\xBF" "@top: print \"hi\":goto @top\r\n");
  auto r = RunLintora(dir.path(), {"-o", "-", "bom.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, LaserFile(Unhex(kExampleRecord)));
  r = RunLintora(dir.path(), {"-l", "-o", "-", "labels.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, LaserFile(Unhex(kExampleRecord)));

  // Split before the second digit, since \0 followed by 0 would be read as one octal escape. The
  // last \0 is written out because it is the high byte of the LF; the literal's own terminator
  // comes after it.
  const char utf16[] = "\xFF\xFE" "1\0" "0\0 \0E\0N\0D\0\r\0\n\0";
  // The length is passed because the text is full of NUL bytes, and a plain conversion from a C
  // string would stop after the "1". sizeof is 19 here: 2 bytes of mark, 16 of text and the
  // terminator, which is left out.
  WriteFile(dir.File("utf16.bas"), std::string(utf16, sizeof utf16 - 1));
  r = RunLintora(dir.path(), {"-o", "-", "utf16.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, LaserPreamble() + "line 1: the input is UTF-16 text: save it as UTF-8 or ASCII\n");

  // Without its mark (Notepad++'s "UCS-2 LE w/o BOM", iconv -t utf-16le) too,
  // and the output already there is left as it was.
  WriteFile(dir.File("utf16.bas"), std::string(utf16 + 2, sizeof utf16 - 3));
  // Old contents in the default output file show whether a failed run has touched it; the tests
  // below use the same trick.
  WriteFile(dir.File("out.vz"), "old");
  r = RunLintora(dir.path(), {"utf16.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, LaserPreamble() + "line 1: the input is UTF-16 text: save it as UTF-8 or ASCII\n");
  EXPECT_EQ(ReadFile(dir.File("out.vz")), "old");
}

TEST(Cli, RefusesLinesThatEndInCrAloneAndLeavesTheOutput) {
  TempDir dir;
  WriteFile(dir.File("cr.bas"), "10 PRINT \"A\"\r20 PRINT \"B\"\r");
  WriteFile(dir.File("out.vz"), "old");
  auto r = RunLintora(dir.path(), {"cr.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, LaserPreamble() + "line 1: the file's lines end in CR alone: save it with LF or CR LF line ends\n");
  EXPECT_EQ(ReadFile(dir.File("out.vz")), "old");
  // A CR inside a line of a file of LF lines stays in the line.
  WriteFile(dir.File("lf.bas"), "10 REM A\r20\n");
  r = RunLintora(dir.path(), {"-o", "-", "lf.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// The machine chosen with -t changes the start address and the messages, and -n sets the name
// stored in the file.
TEST(Cli, ChoosesTheColourGenie) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10\n");
  auto r = RunLintora(dir.path(), {"-t", "2", "-n", "GAME", "p.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, Banner() +
                       "Started.\n\nColour Genie: @22529\nColour Genie name set to GAME\n\n"
                       "out.vz: Success!\n");
  EXPECT_EQ(testing::Hex(ReadFile(dir.File("out.vz"))),
            "55 5A 46 30 47 41 4D 45 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 01 58 "
            "06 58 0A 00 00 00 00 00");
}

TEST(Cli, WritesToTheOutputPathOrStandardOutput) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), kExample);
  auto r = RunLintora(dir.path(), {"-o", "game.vz", "p.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, LaserPreamble() + "game.vz: Success!\n");
  EXPECT_EQ(ReadFile(dir.File("game.vz")), LaserFile(Unhex(kExampleRecord))) << "the VZ name stays out.vz";
  // -o replaces the default name; it must not write a second file beside it.
  EXPECT_FALSE(fs::exists(dir.path() / "out.vz"));

  r = RunLintora(dir.path(), {"-o", "-", "p.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, LaserFile(Unhex(kExampleRecord)));
  EXPECT_EQ(r.err, LaserPreamble() + "-: Success!\n");
  EXPECT_FALSE(fs::exists(dir.path() / "out.vz"));
}

TEST(Cli, ReadsStandardInputForAnEmptyOperand) {
  TempDir dir;
  auto r = RunLintora(dir.path(), {""}, Stdin::kPipe, kExample);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(dir.File("out.vz")), LaserFile(Unhex(kExampleRecord)));
  // A file called "-" and the pipe hold different programs, so the output tells which of the two
  // was read.
  WriteFile(dir.File("-"), "10 END\n");
  r = RunLintora(dir.path(), {"-o", "-", "-"}, Stdin::kPipe, kExample);
  EXPECT_EQ(r.status, 0);
  // The first two bytes are again the next record's address, 0x7AEF. Less the 6 bytes of this
  // record that is 0x7AE9, the same start as in kExampleRecord, where 0x7AF7 less 14 bytes gives
  // 0x7AE9 too.
  EXPECT_EQ(r.out, LaserFile(Unhex("EF 7A 0A 00 80 00"))) << "\"-\" names a file";
}

TEST(Cli, WarnsAboutUnknownEscapesAndSucceeds) {
  TempDir dir;
  // The blank line makes the number in the warning tell: it counts lines of the input, blank ones
  // included, so it is 3 and not the BASIC number 20.
  WriteFile(dir.File("p.bas"), "10 REM x\n\n20 print \"\\q\"\n");
  auto r = RunLintora(dir.path(), {"p.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, LaserPreamble() + "line 3: warning: unknown escape `q', inserting literally\n" +
                       "out.vz: Success!\n");
}

// Each case fails at a different stage of the conversion. Whatever the stage, the run must give
// status 1 and one message, and leave the folder as it was.
TEST(Cli, LeavesAnExistingOutputAloneOnEveryError) {
  const std::string big_line = "1 A=\"" + std::string(980, 'x') + "\"\n";
  std::string too_big;
  // Each line has to stay short enough for the input buffer, or "line too big" would come first.
  // Only the sum, over 36000 bytes, is too much.
  for (int i = 1; i <= 40; ++i) too_big += std::to_string(i) + " A=\"" + std::string(900, 'x') + "\"\n";
  std::string many_labels;
  for (int i = 0; i < 2000; ++i) many_labels += "@n" + std::to_string(i) + ":\n";
  // "@:" on the first line defines a label with an empty name, and each "@" here refers to it. The
  // source line is 981 characters and passes the input buffer, but with -s 1000 each reference
  // becomes a four-digit number, at least 1960 characters in all, so the error comes from the
  // expanded line.
  std::string many_references;
  for (int i = 0; i < 490; ++i) many_references += "@:";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string message;
  } kCases[] = {
      {"missing number", {"p.bas"}, "10 A\n\nPRINT\n", "line 3: missing line number\n"},
      {"not greater", {"p.bas"}, "20 A\n10 B\n", "line 2: line no. not greater than previous one\n"},
      {"out of range", {"p.bas"}, "10000 A\n", "line 1: line no. out of range\n"},
      {"line too long", {"p.bas"}, std::string(995, '1') + "\n", "line 1: line too big for input buffer\n"},
      {"bad block graphic", {"p.bas"}, "10 print \"\\!:\"\n", "line 1: invalid block graphics escape\n"},
      {"program too big", {"p.bas"}, too_big, "program too big!\n"},
      {"labels: undefined", {"-l", "p.bas"}, "GOTO @x\n", "line 1: undefined label\n"},
      {"labels: line number", {"-l", "p.bas"}, "10 A\n", "line 1: line number used in labels mode\n"},
      {"labels: generated too big", {"-l", "-s", "9999", "-i", "1", "p.bas"}, "A\nB\n",
       "Generated line number is >9999 - too many lines!\n"},
      {"labels: incomplete", {"-l", "p.bas"}, "@x\n", "line 1: incomplete label definition\n"},
      {"labels: too long", {"-l", "p.bas"}, "@" + std::string(33, 'x') + ":\n", "line 1: label too long\n"},
      {"labels: redefined", {"-l", "p.bas"}, "@x:\n@x:\n", "line 2: attempt to redefine label\n"},
      {"labels: too many", {"-l", "-s", "0", "-i", "1", "p.bas"}, many_labels, "line 2000: too many labels\n"},
      {"body too big", {"-l", "-s", "1000", "p.bas"}, "@:\nX" + many_references + "\n", "line 2: line too big\n"},
      {"input missing", {"nothing.bas"}, "", "Could not open input file.\n"},
      {"input is a folder", {"."}, "", "Could not read input file.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Written for the cases that name another input as well, so that the count of two folder
    // entries below holds for all of them.
    WriteFile(dir.File("p.bas"), c.input);
    WriteFile(dir.File("out.vz"), "precious");
    auto r = RunLintora(dir.path(), c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string preamble = LaserPreamble();
    // ASSERT, not EXPECT: were the messages shorter than the preamble, the substr on the next line
    // would throw.
    ASSERT_EQ(r.err.substr(0, preamble.size()), preamble);
    EXPECT_EQ(r.err.substr(preamble.size()), c.message);
    EXPECT_EQ(ReadFile(dir.File("out.vz")), "precious");
    // Exactly p.bas and out.vz. A temporary file that outlived the error would make it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << "no file is left behind";
  }
}

// These runs end before or after the conversion itself, so the messages differ in how they begin
// and only their ends are compared.
TEST(Cli, LeavesAnExistingOutputAloneOnOptionAndPipeErrors) {
  const struct {
    std::vector<std::string> args;
    Stdin mode;
    std::string err_tail;
  } kCases[] = {
      {{"-x", "p.bas"}, Stdin::kNone, "Option `x' not recognised.\n"},
      {{"-h"}, Stdin::kNone, ""},
      {{"-l", ""}, Stdin::kPipe, "Need seekable input for label support\n"},
      {{"-o", "/dev/full", "p.bas"}, Stdin::kNone, "Couldn't write output file.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0]);
    // The size is checked first because {"-h"} has no second argument.
    if (testing::kWindows && c.args.size() > 1 && c.args[1] == "/dev/full") continue;  // no such device
    TempDir dir;
    WriteFile(dir.File("p.bas"), kExample);
    WriteFile(dir.File("out.vz"), "precious");
    // The piped text is a valid labels program, so the pipe case can only fail because a pipe
    // cannot be rewound.
    auto r = RunLintora(dir.path(), c.args, c.mode, "@x:\nprint\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(testing::Tail(r.err, c.err_tail.size()), c.err_tail);
    EXPECT_EQ(r.err.find("Success"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("out.vz")), "precious");
  }
}

// Comment lines add nothing to the output, so memory that grows with the input would mean lintora
// keeps what it has read. An empty input and 1 GB must have nearly the same peak.
TEST(Cli, KeepsItsMemoryFlatOverAGigabyteOfDroppedLines) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: fork, a pipe and the peak memory of a child";
#else
  // The peak resident memory of lintora reading `megabytes` of comment lines from a pipe.
  auto peak_kib = [](int megabytes) {
    TempDir dir;
    int fds[2];
    // EXPECT, because ASSERT returns without a value and cannot be used in a lambda that returns
    // one.
    EXPECT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    // The child must close its copy of the write end. lintora would otherwise hold its own
    // standard input open and never see the end of it.
    if (child == 0) {
      ::dup2(fds[0], 0);
      ::close(fds[1]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execl(LINTORA_BINARY, "lintora", "-o", "/dev/null", "", static_cast<char*>(nullptr));
      // Reached only if execl failed. _exit ends the copy of the test process without running its
      // exit handlers or flushing its buffers a second time.
      _exit(127);
    }
    ::close(fds[0]);
    // One line is "#", 62 x and the LF, 64 bytes, so 1024 of them fill the 64 KiB block exactly
    // and no line is cut between two blocks. Sixteen blocks make a megabyte.
    std::string block;
    while (block.size() < (1 << 16)) block += "#" + std::string(63, 'x').replace(62, 1, "\n");
    block.resize(1 << 16);
    block.back() = '\n';
    for (int i = 0; i < megabytes * 16; ++i) {
      // A short write ends the feeding; whether lintora ended well is left to the status check
      // below.
      if (::write(fds[1], block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
    }
    ::close(fds[1]);
    int status = 0;
    // wait4 fills this in for the one child it reaps. getrusage(RUSAGE_CHILDREN) would give the
    // largest child so far, and one run could hide another.
    struct rusage usage{};
    ::wait4(child, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return usage.ru_maxrss;
  };
  // Nothing is written for 0, so this is what the program needs by itself.
  const long small = peak_kib(0);
  const long big = peak_kib(1024);
#if defined(__SANITIZE_ADDRESS__) || LINTORA_HAS_ASAN
  const long slack = 2048;  // the sanitizer's own bookkeeping moves a little with the work done
#else
  const long slack = 256;
#endif
  EXPECT_LE(big, small + slack) << "1 KB-sized run: " << small << " KiB, 1 GB: " << big << " KiB";
#endif
}

// Opening the output for writing could destroy the source before or while it is read. Comparing
// the two names would miss the last three cases, where the file is reached through a link or
// through standard input.
TEST(Cli, NeverReplacesItsOwnSource) {
  // Run through a shell, so that standard input can come from the output file itself.
  const struct {
    const char* name;
    const char* command;
    const char* source;
  } kCases[] = {
      {"the same path", "exec \"$0\" -o p.bas p.bas", "10 PRINT 1\n"},
      {"the same path, labels mode", "exec \"$0\" -l -o p.bas p.bas", "PRINT 1\n"},
      {"another path to the same file", "exec \"$0\" -o ./link.bas p.bas", "10 PRINT 1\n"},
      {"standard input redirected from it", "exec \"$0\" -o p.bas '' < p.bas", "10 PRINT 1\n"},
      {"standard input, labels mode", "exec \"$0\" -l -o link.bas '' < p.bas", "PRINT 1\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
#if defined(_WIN32)
    GTEST_SKIP() << "POSIX only: a shell and symbolic links";
#else
    TempDir dir;
    const std::string source = c.source;
    WriteFile(dir.File("p.bas"), source);
    fs::create_symlink("p.bas", dir.path() / "link.bas");
    // The argument after the command becomes $0 in "sh -c", which hands over the binary's path
    // without quoting it into the script. The exec in each command makes the status lintora's own.
    auto r = testing::RunProgram("/bin/sh", dir.path(), {"-c", c.command, LINTORA_BINARY});
    EXPECT_EQ(r.status, 1);
    // 27 is the length of the message with its LF.
    EXPECT_EQ(Tail(r.err, 27), "Couldn't open output file.\n");
    EXPECT_EQ(ReadFile(dir.File("p.bas")), source);
#endif
  }
}

// A path such as /dev/stdout stands for an open descriptor. Truncating what is behind it would
// lose the "before" line, and replacing it with a new file would put the bytes where the caller
// does not look.
TEST(Cli, WritesADescriptorNamedAsAPathThroughTheDescriptor) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: /dev/stdout and a shell";
#else
  const struct {
    const char* name;
    const char* command;
    const char* log;  // what log.txt holds afterwards, beside the .vz bytes
  } kCases[] = {
      {"/dev/stdout appended to", "echo before > log.txt; \"$0\" -o /dev/stdout p.bas >> log.txt 2>/dev/null", "before\n"},
      {"/dev/fd/1 appended to", "echo before > log.txt; \"$0\" -o /dev/fd/1 p.bas >> log.txt 2>/dev/null", "before\n"},
      {"/dev/stderr appended to", "echo before > log.txt; \"$0\" -o /dev/stderr p.bas 2>>log.txt", "before\n"},
      {"/dev/stdout into a pipe", "\"$0\" -o /dev/stdout p.bas 2>/dev/null | cat > log.txt", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("p.bas"), kExample);
    auto r = testing::RunProgram("/bin/sh", dir.path(), {"-c", c.command, LINTORA_BINARY});
    // In the pipe case the shell returns the status of cat, so there the contents of the log are
    // what speaks for lintora.
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = ReadFile(dir.File("log.txt"));
    const std::string vz = LaserFile(Unhex(kExampleRecord));
    EXPECT_EQ(log.substr(0, std::string(c.log).size()), c.log);
    // Searched for instead of compared, since in the /dev/stderr case the messages land in the
    // same log.
    EXPECT_NE(log.find(vz), std::string::npos) << "the .vz bytes follow what was there";
    EXPECT_EQ(testing::EntriesIn(dir.path()), 2) << "p.bas and log.txt, nothing else";
  }
#endif
}

// The old file may itself be written to, but its folder takes no new entries. Writing in place
// would work here and could leave half a file after an error, so a refusal is expected.
TEST(Cli, RefusesAnExistingFileItCannotReplaceWhole) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: folder permissions";
#else
  if (::geteuid() == 0) {
    // Root writes in a folder without write permission: a user is needed.
    TempDir dir;
    WriteFile(dir.File("p.bas"), kExample);
    WriteFile(dir.File("out.vz"), "old");
    // The run is made as user 65534, who must be able to enter the folder, read p.bas and write
    // out.vz. The script then takes the write permission from the folder alone, so that is the
    // only possible cause of the refusal.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    fs::permissions(dir.File("out.vz"), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    fs::permissions(dir.File("p.bas"), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    const std::string script = "chmod 555 .; exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" -o out.vz p.bas";
    auto r = testing::RunProgram("/bin/sh", dir.path(), {"-c", script, LINTORA_BINARY});
    fs::permissions(dir.path(), fs::perms::owner_all);
    // If the tool is missing, the shell's error names it. This must come before the checks, which
    // would otherwise blame lintora.
    if (r.err.find("setpriv") != std::string::npos) GTEST_SKIP() << "no setpriv: " << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Tail(r.err, 27), "Couldn't open output file.\n");
    EXPECT_EQ(ReadFile(dir.File("out.vz")), "old");
    return;
  }
  TempDir dir;
  WriteFile(dir.File("p.bas"), kExample);
  WriteFile(dir.File("out.vz"), "old");
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  auto r = RunLintora(dir.path(), {"-o", "out.vz", "p.bas"});
  // Given back before any check, so that the folder can be emptied again whatever the outcome.
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Tail(r.err, 27), "Couldn't open output file.\n");
  EXPECT_EQ(ReadFile(dir.File("out.vz")), "old");
#endif
}

TEST(Cli, ReportsOutputThatCannotBeOpenedOrWritten) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), kExample);
  const struct {
    const char* output;
    const char* message;
  } kCases[] = {
      {"missing/out.vz", "Couldn't open output file.\n"},
      {".", "Couldn't open output file.\n"},
      {"", "Couldn't open output file.\n"},
      {"loop.vz", "Couldn't open output file.\n"},
      {"/dev/full", "Couldn't write output file.\n"},
  };
  if (!testing::kWindows) {
    // Two links that point at each other: following them to find the real output never arrives at
    // a file, and the run must end with an error.
    fs::create_symlink("loop2.vz", dir.path() / "loop.vz");
    fs::create_symlink("loop.vz", dir.path() / "loop2.vz");
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    // No links were made on Windows, so there loop.vz would be an ordinary name that can be
    // written.
    if (testing::kWindows && (c.output == std::string("/dev/full") || c.output == std::string("loop.vz"))) continue;
    auto r = RunLintora(dir.path(), {"-o", c.output, "p.bas"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, LaserPreamble() + c.message);
  }
  if (!testing::kWindows) {
    // read_symlink reads the link without following it, so this works although the links lead
    // nowhere.
    EXPECT_EQ(fs::read_symlink(dir.path() / "loop.vz"), "loop2.vz") << "the links stay as they were";
    EXPECT_EQ(fs::read_symlink(dir.path() / "loop2.vz"), "loop.vz");
  }
  auto r = RunLintora(dir.path(), {"-o", testing::kNullDevice, "p.bas"});
  EXPECT_EQ(r.status, 0) << "a device is written directly";
}

TEST(Cli, ReportsAWriteErrorUnderAFileSizeLimitAndLeavesNothing) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: a file size limit and a shell";
#else
  TempDir dir;
  WriteFile(dir.File("p.bas"), kExample);
  // Only lintora runs under the limit; its messages go through a pipe, which has none.
  const std::string script = "{ (ulimit -f 0; exec \"$0\" -o out.vz p.bas) 2>&1; echo \"status $?\"; } | cat";
  auto r = testing::RunProgram("/bin/sh", dir.path(), {"-c", script, LINTORA_BINARY});
  EXPECT_EQ(r.out, LaserPreamble() + "Couldn't write output file.\nstatus 1\n");
  EXPECT_EQ(testing::EntriesIn(dir.path()), 1) << "no output and no temporary file";
#endif
}

TEST(Cli, DoesNotReportSuccessWhenStandardOutputIsClosed) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: fork and SIGPIPE";
#else
  TempDir dir;
  WriteFile(dir.File("p.bas"), kExample);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // the reader has gone before the first byte
  // The read end was closed before the fork, so neither process holds it and the first write to
  // the pipe must fail.
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], 1);
    int err = ::open(dir.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    // 126 and 127 keep a failed set-up apart from the status 1 that lintora should return.
    if (::chdir(dir.path().c_str()) != 0) _exit(126);
    ::execl(LINTORA_BINARY, "lintora", "-o", "-", "p.bas", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by SIGPIPE, the default for such a write, would fail here: lintora has to live on to
  // report the error.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(dir.File("err")), LaserPreamble() + "Couldn't write output file.\n");
#endif
}

TEST(Cli, ShowsNoRawControlByteFromItsArgumentsOrInputOnATerminal) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: a terminal";
#else
  TempDir dir;
  // The string holds a backslash and a raw ESC byte, so the warning has to quote a control byte
  // that came from the input, not from the arguments.
  WriteFile(dir.File("p.bas"), "10 PRINT \"\\\x1B\"\n");
  auto r = testing::RunOnTerminal(LINTORA_BINARY, dir.path(), {"-n", "N\x1B[2J", "-o", "o\x1B]0;x\x07.vz", "p.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Laser VZ name set to N\\x1B[2J\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("line 1: warning: unknown escape `\\x1B', inserting literally\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("o\\x1B]0;x\\x07.vz: Success!\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
  // The name starts after the first 4 bytes of the file. Only the display is escaped; the stored
  // name has the single ESC byte.
  EXPECT_EQ(ReadFile(dir.File("o\x1B]0;x\x07.vz")).substr(4, 4), "N\x1B[2") << "the file keeps the name as given";

  // Into a file the messages stay byte for byte as they are.
  r = RunLintora(dir.path(), {"-n", "N\x1B", "p.bas"});
  EXPECT_NE(r.err.find("Laser VZ name set to N\x1B\n"), std::string::npos);
  EXPECT_NE(r.err.find("unknown escape `\x1B'"), std::string::npos);
#endif
}

// The usage goes to standard output and the banner to standard error. The status is 1 even when -h
// asks for it.
TEST(Cli, ShowsTheUsageOnStandardOutput) {
  TempDir dir;
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-h"}, {"a", "b"}, {"-l", "-h", "p"}}) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
    auto r = RunLintora(dir.path(), args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, Banner());
    EXPECT_EQ(r.out, testing::Usage());
  }
  EXPECT_FALSE(fs::exists(dir.path() / "out.vz"));
}

// No file p exists in the folder, so these messages also show that the options are checked before
// the input is opened. The numbers lie just outside their ranges: 10000 above 9999, and 0 below 1.
TEST(Cli, ReportsOptionErrorsBeforeStarting) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{"-x", "p"}, "Option `x' not recognised.\n"},
      {{"-o"}, "The `o' option takes a filename argument.\n"},
      {{"-s", "10000", "p"}, "Label start line must be in the range 0 to 9999.\n"},
      {{"-i", "0", "p"}, "Label line incr. must be in the range 1 to 9990.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    auto r = RunLintora(dir.path(), c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Only the banner comes first; "Started." and the machine's settings must not appear.
    EXPECT_EQ(r.err, Banner() + c.message);
  }
}

}  // namespace
}  // namespace lintora
