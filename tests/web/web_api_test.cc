// The programs on bytes in memory, as the page runs them: the same files and
// messages as the programs on files.
#include "web/web_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace lintora {
namespace {

using testing::ReadFile;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteFile;

TEST(RunWebTool, GivesWhatTheProgramsGiveForTheSameInput) {
  TempDir dir;
  const std::string source = ReadFile(std::string(LINTORA_EXAMPLES) + "/genie.bas");
  WriteFile(dir.File("g.bas"), source);
  const auto converted = testing::RunLintora(dir.path(), {"-t", "2", "-n", "G", "-o", "g.vz", "g.bas"});
  ASSERT_EQ(converted.status, 0);
  const std::string vz = ReadFile(dir.File("g.vz"));

  const WebResult web = RunWebTool(WebTool::kConvert, {"-t", "2", "-n", "G"}, source, "g");
  EXPECT_EQ(web.status, 0);
  EXPECT_EQ(std::string(web.file.begin(), web.file.end()), vz);
  // The messages after the banner, which the page gets in UTF-8.
  const std::string after_banner = "Started.";
  EXPECT_EQ(web.messages.substr(web.messages.find(after_banner)),
            converted.err.substr(converted.err.find(after_banner)));

  const auto listed = RunProgram(LINTORA_LIST_BINARY, dir.path(), {"-u", "g.vz"});
  const WebResult list = RunWebTool(WebTool::kList, {"-u"}, vz, "g.vz");
  EXPECT_EQ(list.out, listed.out);

  const auto taped = RunProgram(LINTORA_TAPE_BINARY, dir.path(), {"-f", "wav", "g.vz"});
  const WebResult tape = RunWebTool(WebTool::kTape, {"-f", "wav"}, vz, "g.vz");
  EXPECT_EQ(std::string(tape.file.begin(), tape.file.end()), ReadFile(dir.File("g.wav")));
  EXPECT_EQ(tape.messages, taped.err);

  WriteFile(dir.File("p.bas"), "10 ? \"HI\"\n");
  const auto checked = RunProgram(LINTORA_CHECK_BINARY, dir.path(), {"--fix", "p.bas"});
  const WebResult check = RunWebTool(WebTool::kCheck, {"--fix"}, "10 ? \"HI\"\n", "p.bas");
  EXPECT_EQ(check.status, checked.status);
  EXPECT_EQ(std::string(check.file.begin(), check.file.end()), checked.out);
  EXPECT_EQ(check.messages, checked.err);
}

TEST(RunWebTool, GivesTheErrorMessageAndNoFile) {
  const WebResult web = RunWebTool(WebTool::kConvert, {}, "10 END\nPRINT\n", "p");
  EXPECT_EQ(web.status, 1);
  EXPECT_TRUE(web.file.empty());
  EXPECT_EQ(testing::Tail(web.messages, 28), "line 2: missing line number\n");
}

// The page runs each program on its own command line: it refuses what the
// program refuses, with the program's message, where it once took options of
// its own reading (-t 3, a lone -f, -x, a second file).
TEST(RunWebTool, RefusesWhatTheProgramsRefuse) {
  TempDir dir;
  WriteFile(dir.File("g.bas"), "10 PRINT 1\n");
  ASSERT_EQ(testing::RunLintora(dir.path(), {"-o", "g.vz", "g.bas"}).status, 0);
  const std::string vz = ReadFile(dir.File("g.vz"));
  WriteFile(dir.File("p.bas"), "10 PRINT 1\n");
  const struct {
    const char* name;
    WebTool tool;
    const char* binary;
    std::vector<std::string> options;
    const char* operand;
  } kCases[] = {
      {"tape -t 3", WebTool::kTape, LINTORA_TAPE_BINARY, {"-t", "3"}, "g.vz"},
      {"tape, a lone -f", WebTool::kTape, LINTORA_TAPE_BINARY, {"-f"}, "g.vz"},
      {"tape -f mp3", WebTool::kTape, LINTORA_TAPE_BINARY, {"-f", "mp3"}, "g.vz"},
      {"list -x", WebTool::kList, LINTORA_LIST_BINARY, {"-x"}, "g.vz"},
      {"list, two files", WebTool::kList, LINTORA_LIST_BINARY, {"other.vz"}, "g.vz"},
      {"check -W no-such", WebTool::kCheck, LINTORA_CHECK_BINARY, {"-W", "no-such"}, "p.bas"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back(c.operand);
    const auto program = RunProgram(c.binary, dir.path(), args);
    const WebResult web = RunWebTool(c.tool, c.options, c.tool == WebTool::kCheck ? "10 PRINT 1\n" : vz, c.operand);
    EXPECT_NE(program.status, 0);
    EXPECT_EQ(web.status, program.status);
    EXPECT_EQ(web.messages, program.err);
    EXPECT_TRUE(web.file.empty());
  }
}

}  // namespace
}  // namespace lintora
