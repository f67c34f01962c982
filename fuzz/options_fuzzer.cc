// Fuzz target: the command lines. The bytes, split at NUL bytes, are the
// argument words after the program name, for lintora and for the companion
// programs' scanner.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "cli/arguments.h"
#include "lintora/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  std::vector<std::string> words{"lintora"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (size > 0) words.push_back(word);
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);

  lintora::Settings settings;
  try {
    lintora::ParseOptions(settings, static_cast<int>(words.size()), argv.data(), sink);
    if (settings.rules.step < 1 || settings.rules.step > 9990) std::abort();
    if (settings.rules.first_line < 0 || settings.rules.first_line > 9999) std::abort();
    if (settings.output.vz_name[16] != '\0') std::abort();
  } catch (const lintora::FatalError&) {
  }
  try {
    const lintora::Arguments args = lintora::ScanArguments(
        "lintora-tape", static_cast<int>(words.size()), argv.data(),
        {{'f', nullptr, true}, {'o', "output", true}, {'v'}, {'h', "help"}, {'F', "fix", false, true}});
    if (args.operands.size() >= words.size()) std::abort();  // every operand is a word after the name
    for (const auto& option : args.options) {
      const bool takes_value = option.letter == 'f' || option.letter == 'o';
      if (!takes_value && !option.value.empty()) std::abort();  // only options with values carry one
    }
  } catch (const lintora::FatalError& error) {
    if (error.what()[0] == '\0') std::abort();
  }
  return 0;
}
