// Whole files: reads a file the companion programs take in one piece.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lintora {

inline constexpr std::size_t kMaxVzFileSize = 1 << 24;  ///< larger inputs are no .vz file

/// Files a program is given in memory, by path, in place of the file system
/// (the page's): an input is read from here and an output written here.
using MemoryFiles = std::map<std::string, std::string>;

/// Reads `fd` to its end, a block at a time, handing each block to `take`
/// until it returns false; 0 at the end (or when `take` stops), else the
/// read's errno.
int ReadEachBlock(int fd, const std::function<bool(const unsigned char* block, std::size_t size)>& take);

/// Reads a whole file of the file system ("" or "-" for standard input);
/// ends the run with a message that begins with `program` when it cannot be
/// read or is larger than 16 MiB.
std::vector<unsigned char> ReadWholeFile(const std::string& path, const char* program);

}  // namespace lintora
