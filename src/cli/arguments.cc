#include "cli/arguments.h"

#include <cerrno>
#include <cstdlib>

#include "base/escape.h"
#include "base/fatal.h"
#include "base/platform.h"
#include "cli/option_words.h"

namespace lintora {
namespace {

// Why an option is refused, with the id a caller that words it itself (the page) knows it by.
struct OptionRefusal {
  const char* id;
  const char* reason;  ///< nullptr: the option is unknown
};
constexpr OptionRefusal kUnknownOption = {"unknown-option", nullptr};
constexpr OptionRefusal kNeedsValue = {"option-needs-value", "needs a value"};
constexpr OptionRefusal kTakesNoValue = {"option-takes-no-value", "takes no value"};

[[noreturn]] void RefuseOption(const char* program, const std::string& option, const OptionRefusal& refusal, int status) {
  std::string message = std::string(program) + ": ";
  if (refusal.reason == nullptr) {
    message += "unknown option '" + Printable(option) + "' (" + program + " -h shows the usage)\n";
  } else {
    message += "option '" + Printable(option) + "' " + refusal.reason + "\n";
  }
  throw FatalError(message, status, Problem(refusal.id, 0, Printable(option)));
}

const OptionSpec* ByLetter(const std::vector<OptionSpec>& specs, char letter) {
  for (const OptionSpec& s : specs) {
    if (!s.long_only && s.letter == letter) return &s;
  }
  return nullptr;
}

const OptionSpec* ByName(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& s : specs) {
    if (s.name != nullptr && name == s.name) return &s;
  }
  return nullptr;
}

}  // namespace

Machine MachineOption(const char* program, const std::string& value, int status) {
  if (value != "1" && value != "2") {
    throw FatalError(std::string(program) + ": machine type must be 1 (Laser) or 2 (Colour Genie)\n", status,
                     Problem("machine-type"));
  }
  return value == "1" ? Machine::kLaser : Machine::kGenie;
}

int NumberOption(const char* program, const std::string& value, int low, int high, const char* what, int status) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || errno != 0 || number < low || number > high) {
    throw FatalError(std::string(program) + ": " + what + " must be a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + Printable(value) + "'\n",
                     status);
  }
  return static_cast<int>(number);
}

void PrintVersion(const char* program, std::FILE* out) { std::fprintf(out, "%s %s\n", program, kVersion); }

bool AnswerHelpOrVersion(bool help, bool version, const char* usage, const char* program, std::FILE* out) {
  if (help) {
    std::fputs(usage, out);
  } else if (version) {
    PrintVersion(program, out);
  }
  return help || version;
}

Arguments ScanArguments(const char* program, int argc, const char* const* argv, const std::vector<OptionSpec>& specs,
                        int status) {
  Arguments args;
  OptionWords words(argc, argv);
  // The value of the option in hand: the rest of its word, else the next word.
  auto value_of = [&](const std::string& option) {
    const std::string rest = words.Rest();
    if (!rest.empty()) {
      words.PassWord();
      return rest;
    }
    if (words.AtLastWord()) RefuseOption(program, option, kNeedsValue, status);
    return std::string(words.TakeNextWord());
  };
  while (!words.Done()) {
    const std::string word = words.Word();
    if (word == "--") {
      words.PassWord();
      break;
    }
    if (word == "--version") {
      args.version = true;
      words.PassWord();
      continue;
    }
#if defined(_WIN32)
    if (word == "/?") {  // what a Windows user types for help
      if (ByLetter(specs, 'h') != nullptr) args.options.push_back({'h', ""});
      words.PassWord();
      continue;
    }
#endif
    if (word.size() < 2 || word[0] != '-') {
      args.operands.push_back(word);
      words.PassWord();
    } else if (word[1] == '-') {
      const std::size_t equals = word.find('=');
      const std::string option = word.substr(0, equals);
      const OptionSpec* spec = ByName(specs, option.substr(2));
      if (spec == nullptr) RefuseOption(program, option, kUnknownOption, status);
      if (!spec->takes_value && equals != std::string::npos) RefuseOption(program, option, kTakesNoValue, status);
      std::string value;
      if (spec->takes_value && equals != std::string::npos) {
        value = word.substr(equals + 1);
        words.PassWord();
      } else if (spec->takes_value) {
        if (words.AtLastWord()) RefuseOption(program, option, kNeedsValue, status);
        value = words.TakeNextWord();
      } else {
        words.PassWord();
      }
      args.options.push_back({spec->letter, value});
    } else {
      // Letters grouped in one word, up to one that takes a value.
      const int at = words.WordIndex();
      while (!words.Done() && words.WordIndex() == at) {
        const std::string option = std::string("-") + static_cast<char>(words.Letter());
        const OptionSpec* spec = ByLetter(specs, static_cast<char>(words.Letter()));
        if (spec == nullptr) RefuseOption(program, option, kUnknownOption, status);
        if (spec->takes_value) {
          args.options.push_back({spec->letter, value_of(option)});
          break;
        }
        args.options.push_back({spec->letter, ""});
        words.PassLetter();
      }
    }
  }
  for (; !words.Done(); words.PassWord()) args.operands.push_back(words.Word());
  // On Windows the program expands the wildcards the shell leaves it.
  std::vector<std::string> files;
  for (const std::string& operand : args.operands) {
    for (std::string& file : platform::FilesNamedBy(operand)) files.push_back(std::move(file));
  }
  args.operands = std::move(files);
  return args;
}

}  // namespace lintora
