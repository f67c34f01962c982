// VZ reader: takes a .vz file apart into its header and the line records of
// its BASIC program, never reading outside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/machine.h"
#include "files/vz_layout.h"

namespace lintora {

/// The header of a .vz file.
struct VzHeader {
  unsigned char magic[4];
  std::string name;       ///< the name field up to its first 0x00 (at most 17 characters)
  unsigned char type;     ///< 0xF0 BASIC, 0xF1 machine code
  int load_address;
  Machine machine;        ///< from the load address
};

/// One line record found on the chain.
struct VzLine {
  std::size_t offset;     ///< file offset of the record
  int link;               ///< target-machine address of the next record
  int number;             ///< BASIC line number
  std::size_t body;       ///< file offset of the body
  std::size_t body_size;  ///< bytes of the body, terminator not counted
};

/// The program found in a .vz file.
struct VzProgram {
  VzHeader header;
  std::vector<VzLine> lines;  ///< the records that were fine, in chain order
  std::size_t end_offset = 0; ///< file offset just past the end link (when complete)
  std::string error;          ///< why the chain stops early; empty when it ended properly
  /// What `error` is about, for a caller that words it itself: its id, the
  /// offset of the record (size) and its line number (limit; -1 for none).
  Problem problem;
};

/// Reads the header; false when the file is shorter than a header.
bool ReadVzHeader(const std::vector<unsigned char>& file, VzHeader& header);

/// Walks the line chain of a BASIC file from its load address. A link that
/// does not point forward inside the file, a record without its 0x00 or a file
/// that ends before the end link stops the walk with `error` naming the
/// offset and the line number.
VzProgram ReadVzProgram(const std::vector<unsigned char>& file);

}  // namespace lintora
