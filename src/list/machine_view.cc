#include "list/machine_view.h"

#include <cstdio>

#include "base/chars.h"
#include "list/text_form.h"
#include "tokenizer/encoder.h"
#include "tokenizer/keywords.h"

namespace lintora {
namespace {

// The six 2x2 block characters of the Laser as Unicode, by their low four bits.
const char* const kQuadrants[16] = {
    " ", "\u2597", "\u2596", "\u2584", "\u259D", "\u2590", "\u259E", "\u259F",
    "\u2598", "\u259A", "\u258C", "\u2599", "\u2580", "\u259C", "\u259B", "\u2588",
};

// The character an inverse code shows, in the order of the video chip.
std::string InverseCharacter(unsigned char code) {
  const unsigned char low = code & 0x3F;
  if (low == 0x1E) return "\u2191";
  if (low == 0x1F) return "\u2190";
  return std::string(1, static_cast<char>(low < 0x20 ? 0x40 + low : low));
}

}  // namespace

std::string ShowBody(const unsigned char* body, std::size_t size, Machine machine, PersonStyle style) {
  std::string out;
  bool in_string = false;
  bool in_comment = false;
  auto word = [&](const std::string& w) {
    if (!out.empty() && (IsUpper(static_cast<unsigned char>(out.back())) ||
                         (out.back() >= '0' && out.back() <= '9'))) {
      out += ' ';
    }
    out += w;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = body[i];
    if (in_comment || (in_string && b != '"')) {
      if (machine != Machine::kGenie && in_string && b >= 0x80 && b <= 0xBF) {
        out += kQuadrants[b & 0x0F];
      } else if (machine != Machine::kGenie && in_string && b >= 0xC0) {
        const std::string c = InverseCharacter(b);
        out += style.reverse_video ? "\x1b[7m" + c + "\x1b[27m" : "{" + c + "}";
      } else if (b >= 0x80 || b < 0x20) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "{%02X}", b);
        out += hex;
      } else {
        out += static_cast<char>(b);
      }
      continue;
    }
    if (b == '"') {
      in_string = !in_string;
      out += '"';
    } else if (b == ':' && i + 2 < size && body[i + 1] == kRemCode && body[i + 2] == kApostropheCode) {
      out += '\'';  // the machines store ' as :REM'
      in_comment = true;
      i += 2;
    } else if (b == ':' && i + 1 < size && body[i + 1] == kElseCode) {
      word("ELSE");
      out += ' ';
      ++i;
    } else if (b == kRemCode) {
      word("REM");
      out += ' ';
      in_comment = true;
    } else if (machine == Machine::kGenie && IsExtendedPair(body, size, i)) {
      word(Spelling(ExtendedSequence(body[i + 1]), machine));
      ++i;
    } else if (b >= kFirstCode && b <= kLastCode) {
      if (b == kExponentCode) {
        out += '^';  // the exponent, as a person writes it today
      } else if (IsSelfCodingOperator(b)) {
        out += Spelling(b, machine);
      } else {
        word(Spelling(b, machine));
        if (b != kTabCode && b != kApostropheCode) out += ' ';
      }
    } else if (b >= 0x80 || b < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "{%02X}", b);
      out += hex;
    } else {
      if (!out.empty() && out.back() == ' ' && (b == ':' || b == ',' || b == ';' || b == ')')) out.pop_back();
      out += static_cast<char>(b);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace lintora
