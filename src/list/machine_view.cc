#include "list/machine_view.h"

#include <cstdio>

#include "base/chars.h"
#include "base/escape.h"
#include "list/text_form.h"
#include "tokenizer/encoder.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"

namespace lintora {
namespace {

// The 2x2 block characters as Unicode, by the quarters they ink: bit 3
// top-left, bit 2 top-right, bit 1 bottom-left, bit 0 bottom-right.
const char* const kQuadrants[16] = {
    " ", "\u2597", "\u2596", "\u2584", "\u259D", "\u2590", "\u259E", "\u259F",
    "\u2598", "\u259A", "\u258C", "\u2599", "\u2580", "\u259C", "\u259B", "\u2588",
};

// A Laser block cell: its set bits are the quarters lit in the colour of the
// green screen, the others are black, as text is dark on it. The dark
// quarters are the ink, and the ones the source escape names.
const char* BlockCell(unsigned char code) { return kQuadrants[~code & 0x0F]; }

bool IsLaserBlockCell(unsigned char b) { return b >= kFirstBlockGraphic && b < kInverseBits; }

// The character an inverse code shows, in the order of the video chip.
std::string InverseCharacter(unsigned char code) {
  const auto low = static_cast<unsigned char>(code & ~kInverseBits);
  if (low == 0x1E) return "\u2191";
  if (low == 0x1F) return "\u2190";
  return std::string(1, static_cast<char>(low < ' ' ? (low | '@') : low));
}

std::string HexCell(unsigned char b) { return StandIn(b); }

}  // namespace

MachineLine ShowBody(const unsigned char* body, std::size_t size, Machine machine, PersonStyle style) {
  const bool laser = machine != Machine::kGenie;
  MachineLine line;
  std::string& out = line.text;
  bool in_string = false;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = body[i];
    if (b == '"') {
      in_string = !in_string;
      out += '"';
    } else if (in_string) {
      // LIST prints the bytes of a string as the screen shows them.
      if (style.codes && b >= kFirstCode) {
        out += HexCell(b);
      } else if (laser && IsLaserBlockCell(b)) {
        out += BlockCell(b);
      } else if (laser && b >= kInverseBits) {
        const std::string c = InverseCharacter(b);
        out += style.reverse_video ? "\x1b[7m" + c + "\x1b[27m" : "{" + c + "}";
      } else if (b >= kFirstCode || IsControl(b) || b == '{') {
        out += HexCell(b);  // a literal { as its code, so that no text reads as a stand-in
      } else {
        out += static_cast<char>(b);
      }
    } else if (b == ':' && i + 2 < size && body[i + 1] == kRemCode && body[i + 2] == kApostropheCode) {
      out += '\'';  // the machines store ' as :REM'
      i += 2;
    } else if (b == ':' && i + 1 < size && body[i + 1] == kElseCode) {
      out += Spelling(kElseCode, machine);  // and ELSE as :ELSE
      ++i;
    } else if (laser && b == kElseCode) {
      // The Laser's LIST takes the colon before ELSE as given: without it, it
      // drops what stands there instead (docs/machine-facts.md).
      if (!out.empty()) out.pop_back();
      out += Spelling(b, machine);
    } else if (!laser && IsExtendedPair(body, size, i)) {
      out += Spelling(ExtendedSequence(body[i + 1]), machine);
      ++i;
    } else if (b >= kFirstCode && b <= kLastCode) {
      // Outside strings LIST spells every code, in comments too.
      if (laser && LaserBlanked(b) != nullptr) {
        line.stopped_at = b;
        break;
      }
      out += Spelling(b, machine);
    } else if (b >= kFirstCode || IsControl(b) || b == '{') {
      out += HexCell(b);
    } else {
      out += static_cast<char>(b);
    }
  }
  return line;
}

}  // namespace lintora
