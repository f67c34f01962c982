// lintora-list: prints the BASIC program of a .vz file as source text.
#pragma once

#include <cstdio>

namespace lintora {

/// The whole listing for a command line: the program on `out`, warnings and
/// the summary's errors on `err`. Returns the exit status; a fatal error
/// leaves as a FatalError.
int RunLintoraList(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace lintora
