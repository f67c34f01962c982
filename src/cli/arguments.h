// Command lines of the companion programs: one scanner with the Unix
// conventions (grouped letters, -xVALUE or -x VALUE, --long names, -- ends
// the options, - is an operand) and one style of message.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/machine.h"

namespace lintora {

/// An option a program takes.
struct OptionSpec {
  char letter;                 ///< the short form, -x; the option's id in FoundOption
  const char* name = nullptr;  ///< the long form without its dashes, or nullptr
  bool takes_value = false;
  bool long_only = false;      ///< no short form: `letter` is only its id
};

/// One option found, in command-line order.
struct FoundOption {
  char letter;
  std::string value;  ///< empty for an option without a value
};

/// The command line taken apart.
struct Arguments {
  std::vector<FoundOption> options;
  std::vector<std::string> operands;
  bool version = false;  ///< --version, which every program takes
};

/// The version of the programs, from the build.
inline constexpr const char* kVersion = LINTORA_VERSION;

/// Writes "program VERSION" and its line feed, as --version does.
void PrintVersion(const char* program, std::FILE* out);

/// Answers -h with `usage` and --version with the version, on `out`; true
/// when it did, and the program is done.
bool AnswerHelpOrVersion(bool help, bool version, const char* usage, const char* program, std::FILE* out);

/// Runs `one` for each of `files` as if the program were run for it alone:
/// a file's failure is told on `err` and the next one is taken. Returns
/// the worst status; a single file's failure ends the run as it would alone.
template <typename RunOne>
int ForEachFile(const std::vector<std::string>& files, std::FILE* err, RunOne one) {
  int worst = 0;
  for (const std::string& file : files) {
    int status;
    try {
      status = one(file);
    } catch (const FatalError& error) {
      if (files.size() == 1) throw;
      std::fputs(error.what(), err);
      status = error.status();
    }
    if (status > worst) worst = status;
  }
  return worst;
}

/// The machine a companion's -t names: 1 the Laser, 2 the Colour Genie; any
/// other value ends the run, with exit status `status`, with "program:
/// machine type must be 1 (Laser) or 2 (Colour Genie)".
Machine MachineOption(const char* program, const std::string& value, int status = 1);

/// The number an option's value gives, from `low` to `high`; any other
/// value ends the run, with exit status `status`, with "program: WHAT must be
/// a number from LOW to HIGH, not 'VALUE'".
int NumberOption(const char* program, const std::string& value, int low, int high, const char* what, int status = 1);

/// Takes the command line apart by `specs`; --version is every program's,
/// and on Windows `/?` is -h and an operand with wildcards the files it
/// names. Ends the run, with exit status
/// `status`, with "program: unknown option '-x' (program -h shows the usage)",
/// "program: option '-x' needs a value" or "program: option '--x' takes no
/// value".
Arguments ScanArguments(const char* program, int argc, const char* const* argv, const std::vector<OptionSpec>& specs,
                        int status = 1);

}  // namespace lintora
