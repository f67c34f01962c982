// Printable text: bytes from a file or a command line made safe to show on a
// terminal.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/chars.h"

namespace lintora {

/// The text with every control byte (0x00-0x1F, 0x7F) written as \xNN, and
/// with `high_bytes` every byte above 0x7F too (for a name that is no UTF-8
/// text, shown on a terminal); other bytes unchanged.
inline std::string Printable(std::string_view text, bool high_bytes = false) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c) || (high_bytes && c > 0x7F)) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace lintora
