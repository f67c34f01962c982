// lintora-check: says, before a program reaches the machine, every line that
// will not behave as typed in, and fixes what lintora's source syntax can.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace lintora {

/// The whole check for a command line: the fixed source (with --fix) on `out`,
/// findings and the summary on `err`. Returns 0 when nothing was found (or
/// everything found was fixed), 1 for findings; a bad input or command line
/// ends the run with a FatalError of status 2.
int RunLintoraCheck(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

/// Checks the source `text`, named `shown` in findings, with the options of
/// the command line (without a file), as RunLintoraCheck does; --fix writes
/// the fixed text to `out`.
int CheckText(const std::string& text, const std::string& shown, const std::vector<std::string>& options,
              std::FILE* out, std::FILE* err);

}  // namespace lintora
