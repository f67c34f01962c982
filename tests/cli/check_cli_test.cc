// End to end: the built lintora-check. The programs that convert with
// "Success!" and then fail on a Laser (measured on its ROM, docs/machine-facts.md) are
// found, fixed, and the fixed text converts into what the machine stores when
// the original text is typed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/machine.h"
#include "support/support.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_tokenizer.h"

namespace lintora {
namespace {

using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::Stdin;
using testing::TempDir;
using testing::TypedImage;
using testing::Unhex;
using testing::WriteFile;

RunResult RunCheck(const TempDir& dir, const std::vector<std::string>& args, Stdin mode = Stdin::kNone,
                   const std::string& input = "") {
  return RunProgram(LINTORA_CHECK_BINARY, dir.path(), args, mode, input);
}

// A body as the program sees it: blanks outside strings dropped, a comment
// as 3A 93 whether LIST shows it as ' or REM, ELSE's own colon after a colon
// (3A 3A 95, an empty statement) as one, and each DATA item as the string
// READ gets.
std::string Canonical(const std::string& body) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c == '"') in_string = !in_string;
    if (!in_string && c == 0x93) return out + body.substr(i, 1);  // the comment's own text is no behaviour
    if (!in_string && c == 0x88) {
      out += "DATA[";
      std::size_t j = i + 1;
      bool quoted = false;
      std::string item;
      auto flush = [&] {
        const std::size_t a = item.find_first_not_of(' '), b = item.find_last_not_of(' ');
        item = a == std::string::npos ? "" : item.substr(a, b - a + 1);
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
        out += item + "|";
        item.clear();
      };
      for (; j < body.size() && (quoted || body[j] != ':'); ++j) {
        if (body[j] == '"') quoted = !quoted;
        if (!quoted && body[j] == ',') {
          flush();
        } else {
          item += body[j];
        }
      }
      flush();
      out += "]";
      i = j - 1;
      continue;
    }
    if (!in_string && c == ' ') continue;
    if (!in_string && c == 0x95 && out.size() >= 2 && out.substr(out.size() - 2) == "\x3A\x3A") out.pop_back();
    out += static_cast<char>(c);
  }
  return out;
}

const std::string& kFixtures = testing::kTypedFixtures;

// The line records of a program image, by line number: "NUMBER: body".
std::map<int, std::string> Records(const std::string& image) {
  std::map<int, std::string> records;
  for (std::size_t at = 0; at + 4 <= image.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(image[i]); };
    if (byte(at) == 0 && byte(at + 1) == 0) break;
    const std::size_t end = image.find('\0', at + 4);
    if (end == std::string::npos) break;
    records[byte(at + 2) | byte(at + 3) << 8] = image.substr(at + 4, end - at - 4);
    at = end + 1;
  }
  return records;
}


// Each fixture with the lines that stay otherwise than typed in after --fix,
// every one of them a finding left: what no text gives lintora (ON on the
// Laser, lower case in a Colour Genie string, lower case or a sign in DATA,
// COLOR on the Colour Genie) and names the machine reads as keywords (SCORE).
const struct Fixture {
  const char* name;
  std::set<int> left;
} kFixtureCases[] = {
    {"data", {30}},  {"else", {}},        {"guess", {}},          {"moire", {}},      {"powers", {}},
    {"words", {60, 100}}, {"cg_colour", {50}}, {"cg_data", {30}}, {"cg_guess", {30, 40, 50, 60}}, {"cg_powers", {}},
};

