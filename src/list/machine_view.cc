#include "list/machine_view.h"

#include <algorithm>
#include <cstdio>
#include <vector>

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

bool IsLaserBlockCell(unsigned char b) { return b >= kFirstBlockGraphic && b < kInverseBits; }

std::string HexCell(unsigned char b) { return StandIn(b); }

}  // namespace

// A Laser block cell: its set bits are the quarters lit in the colour of the
// green screen, the others are black, as text is dark on it. The dark
// quarters are the ink, and the ones the source escape names.
const char* LaserBlockCell(unsigned char code) { return kQuadrants[~code & 0x0F]; }

std::string ScreenGlyph(char c, Machine machine) {
  // The characters where the machines' screens differ from ASCII
  // (docs/machine-facts.md, "The screens' characters").
  if (machine != Machine::kGenie) {
    if (c == '^') return "\u2191";
    if (c == '_') return "\u2190";
  } else if (c == '[') {
    return "\u2191";
  }
  return std::string(1, c);
}

std::string VideoCharacter(unsigned char code) {
  const auto low = static_cast<unsigned char>(code & 0x3F);
  if (low == 0x1E) return "\u2191";
  if (low == 0x1F) return "\u2190";
  return std::string(1, static_cast<char>(low < ' ' ? (low | '@') : low));
}

MachineLine ShowBody(const unsigned char* body, std::size_t size, Machine machine, PersonStyle style) {
  const bool laser = machine != Machine::kGenie;
  MachineLine line;
  std::string& out = line.text;
  // Where each character shown so far begins in `out`: LIST takes some
  // back, and one may take several bytes of `out` (a cell, {XX}).
  std::vector<std::size_t> starts;
  auto show = [&](const std::string& character) {
    starts.push_back(out.size());
    out += character.size() == 1 ? ScreenGlyph(character[0], machine) : character;
  };
  auto show_word = [&](const std::string& word) {
    for (const char c : word) show(std::string(1, c));
  };
  auto take_back = [&](std::size_t characters) {
    characters = std::min(characters, starts.size());
    if (characters == 0) return;
    out.resize(starts[starts.size() - characters]);
    starts.resize(starts.size() - characters);
  };
  bool in_string = false;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = body[i];
    if (b == '"') {
      in_string = !in_string;
      show("\"");
    } else if (in_string) {
      // LIST prints the bytes of a string as the screen shows them.
      if (style.codes && b >= kFirstCode) {
        show(HexCell(b));
      } else if (laser && IsLaserBlockCell(b)) {
        show(LaserBlockCell(b));
      } else if (laser && b >= kInverseBits) {
        const std::string c = VideoCharacter(b);
        show(style.reverse_video ? "\x1b[7m" + c + "\x1b[27m" : "{" + c + "}");
      } else if (b >= kFirstCode || IsControl(b) || b == '{') {
        show(HexCell(b));  // a literal { as its code, so that no text reads as a stand-in
      } else {
        show(std::string(1, static_cast<char>(b)));
      }
    } else if (b == ':' && i + 2 < size && body[i + 1] == kRemCode && body[i + 2] == kApostropheCode) {
      show("'");  // the machines store ' as :REM'
      i += 2;
    } else if (b == kApostropheCode) {
      // Both machines' LIST takes ' as coming after :REM, and takes back the
      // four characters it has shown before it (docs/machine-facts.md). With
      // fewer in the line it shows what an earlier line left in its buffer.
      if (starts.size() < 4) line.garbled = true;
      take_back(4);
      show("'");
    } else if (b == ':' && i + 1 < size && body[i + 1] == kElseCode) {
      show_word(Spelling(kElseCode, machine));  // and ELSE as :ELSE
      ++i;
    } else if (laser && b == kElseCode) {
      // The Laser's LIST takes the colon before ELSE as given: without it, it
      // drops what stands there instead (docs/machine-facts.md).
      take_back(1);
      show_word(Spelling(b, machine));
    } else if (!laser && IsExtendedPair(body, size, i)) {
      show_word(Spelling(ExtendedSequence(body[i + 1]), machine));
      ++i;
    } else if (b >= kFirstCode && b <= kLastCode) {
      // Outside strings LIST spells every code, in comments too.
      if (laser && LaserBlanked(b) != nullptr) {
        line.stopped_at = b;
        break;
      }
      show_word(Spelling(b, machine));
    } else if (b >= kFirstCode || IsControl(b) || b == '{') {
      show(HexCell(b));
    } else {
      show(std::string(1, static_cast<char>(b)));
    }
  }
  return line;
}

}  // namespace lintora
