// The programs on bytes in memory, as the page runs them: the same files and
// messages as the programs on files.
#include "web/web_api.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace lintora
