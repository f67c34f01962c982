// Command-line options: the converter's own option scanner, the option
// handler that fills the Settings, and the usage text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/limits.h"
#include "cli/option_words.h"
#include "lintora/settings.h"

namespace lintora {

/// The option scanner's state, kept between calls.
struct OptionScanner {
  explicit OptionScanner(int argc, const char* const* argv) : words(argc, argv) {}
  OptionWords words;               ///< where the scan stands
  int looked_at = 0;               ///< the character looked at last
  const char* argument = nullptr;  ///< the argument of the last option that takes one
};

inline constexpr const char* kOptionString = "a:hi:ln:o:rs:t:";
inline constexpr const char* kAsTypedOption = "--as-typed";  ///< store each line as the machine stores it typed in

/// Scans one option: its letter, -1 when the options have ended, '?' for a
/// character that is no option letter, ':' for an argument missing at the end.
int NextOption(OptionScanner& scanner, const char* letters);

/// The integer value of a word as atoi reads it, saturated at the 32-bit limits.
int IntegerValue(const char* word);

/// Writes the usage text to `out`.
void ShowUsage(std::FILE* out);

/// Applies the options of a command line to `settings`, up to its first
/// operand, where `scanner` then stands; the usage text goes to `usage_out`.
/// Ends the run on help or a bad option.
void ApplyOptions(Settings& settings, OptionScanner& scanner, std::FILE* usage_out);

/// Applies the whole command line to `settings`; the usage text goes to
/// `usage_out`. Ends the run on help, a bad option or a wrong operand count.
void ParseOptions(Settings& settings, int argc, const char* const* argv, std::FILE* usage_out);

/// A source's own `# lintora ...` line: where it stands and its words.
struct HeaderCommand {
  LineCount line = 0;              ///< its physical line, from 1; 0 when the source has none
  std::string text;                ///< the line as written, without its line end
  std::vector<std::string> words;  ///< "lintora" and the words after it, a word in double quotes as one
};

/// Finds a source's own command line: the first comment line of its header
/// (the '#' lines before the program, blank lines among them, after a
/// byte-order mark) whose first word is lintora. A comment that merely
/// names lintora ("# Written for lintora users") is no command line.
HeaderCommand FindHeaderCommand(const std::string& text);

/// Applies the options of a source's own `# lintora ...` line (as
/// FindHeaderCommand finds it) to `settings`, read as lintora reads its
/// command line, up to the first operand. Returns that line, "" when there
/// is none. Ends the run on a bad option.
std::string ApplyHeaderOptions(Settings& settings, const std::string& text, std::FILE* usage_out);

}  // namespace lintora
