// Word starts: finds where the runs of lower-case letters of marking's
// lower-case copy begin, sixteen bytes at a time where the processor allows.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>

namespace lintora {

/// Calls `record(i)`, in increasing order, for every position i of
/// copy[0, length) that holds a lower-case letter after a byte that is none
/// (or at the start): sixteen bytes at a time with SSE2, the rest one at a time.
template <typename Record>
void ForEachWordStart(const unsigned char* copy, int length, Record&& record) {
  int i = 0;
  bool after_letter = false;
#if defined(__SSE2__)
  // A mask of the letters, and of the letters that follow no letter.
  const __m128i a = _mm_set1_epi8('a');
  const __m128i z = _mm_set1_epi8(25);
  for (; i + 16 <= length; i += 16) {
    const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + i)), a);
    const auto letters = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, z), d)));
    for (unsigned starts = letters & ~((letters << 1) | (after_letter ? 1u : 0u)) & 0xFFFF; starts != 0;
         starts &= starts - 1) {
      record(i + std::countr_zero(starts));
    }
    after_letter = (letters >> 15) & 1;
  }
#endif
  for (; i < length; ++i) {
    const bool is_letter = static_cast<unsigned char>(copy[i] - 'a') < 26;
    if (is_letter && !after_letter) record(i);
    after_letter = is_letter;
  }
}

}  // namespace lintora
