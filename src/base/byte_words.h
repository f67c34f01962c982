// Byte words: tests of eight bytes at once, for the scans that pass over long
// runs of bytes with nothing in them to look at.
#pragma once

#include <cstdint>
#include <cstring>

namespace lintora {

inline constexpr std::uint64_t kByteOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kByteHighs = 0x8080808080808080ULL;

/// The eight bytes at `p` as one word.
inline std::uint64_t EightBytes(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

/// Nonzero when some byte of `word` is 0x00.
constexpr std::uint64_t HasZeroByte(std::uint64_t word) { return (word - kByteOnes) & ~word & kByteHighs; }

/// Nonzero when some byte of `word` is `c`.
constexpr std::uint64_t HasByte(std::uint64_t word, unsigned char c) { return HasZeroByte(word ^ (c * kByteOnes)); }

/// Nonzero when some byte of `word` is below `c` (`c` at most 0x80).
constexpr std::uint64_t HasByteBelow(std::uint64_t word, unsigned char c) {
  return (word - c * kByteOnes) & ~word & kByteHighs;
}

/// Nonzero when some byte of `word` is above 0x7F.
constexpr std::uint64_t HasHighByte(std::uint64_t word) { return word & kByteHighs; }

/// The first position from `i` on that may be of interest: eight positions
/// are passed over at a time while `plain(i)` says none of i to i + 7 is,
/// and never past `end`.
template <typename Plain>
int SkipPlainBytes(int i, int end, Plain&& plain) {
  while (i + 8 <= end && plain(i)) i += 8;
  return i;
}

static_assert(HasByte(0x4142434445464748ULL, 0x43) != 0 && HasByte(0x4142434445464748ULL, 0x49) == 0);
static_assert(HasByteBelow(0x2020202020201F20ULL, 0x20) != 0 && HasByteBelow(0x2020202020202020ULL, 0x20) == 0);

}  // namespace lintora
