#include "cli/arguments.h"

#include "base/escape.h"
#include "base/fatal.h"
#include "base/platform.h"

namespace lintora {
namespace {

[[noreturn]] void RefuseOption(const char* program, const std::string& option, const char* reason, int status) {
  std::string message = std::string(program) + ": ";
  if (reason == nullptr) {
    message += "unknown option '" + Printable(option) + "' (" + program + " -h shows the usage)\n";
  } else {
    message += "option '" + Printable(option) + "' " + reason + "\n";
  }
  throw FatalError(message, status);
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
  int i = 1;
  // The value of an option that takes one: the rest of its word, else the next word.
  auto value_of = [&](const std::string& rest, const std::string& option) {
    if (!rest.empty()) return rest;
    if (i + 1 >= argc) RefuseOption(program, option, "needs a value", status);
    return std::string(argv[++i]);
  };
  for (; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    if (word == "--version") {
      args.version = true;
      continue;
    }
#if defined(_WIN32)
    if (word == "/?") {  // what a Windows user types for help
      if (ByLetter(specs, 'h') != nullptr) args.options.push_back({'h', ""});
      continue;
    }
#endif
    if (word.size() < 2 || word[0] != '-') {
      args.operands.push_back(word);
    } else if (word[1] == '-') {
      const std::size_t equals = word.find('=');
      const std::string option = word.substr(0, equals);
      const OptionSpec* spec = ByName(specs, option.substr(2));
      if (spec == nullptr) RefuseOption(program, option, nullptr, status);
      if (!spec->takes_value && equals != std::string::npos) RefuseOption(program, option, "takes no value", status);
      std::string value;
      if (spec->takes_value) {
        value = equals != std::string::npos ? word.substr(equals + 1) : value_of("", option);
      }
      args.options.push_back({spec->letter, value});
    } else {
      for (std::size_t k = 1; k < word.size(); ++k) {
        const std::string option = std::string("-") + word[k];
        const OptionSpec* spec = ByLetter(specs, word[k]);
        if (spec == nullptr) RefuseOption(program, option, nullptr, status);
        if (spec->takes_value) {
          args.options.push_back({spec->letter, value_of(word.substr(k + 1), option)});
          break;
        }
        args.options.push_back({spec->letter, ""});
      }
    }
  }
  for (; i < argc; ++i) args.operands.push_back(argv[i]);
  // On Windows the program expands the wildcards the shell leaves it.
  std::vector<std::string> files;
  for (const std::string& operand : args.operands) {
    for (std::string& file : platform::FilesNamedBy(operand)) files.push_back(std::move(file));
  }
  args.operands = std::move(files);
  return args;
}

}  // namespace lintora
