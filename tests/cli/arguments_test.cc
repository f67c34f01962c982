// The companions' command-line scanner: grouped letters, values in the same
// word or the next, long names with = or a word of their own, -- and -, and
// one message for each way a command line is wrong.
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace lintora {
namespace {

const std::vector<OptionSpec> kSpecs = {
    {'v'}, {'u'}, {'o', "output", true}, {'t', nullptr, true}, {'F', "fix", false, true}, {'h', "help"}};

// The scan as one line: each option as -x=value, then the operands.
std::string Scanned(std::vector<std::string> words) {
  words.insert(words.begin(), "prog");
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  const Arguments args = ScanArguments("prog", static_cast<int>(argv.size()), argv.data(), kSpecs);
  std::string line;
  for (const FoundOption& o : args.options) line += std::string("-") + o.letter + "=" + o.value + " ";
  if (args.version) line += "version ";
  for (const std::string& operand : args.operands) line += "[" + operand + "] ";
  return line;
}

TEST(ScanArguments, ReadsTheUnixForms) {
  const struct {
    const char* name;
    std::vector<std::string> words;
    const char* scanned;
  } kCases[] = {
      {"letters apart", {"-v", "-u", "a.vz"}, "-v= -u= [a.vz] "},
      {"letters grouped", {"-vu", "a.vz"}, "-v= -u= [a.vz] "},
      {"a value in the word", {"-ofile", "a"}, "-o=file [a] "},
      {"a value after a group", {"-vofile"}, "-v= -o=file "},
      {"a value in the next word", {"-o", "file", "a"}, "-o=file [a] "},
      {"an empty value", {"-o", "", "a"}, "-o= [a] "},
      {"a long name with =", {"--output=x", "a"}, "-o=x [a] "},
      {"a long name, its value next", {"--output", "x"}, "-o=x "},
      {"a long-only option", {"--fix"}, "-F= "},
      {"-- ends the options", {"--", "-v", "--fix"}, "[-v] [--fix] "},
      {"- is an operand", {"-", "-v"}, "-v= [-] "},
      {"options after operands", {"a", "-v", "b"}, "-v= [a] [b] "},
      {"--version", {"--version"}, "version "},
      {"a value that looks like an option", {"-o", "-v"}, "-o=-v "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Scanned(c.words), c.scanned);
  }
}

// Each refusal with its message, its status, and as data its id and option.
TEST(ScanArguments, RefusesWithOneMessageAndTheStatusAsked) {
  const struct {
    const char* name;
    std::vector<std::string> words;
    const char* message;
    const char* id;    // what the page words the refusal by
    const char* option;  // as the message shows it
  } kCases[] = {
      {"an unknown letter", {"-x"}, "prog: unknown option '-x' (prog -h shows the usage)\n", "unknown-option", "-x"},
      {"an unknown letter in a group", {"-vx"}, "prog: unknown option '-x' (prog -h shows the usage)\n", "unknown-option",
       "-x"},
      {"the short form of a long-only option", {"-F"}, "prog: unknown option '-F' (prog -h shows the usage)\n",
       "unknown-option", "-F"},
      {"an unknown name", {"--nope"}, "prog: unknown option '--nope' (prog -h shows the usage)\n", "unknown-option",
       "--nope"},
      {"a value missing", {"-o"}, "prog: option '-o' needs a value\n", "option-needs-value", "-o"},
      {"a long value missing", {"--output"}, "prog: option '--output' needs a value\n", "option-needs-value", "--output"},
      {"a value given to none", {"--fix=1"}, "prog: option '--fix' takes no value\n", "option-takes-no-value", "--fix"},
      {"a control byte shown escaped", {"-\x1b"}, "prog: unknown option '-\\x1B' (prog -h shows the usage)\n",
       "unknown-option", "-\\x1B"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "prog");
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    try {
      ScanArguments("prog", static_cast<int>(argv.size()), argv.data(), kSpecs, 7);
      ADD_FAILURE() << "not refused";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.what(), std::string(c.message));
      EXPECT_EQ(error.status(), 7);
      EXPECT_EQ(error.problem().id, c.id);
      EXPECT_EQ(error.problem().name, c.option);
    }
  }
}

TEST(MachineOption, TakesOneAndTwoOnly) {
  EXPECT_EQ(MachineOption("prog", "1"), Machine::kLaser);
  EXPECT_EQ(MachineOption("prog", "2"), Machine::kGenie);
  for (const char* value : {"0", "3", "01", " 1", "1 ", "", "laser", "-1"}) {
    SCOPED_TRACE(value);
    try {
      MachineOption("prog", value, 2);
      ADD_FAILURE() << "taken";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.what(), std::string("prog: machine type must be 1 (Laser) or 2 (Colour Genie)\n"));
      EXPECT_EQ(error.status(), 2);
    }
  }
}

}  // namespace
}  // namespace lintora