// The bytes the ROMs stored for these programs typed in (tests/fixtures/typed/,
// measured in an emulator) are what lintora stores for the fixed text, in
// every line but those whose finding is left.
TEST(CheckCli, FixesEachFixtureIntoWhatTheMachinesRomStoredForItTypedIn) {
  for (const Fixture& fixture : kFixtureCases) {
    const std::string name = fixture.name;
    SCOPED_TRACE(name);
    const char* machine = name.rfind("cg_", 0) == 0 ? "2" : "1";
    TempDir dir;
    const RunResult fixed = RunCheck(dir, {"-t", machine, "--fix", "-o", "fixed.bas", kFixtures + name + ".bas"});
    EXPECT_EQ(fixed.status, fixture.left.empty() ? 0 : 1) << fixed.err;
    const std::string text = ReadFile(dir.File("fixed.bas"));

    // What is left is what checking the fixed text finds, and fixing it again changes nothing.
    const RunResult again = RunCheck(dir, {"-t", machine, "--fix", "-o", "again.bas", "fixed.bas"});
    EXPECT_EQ(ReadFile(dir.File("again.bas")), text);
    EXPECT_NE(again.err.find("fixed.bas: 0 fixed; "), std::string::npos) << again.err;
    std::set<int> left;
    std::istringstream findings(again.err);
    const std::vector<std::string> source_lines = [&] {
      std::vector<std::string> lines;
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines;
    }();
    for (std::string finding; std::getline(findings, finding);) {
      if (finding.find(": warning: ") == std::string::npos) continue;
      const std::size_t input_line = std::stoul(finding.substr(finding.find(':') + 1)) - 1;
      ASSERT_LT(input_line, source_lines.size()) << finding;
      left.insert(std::stoi(source_lines[input_line]));
    }
    EXPECT_EQ(left, fixture.left) << again.err;

    const RunResult converted = testing::RunLintora(dir.path(), {"-t", machine, "-o", "fixed.vz", "fixed.bas"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    const std::map<int, std::string> ours = Records(ReadFile(dir.File("fixed.vz")).substr(24));
    const std::map<int, std::string> typed = Records(TypedImage(name));
    ASSERT_EQ(ours.size(), typed.size());
    for (const auto& [number, body] : typed) {
      if (fixture.left.count(number) != 0) continue;
      SCOPED_TRACE("line " + std::to_string(number));
      ASSERT_EQ(ours.count(number), 1u);
      EXPECT_EQ(testing::Hex(Canonical(ours.at(number))), testing::Hex(Canonical(body)));
    }
  }
}

TEST(CheckCli, ReportsInTheFormEditorsReadAndExitsByWhatItFound) {
  TempDir dir;
  WriteFile(dir.File("game.bas"), "# a game\n10 IF A THEN 20 ELSE 10\n20 PRINT \"OK\"\n");
  WriteFile(dir.File("clean.bas"), "10 PRINT \"OK\"\n");
  RunResult r = RunCheck(dir, {"game.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "game.bas:2:17: warning: ELSE is stored without its ':'; the machine runs the THEN part and then stops "
            "with ?SYNTAX ERROR [else]\n"
            "game.bas: 1 warning (else 1)\n");
  r = RunCheck(dir, {"clean.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "clean.bas: no warnings\n");
  r = RunCheck(dir, {"-"}, Stdin::kPipe, "10 ?1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.substr(0, 21), "standard input:1:4: w");
  // Labels mode reads a real pipe (CreatePipe on Windows) through a copy of its own.
  r = RunCheck(dir, {"-l", "-"}, Stdin::kPipe, "@a: ?1\nGOTO @a\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "standard input:1:5: warning: ? is stored as a character, not as PRINT as typing stores it; the machine "
                   "stops with ?SYNTAX ERROR here [question]\nstandard input: 1 warning (question 1)\n");
}

TEST(CheckCli, GivesLintorasOwnMessageForWhatLintoraRefuses) {
  TempDir dir;
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* source;
    const char* err;
  } kCases[] = {
      // lintora's own refusals, in the form editors read, and the summary after them.
      {"missing line number", {"p.bas"}, "10 END\nPRINT\n",
       "p.bas:2:1: error: missing line number\n"
       "p.bas: no warnings before the error; the lines after it are not checked\n"},
      {"labels mode with a number", {"-l", "p.bas"}, "10 END\n",
       "p.bas:1:1: error: line number used in labels mode\np.bas: not checked, as lintora refuses the program\n"},
      {"a label defined again, where it stands", {"-l", "p.bas"}, "@a:\nA\n  @a: PRINT \\\n1\n",
       "p.bas:3:3: error: attempt to redefine label\np.bas: not checked, as lintora refuses the program\n"},
      {"line too long", {"p.bas"}, nullptr,
       "p.bas:1:1: error: line too big for input buffer\np.bas: not checked, as lintora refuses the program\n"},
      {"a message without a line", {"-l", "-s", "9999", "p.bas"}, "A\nB\n",
       "p.bas:2:1: error: Generated line number is >9999 - try using `-s 1 -i 1'\n"
       "p.bas: not checked, as lintora refuses the program\n"},
      // Each line before the refused one is checked, and its findings told first.
      {"findings before the error", {"p.bas"}, "10 ?1\n20 END\nPRINT\n30 ?2\n",
       "p.bas:1:4: warning: ? is stored as a character, not as PRINT as typing stores it; the machine stops "
       "with ?SYNTAX ERROR here [question]\n"
       "p.bas:3:1: error: missing line number\n"
       "p.bas: 1 warning (question 1) before the error; the lines after it are not checked\n"},
      {"findings before the error, --fix", {"--fix", "p.bas"}, "10 ?1\nPRINT\n",
       "p.bas:1:4: warning: ? is stored as a character, not as PRINT as typing stores it; the machine stops "
       "with ?SYNTAX ERROR here [question]\n"
       "p.bas:2:1: error: missing line number\n"
       "p.bas: nothing fixed or written; 1 warning (question 1) before the error; the lines after it are not checked\n"},
      {"no such file", {"none.bas"}, "", "lintora-check: none.bas: No such file or directory\n"},
      {"no file", {}, "", "lintora-check: give an input file, or several (- for standard input)\n"},
      {"bad option", {"-x", "p.bas"}, "", "lintora-check: unknown option '-x' (lintora-check -h shows the usage)\n"},
      {"bad kind", {"-W", "no-such", "p.bas"}, "",
       "lintora-check: -W no-such: no such kind (lintora-check -h lists them)\n"},
      {"bad start", {"-l", "-s", "10000", "p.bas"}, "", "lintora-check: -s must be a number from 0 to 9999, not '10000'\n"},
      // -t means what it means to lintora-tape and the page: 1 or 2, nothing else.
      {"machine 3", {"-t", "3", "p.bas"}, "", "lintora-check: machine type must be 1 (Laser) or 2 (Colour Genie)\n"},
      {"machine 0", {"-t", "0", "p.bas"}, "", "lintora-check: machine type must be 1 (Laser) or 2 (Colour Genie)\n"},
      {"machine 02", {"-t02", "p.bas"}, "", "lintora-check: machine type must be 1 (Laser) or 2 (Colour Genie)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File("p.bas"), c.source != nullptr ? c.source : "10 REM " + std::string(1000, 'x') + "\n");
    const RunResult r = RunCheck(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  for (const char* help : {"-h", "--help"}) {
    SCOPED_TRACE(help);
    const RunResult r = RunCheck(dir, {help});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 20), "usage: lintora-check");
  }
}

TEST(CheckCli, TellsAnUndefinedLabelByItsNameAtItsAtWithWhatToWrite) {
  // lintora says "undefined label" alone; the checker names the reference,
  // stands at its @, and tells the ways labels mode reads a text otherwise
  // than its writer meant.
  const std::string after = "p.bas: no warnings before the error; the lines after it are not checked\n";
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* source;
    int status;
    std::string err;
  } kCases[] = {
      {"a label not defined", {}, "@start:\nPRINT \"HI\"\nGOTO @missing\n", 2,
       "p.bas:3:6: error: undefined label @missing: no line starts with @missing:\n" + after},
      {"on a continued line", {}, "@a:\nPRINT 1:\\\n  GOTO @zz\n", 2,
       "p.bas:3:8: error: undefined label @zz: no line starts with @zz:\n" + after},
      {"PRINT @ in labels mode", {}, "PRINT @ 64,\"X\"\n", 2,
       "p.bas:1:7: error: undefined label: in labels mode @ begins a label's name, and this one has none; for the "
       "character @ (PRINT @ 64,\"X\") write \\@\n" + after},
      {"PRINT @64 in labels mode", {}, "PRINT @64,\"X\"\n", 2,
       "p.bas:1:7: error: undefined label @64,\"X\": no line starts with @64,\"X\":; for the character @ (PRINT @ "
       "64,\"X\") write \\@\n" + after},
      {"a name run on past a comma", {}, "@a:\nPRINT 1\n@b:\n  ON X GOTO @a,@b\n", 2,
       "p.bas:4:13: error: undefined label @a,@b: a label's name ends only at a blank, a ':' or a keyword, so @a,@b "
       "is one name; write @a ,@b\n" + after},
      {"a keyword in the name", {}, "@end:\nPRINT 1\nGOTO @end\n", 2,
       "p.bas:1:1: warning: no reference can name the label @end: lintora reads END in @end as a keyword, which ends "
       "the name there: rename it, as @endx [label]\n"
       "p.bas:3:6: error: undefined label @end: lintora reads END in @end as a keyword, which ends the name there: "
       "rename it, as @endx\n"
       "p.bas: 1 warning (label 1) before the error; the lines after it are not checked\n"},
      {"a keyword in a name never referred to", {}, "PRINT 1\n@go_to:\nEND\n", 1,
       "p.bas:2:1: warning: no reference can name the label @go_to: lintora reads TO in @go_to as a keyword, which "
       "ends the name there: rename it, as @go_tox [label]\n"
       "p.bas: 1 warning (label 1)\n"},
      {"-W no-label", {"-W", "no-label"}, "PRINT 1\n@go_to:\nEND\n", 0, "p.bas: no warnings\n"},
      // As typed, a name runs to where a reference can end it: both are labels' names.
      {"as typed", {"--as-typed", "-t", "2"}, "@end:\nPRINT 1\n@b:\nON X GOTO @end,@b\n", 0, "p.bas: no warnings\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("p.bas"), c.source);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-l", "p.bas"});
    const RunResult r = RunCheck(dir, args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CheckCli, FixChangesNothingButWhatItMustByteForByte) {
  TempDir dir;
  const std::string source =
      "# comment ? ELSE\r\n"
      "10 PRINT B^2 \\\r\n"
      ":? 1\r\n"
      "\r\n"
      "20 REM 'x ? FORI\r\n"
      "30 PRINT \"? ELSE\":FORI=1TO2:NEXT\n"
      "40 DATA 1,-2";
  const std::string expected =
      "# comment ? ELSE\r\n"
      "10 PRINT B ^2 \\\r\n"
      ":PRINT 1\r\n"
      "\r\n"
      "20 REM 'x ? FORI\r\n"
      "30 PRINT \"? ELSE\":FOR I=1TO2:NEXT\n"
      "40 DATA 1,-2";
  WriteFile(dir.File("p.bas"), source);
  RunResult r = RunCheck(dir, {"--fix", "p.bas"});
  EXPECT_EQ(r.status, 1) << "the sign in DATA stays";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err,
            "p.bas:7:11: warning: DATA item -2: its sign is stored as a code, and READ stops with ?SYNTAX ERROR, "
            "quoted or not; read a string and take VAL of it (READ A$:A=VAL(A$)) [data-sign]\n"
            "p.bas: 4 fixed; 1 warning (data-sign 1) left\n");
  WriteFile(dir.File("fixed.bas"), r.out);
  r = RunCheck(dir, {"--fix", "fixed.bas"});
  EXPECT_EQ(r.out, expected) << "a second --fix changes nothing";
  r = RunCheck(dir, {"--fix", "-o", "p.bas", "p.bas"});
  EXPECT_EQ(ReadFile(dir.File("p.bas")), expected) << "the input can be its own output";
}

TEST(CheckCli, ReadsAndFixesAFileWithAByteOrderMark) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), "\xEF\xBB\xBF" "10 ? 1\r\n");
  RunResult r = RunCheck(dir, {"--fix", "p.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\xEF\xBB\xBF" "10 PRINT 1\r\n") << "the mark is kept, the column counted after it";
  r = RunCheck(dir, {"p.bas"});
  EXPECT_EQ(r.err.substr(0, 12), "p.bas:1:4: w");
}

TEST(CheckCli, TellsEachNulAndCtrlZThatEndsTheTextReadOnceInEitherMode) {
  TempDir dir;
  const std::string nul = "a NUL byte ends the line's text here: lintora drops the rest of the physical line [bytes]\n";
  const std::string ctrl_z = "a Ctrl-Z byte (0x1A) ends the text here: the rest of the file is not read [bytes]\n";
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string source;
    std::string err;
  } kCases[] = {
      {"labels mode reads twice and tells once", {"-l"}, std::string("PRINT \"A\"\nPRINT \"B\"\nPRINT \"C\0x\"\n", 30),
       "p.bas:3:9: warning: " + nul + "p.bas: 1 warning (bytes 1)\n"},
      {"a line that starts with a NUL", {}, std::string("10 END\n\0GOTO 10\n", 16),
       "p.bas:2:1: warning: " + nul + "p.bas: 1 warning (bytes 1)\n"},
      {"only NULs", {}, std::string(4, '\0'), "p.bas:1:1: warning: " + nul + "p.bas: 1 warning (bytes 1)\n"},
      {"as typed", {"--as-typed"}, std::string("10 END\n20 A=1\0:B=2\n", 19),
       "p.bas:2:7: warning: " + nul + "p.bas: 1 warning (bytes 1)\n"},
      {"after a byte-order mark", {}, std::string("\xEF\xBB\xBF" "10 A=1\0\n", 11),
       "p.bas:1:7: warning: " + nul + "p.bas: 1 warning (bytes 1)\n"},
      {"text after a Ctrl-Z", {}, "10 END\n20 A=1\x1A:B\n30 END\n", "p.bas:2:7: warning: " + ctrl_z + "p.bas: 1 warning (bytes 1)\n"},
      {"a Ctrl-Z that ends the file", {}, "10 END\n\x1A", "p.bas: no warnings\n"},
      {"not looked for", {"-W", "no-bytes"}, std::string("10 A=1\0\n\x1A\n", 10), "p.bas: no warnings\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File("p.bas"), c.source);
    std::vector<std::string> args = c.options;
    args.push_back("p.bas");
    const RunResult r = RunCheck(dir, args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.err.find("no warnings") == std::string::npos ? 1 : 0);
  }
}

TEST(CheckCli, KeepsFindingsPastAMegabyteInTmpdirOrFailsWithExitTwo) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: a shell and a file size limit";
#else
  // 7,140 findings with messages of their own: more than a megabyte to hold.
  TempDir dir;
  std::string source;
  for (int n = 1; n < 120; ++n) {
    source += std::to_string(n) + " DATA -0";
    for (int k = 1; k < 60; ++k) source += ",-" + std::to_string(k);
    source += "\n";
  }
  WriteFile(dir.File("p.bas"), source);
  std::filesystem::create_directory(dir.path() / "tmp");
  WriteFile(dir.File("a-file"), "");
  // Standard error goes to a pipe, which the file size limit does not touch.
  const std::string counted = "p.bas: 7141 warnings (data-sign 7140, memory 1)\nstatus 1\n";
  const struct {
    const char* name;
    const char* command;
    std::string out;  // the last line of standard error, and the status
  } kCases[] = {
      {"in the folder TMPDIR names", "TMPDIR=tmp", counted},
      {"a spill that cannot be written", "ulimit -f 256; TMPDIR=tmp",
       "lintora-check: cannot write the temporary file of findings: File too large\nstatus 2\n"},
      {"no folder for it: held in memory", "ulimit -f 256; TMPDIR=a-file", counted},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunProgram(
        "/bin/sh", dir.path(),
        {"-c", std::string("{ ") + c.command + " \"$0\" p.bas 2>&1; echo \"status $?\"; } | tail -n 2", LINTORA_CHECK_BINARY});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(testing::EntriesIn(dir.path() / "tmp"), 0) << "the spill leaves nothing behind";
  }
#endif
}

TEST(CheckCli, RefusesUtf16TextWithOrWithoutItsMarkAsLintoraDoes) {
  TempDir dir;
  const char utf16[] = "1\0" "0\0 \0E\0N\0D\0\r\0\n\0";
  WriteFile(dir.File("p.bas"), std::string(utf16, sizeof utf16 - 1));
  RunResult r = RunCheck(dir, {"p.bas"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "p.bas:1:1: error: the input is UTF-16 text: save it as UTF-8 or ASCII\n"
                   "p.bas: not checked, as lintora refuses the program\n");
  r = RunCheck(dir, {"-l", "p.bas"});
  EXPECT_EQ(r.status, 2);
}

TEST(CheckCli, RefusesLinesThatEndInCrAloneAsLintoraDoes) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 PRINT \"A\"\r20 PRINT \"B\"\r");
  for (const char* mode : {"-t1", "-l"}) {
    SCOPED_TRACE(mode);
    const RunResult r = RunCheck(dir, {mode, "p.bas"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "p.bas:1:1: error: the file's lines end in CR alone: save it with LF or CR LF line ends\n"
                     "p.bas: not checked, as lintora refuses the program\n");
  }
}

TEST(CheckCli, ExitsWithTwoForWhatItCannotReadOrWriteAndTakesItsInputAnyWay) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: /dev/full and a shell";
#else
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 ?1\n");
  std::filesystem::create_directory(dir.path() / "folder");
  const struct {
    const char* name;
    const char* command;
    int status;
    const char* err;  // the end of standard error
  } kCases[] = {
      {"a full disk", "exec \"$0\" --fix p.bas > /dev/full", 2,
       "lintora-check: standard output: No space left on device\n"},
      {"a full standard error", "exec \"$0\" p.bas 2> /dev/full", 2, ""},
      {"a closed standard output", "exec \"$0\" --fix p.bas >&-", 2, "lintora-check: standard output: Bad file descriptor\n"},
      {"a folder to write", "exec \"$0\" --fix -o folder p.bas", 2, "lintora-check: folder: cannot open: Is a directory\n"},
      {"-o without --fix", "exec \"$0\" -o x.bas p.bas", 2, "lintora-check: -o is where --fix writes: give --fix too\n"},
      {"'' is standard input", "exec \"$0\" '' < p.bas", 1, "standard input: 1 warning (question 1)\n"},
      {"labels mode from a pipe", "printf '@a: ?1\\nGOTO @a\\n' | exec \"$0\" -l /dev/stdin", 1,
       "/dev/stdin: 1 warning (question 1)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto r = RunProgram("/bin/sh", dir.path(), {"-c", c.command, LINTORA_CHECK_BINARY});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(testing::Tail(r.err, std::string(c.err).size()), c.err);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.bas"));
#endif
}

TEST(CheckCli, AsTypedTellsWhatTypingDoesThatTheWriterMayNotMean) {
  // Each as the machines showed it (docs/machine-facts.md, tests/fixtures/typed/):
  // typing finds keywords in names, leaves the Laser's blanked words and the
  // other machine's words letters, loses what passes the Laser's 64-character
  // editor, and places lines by their numbers.
  const struct {
    const char* name;
    const char* machine;
    const char* source;
    const char* finding;
  } kCases[] = {
      {"a name cut by a keyword", "1", "10 SCORE=1\n",
       "p.bas:1:4: warning: typed in, the machine finds OR in SCORE, which it reads as SC OR E; a name that holds "
       "no keyword keeps it a name [glued]\n"},
      {"a keyword that begins no statement", "1", "10 A=1:TOP=2\n",
       "p.bas:1:8: warning: typed in, the machine reads TOP as TO P, which begins no statement: ?SYNTAX ERROR; a "
       "name that holds no keyword keeps it a name [glued]\n"},
      {"the Laser's blanked ON", "1", "10 ON A GOTO 10\n",
       "p.bas:1:4: warning: ON is not in the Laser's keyword table: typed in, it stays letters, and the statement "
       "stops: ?SYNTAX ERROR: GOTO stands where the machine wants '=' [blanked]\n"},
      {"a Colour Genie word on the Laser", "1", "10 COLOUR 1\n",
       "p.bas:1:4: warning: COLOUR is a Colour Genie keyword: typed on the Laser it is letters, read as a name "
       "[genie-word]\n"},
      {"a Laser word on the Colour Genie", "2", "10 COLOR 1\n",
       "p.bas:1:4: warning: COLOR is the Laser's word: the Colour Genie has another at its code, and typed in there "
       "it is not this keyword [laser-word]\n"},
      {"past the Laser's line editor", "1",
       "10 PRINT \"ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDE\"\n",
       "p.bas:1:65: warning: the line is 70 characters as typed; the Laser's line editor takes 64, and what is "
       "typed beyond is lost [line-length]\n"},
      // Blanks alone after the number: the statement text is empty, and the cut falls before it.
      {"a number and blanks past the Laser's line editor", "1",
       "10                                                                      \n",
       "p.bas:1:65: warning: the line is 72 characters as typed; the Laser's line editor takes 64, and what is "
       "typed beyond is lost [line-length]\n"},
      {"a line again", "1", "10 END\n10 STOP\n",
       "p.bas:2:4: warning: line 10 again: typed in, it replaces the line 10 before it [order]\n"},
      {"a line out of order", "2", "20 END\n10 STOP\n",
       "p.bas:2:4: warning: line 10 after line 20: typed in, it goes in its place [order]\n"},
      {"a number alone", "1", "10 END\n10\n",
       "p.bas:2:3: warning: line 10 holds only its number: typed in, it deletes line 10 [order]\n"},
      {"a line that is not there", "1", "10 GOTO 20\n",
       "p.bas:1:4: warning: line 10 names line 20: the program has no line 20; the machine stops with an "
       "undefined-line error [undefined-line]\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("p.bas"), c.source);
    RunResult r = RunCheck(dir, {"--as-typed", "-t", c.machine, "p.bas"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.finding);
    // No fix: the mode itself stores what typing stores.
    r = RunCheck(dir, {"--as-typed", "-t", c.machine, "--fix", "p.bas"});
    EXPECT_EQ(r.out, c.source);
    EXPECT_EQ(r.status, 1);
  }
}

TEST(CheckCli, AsTypedReadsEachLineAsTheProgramHoldsIt) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* source;
    const char* err;
  } kCases[] = {
      {"a replaced line is read once, where it was typed last", {}, "10 GOTO 99\n10 GOTO 98\n",
       "p.bas:2:4: warning: line 10 again: typed in, it replaces the line 10 before it [order]\n"
       "p.bas:2:4: warning: line 10 names line 98: the program has no line 98; the machine stops with an "
       "undefined-line error [undefined-line]\n"
       "p.bas: 2 warnings (order 1, undefined-line 1)\n"},
      {"a label reference is a number to typing", {"-l"}, "@atom: PRINT 1\nGOTO @atom:GOSUB @atom\n",
       "p.bas: no warnings\n"},
      // Typed, a block-graphic escape is one graphic byte: its colon does not end the DATA text.
      {"an escape's colon in DATA", {}, "10 DATA A\\::ON\n", "p.bas: no warnings\n"},
      // Code only: a name in a string, DATA text or a comment, or one an escape cuts, is no finding.
      {"strings, DATA text, comments and escapes", {},
       "10 PRINT \"SCORE\":DATA SCORE:REM SCORE\n20 SC\\ORE=1:' TOP=1\n30 A=1:TOP=2\n",
       "p.bas:3:8: warning: typed in, the machine reads TOP as TO P, which begins no statement: ?SYNTAX ERROR; a name "
       "that holds no keyword keeps it a name [glued]\n"
       "p.bas:3:8: error: ?SYNTAX ERROR: TO stands where the machine wants a statement [syntax]\n"
       "p.bas: 1 error and 1 warning (glued 1, syntax 1)\n"},
      {"letters after a reference are read", {"-l"}, "@a: PRINT 1\nGOTO @a:SCORE=1\n",
       "p.bas:2:9: warning: typed in, the machine finds OR in SCORE, which it reads as SC OR E; a name that holds "
       "no keyword keeps it a name [glued]\n"
       "p.bas: 1 warning (glued 1)\n"},
      {"the Colour Genie's words at the Laser's codes", {"-t", "1"}, "10 TRON:X=1:EDIT 10\n",
       "p.bas:1:4: warning: TRON is a Colour Genie keyword: the Laser has COPY at its code, and typed on the Laser it "
       "is letters: as a statement it stops with ?SYNTAX ERROR [genie-word]\n"
       "p.bas:1:8: error: ?SYNTAX ERROR: ':' stands where the machine wants '=' [syntax]\n"
       "p.bas:1:13: warning: EDIT is a Colour Genie keyword: the Laser has MODE at its code, and typed on the Laser "
       "it is letters: as a statement it stops with ?SYNTAX ERROR [genie-word]\n"
       "p.bas: 1 error and 2 warnings (genie-word 2, syntax 1)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("p.bas"), c.source);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--as-typed", "p.bas"});
    const RunResult r = RunCheck(dir, args);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CheckCli, BothModesFindTheSameLineReferences) {
  // One table of the keywords that take line numbers: the Colour Genie's
  // RESUME, LLIST, DELETE and EDIT name lines as GOTO does.
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 RESUME 50\n20 LLIST 70-80\n30 DELETE -90\n40 EDIT 95\n");
  const char* const kTargets[] = {"50", "70", "80", "90", "95"};
  for (const bool as_typed : {false, true}) {
    SCOPED_TRACE(as_typed ? "as typed" : "lintora's own mode");
    std::vector<std::string> args = {"-t", "2", "p.bas"};
    if (as_typed) args.insert(args.begin(), "--as-typed");
    const RunResult r = RunCheck(dir, args);
    EXPECT_NE(r.err.find("(undefined-line 5)"), std::string::npos) << r.err;
    for (const char* target : kTargets) {
      EXPECT_NE(r.err.find(std::string("the program has no line ") + target + ";"), std::string::npos) << target;
    }
  }
}

TEST(CheckCli, AsTypedTellsWhereTheProgramPassesTheLaser200sMemory) {
  TempDir dir;
  std::string source;
  for (int n = 1; n <= 100; ++n) source += std::to_string(n) + " PRINT \"" + std::string(50, 'X') + "\"\n";
  WriteFile(dir.File("p.bas"), source);
  RunResult r = RunCheck(dir, {"--as-typed", "p.bas"});
  EXPECT_EQ(r.status, 1);
  // 59 bytes a record from 0x7AE9 (PRINT, a blank and 52 characters of string): line 92 is the first
  // whose record and the end link pass 0x8FFF.
  EXPECT_NE(r.err.find("p.bas:92:1: warning: the program's end address is 0x91F7, past the memory of a Laser 200 (RAM to "
                       "0x8FFF); it fits a Laser 310 [memory]\n"),
            std::string::npos)
      << r.err;
}

TEST(CheckCli, AsTypedFindsNothingInWhatTheMachinesTypeAsMeant) {
  // The typed-in programs whose lines do what they say: lintora --as-typed
  // stores them as the ROM did, and nothing is reported.
  for (const char* name : {"cg_data", "cg_guess", "cg_powers", "data", "else", "guess", "moire", "powers"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const bool genie = std::string(name).rfind("cg_", 0) == 0;
    RunResult r = RunCheck(dir, {"--as-typed", "-t", genie ? "2" : "1",
                                 std::string(LINTORA_SOURCE_DIR) + "/tests/fixtures/typed/" + name + ".bas"});
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

}  // namespace
}  // namespace lintora
