// End to end: every bundled example converts with the commands its header
// gives, for the machines it names, into a program that machine lists in its
// own words.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

namespace lintora {
namespace {

using testing::ReadFile;
using testing::RunProgram;
using testing::TempDir;

// The lintora commands of an example's header comment, as argument words
// (the program name left off), each with its output file.
std::vector<std::vector<std::string>> HeaderCommands(const std::string& source) {
  std::vector<std::vector<std::string>> commands;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line) && !line.empty() && line[0] == '#';) {
    const std::size_t at = line.find("lintora ");
    if (at == std::string::npos) continue;
    std::istringstream words(line.substr(at + 8));
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    commands.push_back(args);
  }
  return commands;
}

// Words that a Colour Genie program shows where Laser words were meant.
const char* const kLaserWordsOnTheGenie[] = {"TRON", "TROFF", "DEFSTR", "LINE", "EDIT", "ERROR", "CHECK"};

TEST(Examples, ConvertForEachMachineTheirHeaderNamesAndListInItsWords) {
  int conversions = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LINTORA_EXAMPLES)) {
    const std::string name = entry.path().filename().string();
    const auto commands = HeaderCommands(ReadFile(entry.path().string()));
    EXPECT_FALSE(commands.empty()) << name << " says how to convert it";
    for (auto args : commands) {
      SCOPED_TRACE(name + ": lintora" + [&] {
        std::string all;
        for (const auto& a : args) all += " " + a;
        return all;
      }());
      TempDir dir;
      args.back() = entry.path().string();  // the example itself, wherever the tests run
      const auto converted = testing::RunLintora(dir.path(), args);
      ASSERT_EQ(converted.status, 0) << converted.err;
      ++conversions;
      std::string output = "out.vz";
      bool genie = false;
      for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-o") output = args[i + 1];
        if (args[i] == "-t") genie = args[i + 1] != "1";
      }
      const auto listed = RunProgram(LINTORA_LIST_BINARY, dir.path(), {"-u", output});
      EXPECT_EQ(listed.status, 0);
      EXPECT_EQ(listed.err, "") << "the machine lists every line whole";
      if (genie) {
        for (const char* word : kLaserWordsOnTheGenie) {
          EXPECT_EQ(listed.out.find(word), std::string::npos) << word << " in\n" << listed.out;
        }
      } else {
        EXPECT_EQ(listed.out.find("{FF}"), std::string::npos) << "no Colour Genie keyword on the Laser";
      }
    }
  }
  EXPECT_GE(conversions, 4);
}

TEST(Examples, TheColourGenieExampleUsesItsOwnSoundAndColour) {
  TempDir dir;
  ASSERT_EQ(testing::RunLintora(dir.path(), {"-t", "2", "-n", "G", "-o", "g.vz",
                                             std::string(LINTORA_EXAMPLES) + "/genie.bas"})
                .status,
            0);
  const auto listed = RunProgram(LINTORA_LIST_BINARY, dir.path(), {"-u", "g.vz"});
  EXPECT_NE(listed.out.find("30 COLOURC:PRINT\"COLOUR\";C\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("50 SOUND7,62:SOUND8,15\n"), std::string::npos) << listed.out;
  const std::string file = ReadFile(dir.File("g.vz"));
  EXPECT_NE(file.find("\xFF\x91"), std::string::npos) << "SOUND is FF 91 on the Colour Genie";
  EXPECT_EQ(file.find('\x9E'), std::string::npos) << "never 9E, its ERROR";
}

}  // namespace
}  // namespace lintora
