// Printable text: bytes from a file or a command line made safe to show on a
// terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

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
    // Most text holds no control byte: eight bytes are looked at a time.
    for (; i + 8 <= text.size(); i += 8) {
      const std::uint64_t word = EightBytes(reinterpret_cast<const unsigned char*>(text.data()) + i);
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
