// A finding of the checkers, and an edit of the source that mends one.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "base/limits.h"
#include "check/kinds.h"

namespace lintora {

/// One finding, at a byte of the source.
struct Finding {
  Kind kind;
  LineCount input_line;  ///< physical line, from 1
  int column;      ///< byte of that line, from 1
  std::string message;
  bool fixable = false;  ///< an edit of the source mends it
  /// Where the finding's word stands in the source (its first byte, and its
  /// bytes), where the check was given the source's bytes; else 0 and 0.
  std::uint64_t offset = 0;
  std::size_t length = 0;
  /// The machine's own error where the finding says it stops with one
  /// ("?SYNTAX ERROR" on the Laser, "?SN Error" on the Colour Genie); else "".
  std::string machine_error = {};
};

/// One change of the source: `erase` bytes at `offset` give way to `insert`.
struct Edit {
  std::uint64_t offset;
  std::size_t erase;
  std::string insert;
};

/// The kinds that are looked for.
using KindSet = std::bitset<kKinds>;

}  // namespace lintora
