// lintora-check: says, before a program reaches the machine, every line that
// will not behave as typed in, and fixes what lintora's source syntax can.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "check/checker.h"
#include "convert/conversion.h"
#include "files/file_store.h"

namespace lintora {

/// The whole check for a command line: the fixed source (with --fix) on `out`,
/// findings and the summary on `err`. Returns 0 when nothing was found (or
/// everything found was fixed), 1 for findings; a bad input or command line
/// ends the run with a FatalError of status 2.
int RunLintoraCheck(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

/// What a check gives as data besides its report: every finding it tells,
/// each fixable only when its fix is made (not when the fixes are dropped),
/// and the edits of the source that make the fixes, in the order of the
/// source.
struct CheckResult {
  std::vector<Finding> findings;
  std::vector<Edit> edits;
  bool fixes_dropped = false;  ///< together the fixes would make the program too big
  /// Each line that stores a BASIC line: its physical line and its number.
  std::vector<std::pair<long long, int>> numbers;
  /// lintora's refusal of the program: its message (without the file and
  /// place) and what it is about, its line and column among it; the findings
  /// are then those of the lines before it.
  bool refused = false;
  std::string refusal;
  Problem refusal_problem;
};

/// What a check is asked, as lintora's options and -W give it.
struct CheckSettings {
  ConversionRules rules;
  KindSet kinds = KindSet().set();
};

/// Checks the program `text` as `settings` say, in memory: the result as
/// data, with each finding's word placed in `text` (offset and length) and
/// lintora's refusal, if it refuses the program, in `refusal`. Nothing is
/// written anywhere.
CheckResult CheckProgram(const std::string& text, const CheckSettings& settings);

/// The same on `files`: the source read from them, the fixed source (with
/// --fix and -o) written to them; with `result`, the last
/// file's findings and edits kept there too.
int RunLintoraCheck(int argc, const char* const* argv, std::FILE* out, std::FILE* err, FileStore& files,
                    CheckResult* result = nullptr);

}  // namespace lintora
