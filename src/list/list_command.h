// lintora-list: prints the BASIC program of a .vz file as source text.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace lintora {

inline constexpr std::size_t kMaxVzFileSize = 1 << 24;  ///< larger inputs are no .vz file

/// Reads a whole file ("" or "-" for standard input); ends the run with a
/// message when it cannot be read or is larger than 16 MiB.
std::vector<unsigned char> ReadWholeFile(const std::string& path);

/// The whole listing for a command line: the program on `out`, warnings and
/// the summary's errors on `err`. Returns the exit status; a fatal error
/// leaves as a FatalError.
int RunLintoraList(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace lintora
