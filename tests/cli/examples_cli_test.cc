// End to end: every bundled example converts with the commands its header
// gives, for the machines it names, into exactly the program expected, which
// that machine lists in its own words.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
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
  // Gathers the commands in the order they stand in the header. A source with no header gives an
  // empty list, which the caller reports as a failure.
  std::vector<std::vector<std::string>> commands;
  std::istringstream lines(source);
  // The header is the run of '#' lines at the top. An empty line or a line of another kind ends
  // it, so text further down is not taken for a command. The test for an empty line has to come
  // before line[0] is looked at.
  for (std::string line; std::getline(lines, line) && !line.empty() && line[0] == '#';) {
    const std::size_t at = line.find("lintora ");
    if (at == std::string::npos) continue;
    // The 8 is the length of "lintora " with its blank, so reading starts at the first argument.
    // The blank also keeps a mention of lintora-list from matching.
    std::istringstream words(line.substr(at + 8));
    std::vector<std::string> args;
    // Words are split at white space with no regard for quotes, so an argument in a header cannot
    // hold a blank. "-o hello.vz hello.bas" gives three words, the input file last.
    for (std::string word; words >> word;) args.push_back(word);
    commands.push_back(args);
  }
  return commands;
}

// What each conversion an example's header gives prints after the banner,
// and the file it writes as lintora-list -v -u shows it: the machine's own
// words (the Colour Genie's COLOUR and SOUND, never the Laser's), every line
// whole.
const struct {
  // Compared with the file name of the entry in the examples folder. Together with command it is
  // the key of a row, which is how hello.bas can have one row for each machine.
  const char* example;
  // Compared as one string with the words joined by single blanks, so a changed order of options
  // in a header needs the same change here.
  const char* command;  ///< the words before the input file
  // Goes to standard error. Without -n the name is out.vz even when -o writes another file, as the
  // rows for hello.bas show.
  const char* messages;
  // The addresses follow from the size: genie.bas loads at 0x5801 (22529) and takes 152 bytes,
  // 0x98, so it ends at 0x5899. Changing an example's text changes its size, its end address and
  // the listing together.
  const char* listed;
} kConversions[] = {
      {"genie.bas", "-t 2 -n G -o genie.vz",
       "Started.\n"
       "\n"
       "Colour Genie: @22529\n"
       "Colour Genie name set to G\n"
       "\n"
       "genie.vz: Success!\n",
       "machine:      Colour Genie\n"
       "name:         G\n"
       "load address: 0x5801\n"
       "program size: 152 bytes\n"
       "end address:  0x5899\n"
       "lines:        12\n"
       "fits:         Colour Genie 16 KB (to 0x7FFF): yes; Colour Genie 32 KB (to 0xBFFF): yes\n"
       "\n"
       "10 CLS\n"
       "20 FORC=1TO8\n"
       "30 COLOURC:PRINT\"COLOUR\";C\n"
       "40 NEXTC\n"
       "50 SOUND7,62:SOUND8,15\n"
       "60 FORP=40TO200STEP40\n"
       "70 SOUND0,P:SOUND1,0\n"
       "80 FORD=1TO100:NEXTD\n"
       "90 NEXTP\n"
       "100 SOUND8,0:COLOUR1\n"
       "110 PRINT\"DONE\"\n"
       "120 END\n"},
      {"guess.bas", "-l -n GUESS -o guess.vz",
       "Started.\n"
       "\n"
       "Laser 100-200: @31465\n"
       "Laser VZ name set to GUESS\n"
       "\n"
       "guess.vz: Success!\n",
       "machine:      Laser 100/200\n"
       "name:         GUESS\n"
       "load address: 0x7AE9\n"
       "program size: 240 bytes\n"
       "end address:  0x7BD9\n"
       "lines:        15\n"
       "fits:         Laser 200 (to 0x8FFF): yes; Laser 310 (to 0xB7FF): yes\n"
       "\n"
       "10 CLS\n"
       "12 COLOR2\n"
       "14 PRINT\"GUESS MY NUMBER (1-100)\"\n"
       "16 N=INT(RND(0)*100)+1:T=0\n"
       "18 INPUT\"YOUR GUESS\";G\n"
       "20 T=T+1\n"
       "22 IFG<NTHENPRINT\"HIGHER\":GOTO18\n"
       "24 IFG>NTHENPRINT\"LOWER\":GOTO18\n"
       "26 GOSUB34\n"
       "28 INPUT\"AGAIN (Y/N)\";A$\n"
       "30 IFA$=\"Y\"THENGOTO10\n"
       "32 END\n"
       "34 SOUND20,3\n"
       "36 PRINT\"RIGHT IN\";T;\"TRIES!\"\n"
       "38 RETURN\n"},
      {"hello.bas", "-o hello.vz",
       "Started.\n"
       "\n"
       "Laser 100-200: @31465\n"
       "Laser VZ name set to out.vz\n"
       "\n"
       "hello.vz: Success!\n",
       "machine:      Laser 100/200\n"
       "name:         out.vz\n"
       "load address: 0x7AE9\n"
       "program size: 138 bytes\n"
       "end address:  0x7B73\n"
       "lines:        7\n"
       "fits:         Laser 200 (to 0x8FFF): yes; Laser 310 (to 0xB7FF): yes\n"
       "\n"
       "10 CLS\n"
       "20 PRINT\"HELLO FROM LINTORA!\"\n"
       "30 PRINT\"\u2588\u2580\u2584\u258C\u2590 \u2588\"\n"
       "40 FORI=1TO10:PRINTI;:NEXTI\n"
       "50 IFI>10THENPRINT\"DONE\":REMTHE LOOP ABOVE COUNTS TO TEN\n"
       "60 PRINT\"{O}{N}{E} {T}{W}{O}\"\n"
       "70 END\n"},
      {"hello.bas", "-t 2 -o hello.vz",
       "Started.\n"
       "\n"
       "Colour Genie: @22529\n"
       "Colour Genie name set to out.vz\n"
       "\n"
       "hello.vz: Success!\n",
       "machine:      Colour Genie\n"
       "name:         out.vz\n"
       "load address: 0x5801\n"
       "program size: 138 bytes\n"
       "end address:  0x588B\n"
       "lines:        7\n"
       "fits:         Colour Genie 16 KB (to 0x7FFF): yes; Colour Genie 32 KB (to 0xBFFF): yes\n"
       "\n"
       "10 CLS\n"
       "20 PRINT\"HELLO FROM LINTORA!\"\n"
       "30 PRINT\"{80}{83}{8C}{85}{8A}{8F}{80}\"\n"
       "40 FORI=1TO10:PRINTI;:NEXTI\n"
       "50 IFI>10THENPRINT\"DONE\":REMTHE LOOP ABOVE COUNTS TO TEN\n"
       "60 PRINT\"{CF}{CE}{C5} {D4}{D7}{CF}\"\n"
       "70 END\n"},
};

