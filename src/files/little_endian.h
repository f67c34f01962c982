// Little-endian numbers, as the machines keep their addresses and WAV files
// their sizes: the low byte first.
#pragma once

#include <cstdint>
#include <vector>

namespace lintora {

/// Puts the 16-bit `value` at `at`.
inline void PutWord(unsigned char* at, int value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

/// The 16-bit value at `at`.
inline int WordAt(const unsigned char* at) { return at[0] | at[1] << 8; }

/// Appends the 16-bit `value`.
inline void AppendWord(std::vector<unsigned char>& out, int value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

/// Appends the 32-bit `value`.
inline void AppendLong(std::vector<unsigned char>& out, std::uint32_t value) {
  AppendWord(out, static_cast<int>(value & 0xFFFF));
  AppendWord(out, static_cast<int>(value >> 16));
}

}  // namespace lintora
