// Program image and VZ file: the chain of line records the machine keeps in
// memory, and the .vz file around it.
#pragma once

#include <array>
#include <cstdio>
#include <vector>

#include "base/limits.h"
#include "base/machine.h"
#include "files/vz_layout.h"

namespace lintora {


/// The line records converted so far.
struct ProgramImage {
  std::array<unsigned char, kFileBufSize> bytes;  ///< used only up to `length`
  int length = 0;           ///< bytes of `bytes` in use
  int load_address = kLaserLoadAddress;
  int running_address = kLaserLoadAddress;  ///< where the next record starts
};

/// Empties the image and starts it at the given load address.
void StartImage(ProgramImage& image, int load_address);

/// Appends one line record: link, line number and the `size` bytes of body
/// and terminator. Ends the run when the image would reach 32768 bytes.
void AppendLineRecord(ProgramImage& image, int line_number, const unsigned char* body, int size);

/// The 24-byte VZ header for this name and load address.
std::array<unsigned char, kVzHeaderSize> MakeVzHeader(const char* vz_name, int load_address);

/// Writes the header, the image and the end marker; false when a write failed.
bool WriteVzFile(std::FILE* out, const ProgramImage& image, const char* vz_name);

/// The bytes WriteVzFile writes, in memory.
std::vector<unsigned char> VzFileBytes(const ProgramImage& image, const char* vz_name);

}  // namespace lintora