TEST(Examples, ConvertWithTheCommandsTheirHeadersGiveIntoExactlyTheseFiles) {
  // Counts the conversions that were run. Compared with the table at the end, it shows a row that
  // no header asks for any more.
  std::size_t conversions = 0;
  // The order of the entries is not specified, and nothing here depends on it. An entry whose
  // header gives no command fails the test, so a new example needs both a command and a row.
  for (const auto& entry : std::filesystem::directory_iterator(LINTORA_EXAMPLES)) {
    const std::string name = entry.path().filename().string();
    const auto commands = HeaderCommands(ReadFile(entry.path().string()));
    EXPECT_FALSE(commands.empty()) << name << " says how to convert it";
    // A copy of the words, because the last one is replaced further down.
    for (auto args : commands) {
      std::string command;
      // Joins the words except the last, the input file. Writing i + 1 < size() instead of i <
      // size() - 1 keeps an empty list from wrapping round to a huge bound.
      for (std::size_t i = 0; i + 1 < args.size(); ++i) command += (command.empty() ? "" : " ") + args[i];
      SCOPED_TRACE(name + ": lintora " + command);
      // Searching a plain array gives a pointer to the row, or the pointer just past the last row
      // when nothing matches.
      const auto* expected = std::find_if(std::begin(kConversions), std::end(kConversions),
                                          [&](const auto& c) { return name == c.example && command == c.command; });
      // Has to be an ASSERT, as expected is read below. It ends the whole test, so examples not
      // yet reached are not tried. An empty list of words also stops here, since no row has an
      // empty command, and args.back() is then not reached.
      ASSERT_NE(expected, std::end(kConversions)) << "no expected output for this command";
      // A fresh folder for each conversion, since both commands of hello.bas write hello.vz.
      TempDir dir;
      args.back() = entry.path().string();  // the example itself, wherever the tests run
      const auto converted = testing::RunLintora(dir.path(), args);
      EXPECT_EQ(converted.status, 0);
      // The messages belong on standard error, so standard output stays empty when the program
      // goes to a file.
      EXPECT_EQ(converted.out, "");
      EXPECT_EQ(converted.err, testing::Banner() + expected->messages);
      // The name lintora writes to when the command has no -o. The loop below replaces it with the
      // word after -o.
      std::string output = "out.vz";
      for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-o") output = args[i + 1];
      }
      const auto listed = RunProgram(LINTORA_LIST_BINARY, dir.path(), {"-v", "-u", output});
      EXPECT_EQ(listed.status, 0);
      EXPECT_EQ(listed.err, "") << "the machine lists every line whole";
      EXPECT_EQ(listed.out, expected->listed);
      // The EXPECTs above do not stop the loop, so a conversion with a wrong result is counted too
      // and the total below still tells only about missing or extra commands.
      ++conversions;
    }
  }
  EXPECT_EQ(conversions, std::size(kConversions)) << "each conversion here is one an example's header gives";
}

// Checks the stored bytes as well as the listing: a listing alone could look right if converter
// and lister shared the same wrong code for SOUND.
TEST(Examples, TheColourGenieExampleUsesItsOwnSoundAndColour) {
  TempDir dir;
  // The input is read from the examples folder by its full path, while the output lands in the
  // temporary folder.
  ASSERT_EQ(testing::RunLintora(dir.path(), {"-t", "2", "-n", "G", "-o", "g.vz",
                                             std::string(LINTORA_EXAMPLES) + "/genie.bas"})
                .status,
            0);
  const auto listed = RunProgram(LINTORA_LIST_BINARY, dir.path(), {"-u", "g.vz"});
  EXPECT_NE(listed.out.find("30 COLOURC:PRINT\"COLOUR\";C\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("50 SOUND7,62:SOUND8,15\n"), std::string::npos) << listed.out;
  const std::string file = ReadFile(dir.File("g.vz"));
  EXPECT_NE(file.find("\xFF\x91"), std::string::npos) << "SOUND is FF 91 on the Colour Genie";
  // The search covers the whole file, including header, links and line numbers. An edit of
  // genie.bas that puts a line at an address ending in 9E would therefore fail here with SOUND
  // still correct.
  EXPECT_EQ(file.find('\x9E'), std::string::npos) << "never 9E, its ERROR";
}

}  // namespace
}  // namespace lintora
