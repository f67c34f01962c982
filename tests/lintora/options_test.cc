/*
 * Checks the two ways in which settings get filled: from a list of command words by ParseOptions,
 * and from the comment lines at the top of a source text by ApplyHeaderOptions. The command-line
 * tests go through Parse, which hands back settings, fatal message and usage output together, so a
 * case also sees what should have stayed untouched. The message tells three outcomes apart: "(no
 * error)" for an accepted line, a text for a refused one, and an empty message with the usage text
 * for help or a wrong operand count.
 */
#include "lintora/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/support.h"

namespace lintora {
namespace {

using testing::FatalMessage;

// After a refusal the settings hold whatever was stored before it, so they mean something only
// when the message is "(no error)".
struct Parsed {
  Settings settings;
  std::string message;  // the fatal message, "(no error)" when none
  std::string usage;    // what went to the usage stream
};

Parsed Parse(std::vector<const char*> words) {
  // Index 0 is the program name, as in argv: {"-l", "p"} arrives as three words. No null pointer
  // follows the last one, so the count alone marks the end.
  words.insert(words.begin(), "lintora");
  Parsed parsed;
  std::FILE* usage = testing::TempStream();
  parsed.message = FatalMessage(
      [&] { ParseOptions(parsed.settings, static_cast<int>(words.size()), words.data(), usage); });
  // Drained after the call, which is what writes the usage text.
  parsed.usage = testing::Drain(usage);
  return parsed;
}

const std::string kUsage = testing::Usage();

// Each row states the full settings, so an option that disturbs another's field fails too. The
// first row shows the defaults. The name in the file does not follow -o: with {"-o", "-l", "p"}
// the path is "-l" and the name is still "out.vz".
TEST(ParseOptions, AppliesValidCommandLines) {
  const struct {
    const char* name;
    std::vector<const char*> words;
    const char* in;
    const char* out;
    // At most 16 characters: the 19 letters A to S are expected back as A to P.
    const char* vz_name;
    // The tag is compared through MachineOfTag. For -t 4294967297, which is 2^32 + 1, keeping the
    // low 32 bits would give 1, the Laser; the row expects the machine of 2147483647 instead.
    int machine_tag, labels, start, step;
  } kCases[] = {
      {"operand only", {"prog.bas"}, "prog.bas", "out.vz", "out.vz", 1, 0, 10, 2},
      {"empty operand is standard input", {""}, "", "out.vz", "out.vz", 1, 0, 10, 2},
      {"lone dash is a file", {"-"}, "-", "out.vz", "out.vz", 1, 0, 10, 2},
      {"everything", {"-l", "-s", "100", "-i", "5", "-t", "2", "-n", "game", "-o", "g.vz", "p"},
       "p", "g.vz", "game", 2, 1, 100, 5},
      {"grouped -lr", {"-lr", "p"}, "p", "out.vz", "out.vz", 1, 1, 10, 2},
      {"grouped -li takes the next word", {"-li", "4", "p"}, "p", "out.vz", "out.vz", 1, 1, 10, 4},
      {"-il passes over the l", {"-il", "4", "p"}, "p", "out.vz", "out.vz", 1, 0, 10, 4},
      {"argument beginning with a dash", {"-o", "-l", "p"}, "p", "-l", "out.vz", 1, 0, 10, 2},
      {"-a and -r ignored", {"-a", "x", "-r", "p"}, "p", "out.vz", "out.vz", 1, 0, 10, 2},
      {"-n cut to 16", {"-n", "ABCDEFGHIJKLMNOPQRS", "p"}, "p", "out.vz", "ABCDEFGHIJKLMNOP", 1, 0, 10, 2},
      {"last repeat wins", {"-s", "5", "-s", "7", "-t", "3", "-t", "1", "p"}, "p", "out.vz", "out.vz", 1, 0, 7, 2},
      {"range edges low", {"-s", "0", "-i", "1", "p"}, "p", "out.vz", "out.vz", 1, 0, 0, 1},
      {"range edges high", {"-s", "9999", "-i", "9990", "p"}, "p", "out.vz", "out.vz", 1, 0, 9999, 9990},
      {"-s without digits is 0", {"-s", "abc", "p"}, "p", "out.vz", "out.vz", 1, 0, 0, 2},
      {"-t 01 is the Laser", {"-t", "01", "p"}, "p", "out.vz", "out.vz", 1, 0, 10, 2},
      {"-t 0", {"-t", "0", "p"}, "p", "out.vz", "out.vz", 0, 0, 10, 2},
      {"-t without digits", {"-t", "x", "p"}, "p", "out.vz", "out.vz", 0, 0, 10, 2},
      {"-t beyond 32 bits is not 1", {"-t", "4294967297", "p"}, "p", "out.vz", "out.vz", 2147483647, 0, 10, 2},
      {"atoi reading", {"-s", "  +12x", "p"}, "p", "out.vz", "out.vz", 1, 0, 12, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Parsed p = Parse(c.words);
    // An ASSERT, because the settings of a refused line would only add misleading failures below.
    ASSERT_EQ(p.message, "(no error)");
    EXPECT_EQ(p.usage, "");
    EXPECT_EQ(p.settings.input_path, c.in);
    EXPECT_EQ(p.settings.output.path, c.out);
    EXPECT_STREQ(p.settings.output.vz_name.data(), c.vz_name);
    // Index 16 is the place after the longest name, so a cut name must still end there.
    EXPECT_EQ(p.settings.output.vz_name[16], '\0');
    EXPECT_EQ(p.settings.rules.machine, MachineOfTag(c.machine_tag));
    EXPECT_EQ(p.settings.rules.labels, c.labels != 0);
    EXPECT_EQ(p.settings.rules.first_line, c.start);
    EXPECT_EQ(p.settings.rules.step, c.step);
  }
}

// Words are judged from left to right and the first error ends the reading, so -x before -h gives
// the error and no usage. Without their argument -n and -a get the message of an unknown letter,
// while o, i, s and t each have their own.
TEST(ParseOptions, RefusesBadCommandLines) {
  // In {"-i5", "prog.bas"} the 5 is not the argument: the next word is, and "prog.bas" has no
  // digits, reads as 0 and falls below 1.
  const char* const kIncr = "Label line incr. must be in the range 1 to 9990.\n";
  const char* const kStart = "Label start line must be in the range 0 to 9999.\n";
  const struct {
    const char* name;
    std::vector<const char*> words;
    const char* message;
  } kCases[] = {
      {"-o last", {"-o"}, "The `o' option takes a filename argument.\n"},
      {"-i last word", {"-i"}, "The `i' option takes a line increment argument.\n"},
      {"-s last word", {"-l", "-s"}, "The `s' option takes a line number argument.\n"},
      {"-t last word", {"-t"},
       "The `t' option takes the machine type argument (default=1:LASER,2=Colour Genie).\n"},
      {"-n last word", {"-n"}, "Option `n' not recognised.\n"},
      {"-a last word", {"-a"}, "Option `a' not recognised.\n"},
      {"unknown option", {"-x", "p"}, "Option `x' not recognised.\n"},
      {"two hyphens", {"--", "p"}, "Option `-' not recognised.\n"},
      {"colon is no option", {"-:", "p"}, "Option `:' not recognised.\n"},
      {"-i5 takes the input path", {"-i5", "prog.bas"}, kIncr},
      {"-i 0", {"-i", "0", "p"}, kIncr},
      {"-i 9991", {"-i", "9991", "p"}, kIncr},
      {"-i without digits", {"-i", "x", "p"}, kIncr},
      {"-s -1", {"-s", "-1", "p"}, kStart},
      {"-s 10000", {"-s", "10000", "p"}, kStart},
      {"-s beyond 32 bits", {"-s", "99999999999", "p"}, kStart},
      {"-s far below", {"-s", "-99999999999", "p"}, kStart},
      {"invalid before -h", {"-x", "-h", "p"}, "Option `x' not recognised.\n"},
      {"first error wins", {"-s", "-5", "-i", "0", "p"}, kStart},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Parsed p = Parse(c.words);
    EXPECT_EQ(p.message, c.message);
    // Every row here has a message, so the usage stream must stay empty.
    EXPECT_EQ(p.usage, *c.message == '\0' ? kUsage : "");
  }
}

// Exactly one operand is accepted. In {"p", "-l"} the -l comes after an operand and counts as a
// second one, a lone "-" is an operand too, and in {"-o", "x"} the x is used up as the filename,
// which leaves none.
TEST(ParseOptions, ShowsTheUsageForHelpAndWrongOperandCounts) {
  const std::vector<std::vector<const char*>> kCases = {
      {}, {"a", "b"}, {"p", "-l"}, {"-h"}, {"-l", "-h", "p"}, {"-", "p"}, {"-o", "x"},
  };
  for (const auto& words : kCases) {
    SCOPED_TRACE(words.empty() ? std::string("no words") : std::string(words[0]) + " ... (" + std::to_string(words.size()) + ")");
    Parsed p = Parse(words);
    // Empty is not "(no error)": the call did end the fatal way, with nothing to say.
    EXPECT_EQ(p.message, "");
    EXPECT_EQ(p.usage, kUsage);
  }
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// The header is the run of comment and blank lines before the first program line, and lintora must
// be the first word after the #. Only the first such line counts: with -t 2 on one and -l on the
// next, labels stay off.
TEST(HeaderOptions, AreTheFirstLintoraLineOfTheHeaderReadAsTheCommandLine) {
  const struct {
    const char* name;
    const char* text;
    // The returned line keeps its # and blanks but loses the line end and a byte-order mark; it is
    // empty when no line qualifies.
    const char* line;
    Machine machine;
    bool labels;
    const char* vz_name;
  } kCases[] = {
      {"none", "10 PRINT\n", "", Machine::kLaser, false, "out.vz"},
      {"options alone", "# lintora -t 2 -l\n@a: GOTO @a\n", "# lintora -t 2 -l", Machine::kGenie, true, "out.vz"},
      {"a whole command line", "# A game.\n#   lintora -l -n GUESS -o guess.vz examples/guess.bas\n",
       "#   lintora -l -n GUESS -o guess.vz examples/guess.bas", Machine::kLaser, true, "GUESS"},
      {"the first such line", "# lintora -t 2\n# lintora -l\n", "# lintora -t 2", Machine::kGenie, false, "out.vz"},
      {"a name in quotes, CR LF lines, a byte-order mark", "\xEF\xBB\xBF# lintora -n \"MY GAME\"\r\n10 END\r\n",
       "# lintora -n \"MY GAME\"", Machine::kLaser, false, "MY GAME"},
      {"blank lines in the header", "\n# about it\n\n#lintora -t 2\n", "#lintora -t 2", Machine::kGenie, false,
       "out.vz"},
      {"not in the program", "10 END\n# lintora -t 2\n", "", Machine::kLaser, false, "out.vz"},
      {"lintora named after other words is no command line",
       "# Written for lintora -l users\n# Colour Genie: lintora -t 2\n", "", Machine::kLaser, false, "out.vz"},
      {"no lintora word", "# lintoraX -t 2\n# converted by xlintora -t 2\n", "", Machine::kLaser, false, "out.vz"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    EXPECT_EQ(ApplyHeaderOptions(settings, c.text, stdout), c.line);
    EXPECT_EQ(settings.rules.machine, c.machine);
    EXPECT_EQ(settings.rules.labels, c.labels);
    EXPECT_STREQ(settings.output.vz_name.data(), c.vz_name);
  }
  Settings settings;
  EXPECT_EQ(FatalMessage([&] { ApplyHeaderOptions(settings, "# lintora -x\n", stdout); }),
            "Option `x' not recognised.\n");
}

}  // namespace
}  // namespace lintora
