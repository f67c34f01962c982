// Whole files: reads a file the companion programs take in one piece.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lintora {

inline constexpr std::size_t kMaxVzFileSize = 1 << 24;  ///< larger inputs are no .vz file

/// Reads a whole file ("" or "-" for standard input); ends the run with a
/// message that begins with `program` when it cannot be read or is larger
/// than 16 MiB.
std::vector<unsigned char> ReadWholeFile(const std::string& path, const char* program);

}  // namespace lintora
