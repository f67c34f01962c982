// Printable text: bytes from a file or a command line made safe to show on a
// terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/byte_words.h"
#include "base/chars.h"

namespace lintora {

/// A byte's two hexadecimal digits, in capitals: "0A".
inline std::string HexDigits(unsigned char byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 0xF]};
}

/// The stand-in that listings show for a byte no text gives as itself: {0A}.
inline std::string StandIn(unsigned char byte) { return "{" + HexDigits(byte) + "}"; }

/// Appends the text to `out` with every control byte (0x00-0x1F, 0x7F)
/// written as \xNN, and with `high_bytes` every byte above 0x7F too (for a
/// name that is no UTF-8 text, shown on a terminal); other bytes unchanged.
inline void AppendPrintable(std::string& out, std::string_view text, bool high_bytes = false) {
  std::size_t i = 0;
  if (!high_bytes) {
    // Most text holds no control byte: it is looked at sixteen bytes at a
    // time where the processor allows, else eight.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
#if defined(__SSE2__)
    const __m128i last_control = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= text.size(); i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i control = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, last_control), v), _mm_cmpeq_epi8(v, del));
      if (_mm_movemask_epi8(control) != 0) break;
    }
#endif
    for (; i + 8 <= text.size(); i += 8) {
      const std::uint64_t word = EightBytes(bytes + i);
      if ((HasByteBelow(word, 0x20) | HasByte(word, 0x7F)) != 0) break;
    }
  }
  std::size_t plain = 0;  // where the run of bytes that stay as they are began
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!IsControl(c) && !(high_bytes && c > 0x7F)) continue;
    out.append(text, plain, i - plain);
    out += "\\x" + HexDigits(c);
    plain = i + 1;
  }
  out.append(text, plain, text.size() - plain);
}

/// The text as AppendPrintable gives it.
inline std::string Printable(std::string_view text, bool high_bytes = false) {
  std::string out;
  out.reserve(text.size());
  AppendPrintable(out, text, high_bytes);
  return out;
}

}  // namespace lintora
