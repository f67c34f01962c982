// Byte words: tests of eight bytes at once, and searches sixteen at a time
// where the processor allows, for the scans that pass over long runs of bytes
// with nothing in them to look at.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
/// Which of the sixteen bytes at `p` are `a`, `b` or `c`, or (with `high`)
/// above 0x7F: one bit each, the first byte's lowest.
inline unsigned SixteenBytesOf(const unsigned char* p, unsigned char a, unsigned char b, unsigned char c, bool high) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i equal = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(a))),
                                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(b)))),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c))));
  return static_cast<unsigned>(_mm_movemask_epi8(equal) | (high ? _mm_movemask_epi8(bytes) : 0));
}
#endif

/// The first position from `i` below `end` at which `text` holds `a` or `b`
/// (or, with `high`, a byte above 0x7F), or at which `also`, when given,
/// holds `also_byte`; `end` when there is none. Sixteen bytes are looked at a
/// time where the processor allows.
inline int NextByteOf(const unsigned char* text, int i, int end, unsigned char a, unsigned char b, bool high = false,
                      const unsigned char* also = nullptr, unsigned char also_byte = 0) {
#if defined(__SSE2__)
  for (; i + 16 <= end; i += 16) {
    unsigned found = SixteenBytesOf(text + i, a, b, b, high);
    if (also != nullptr) found |= SixteenBytesOf(also + i, also_byte, also_byte, also_byte, false);
    if (found != 0) return i + std::countr_zero(found);
  }
#endif
  for (; i < end; ++i) {
    const unsigned char c = text[i];
    if (c == a || c == b || (high && c > 0x7F) || (also != nullptr && also[i] == also_byte)) return i;
  }
  return end;
}

static_assert(HasByte(0x4142434445464748ULL, 0x43) != 0 && HasByte(0x4142434445464748ULL, 0x49) == 0);
static_assert(HasByteBelow(0x2020202020201F20ULL, 0x20) != 0 && HasByteBelow(0x2020202020202020ULL, 0x20) == 0);

}  // namespace lintora
