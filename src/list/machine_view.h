// Machine view: a line body as the machine's own LIST shows it, for a person.
#pragma once

#include <cstddef>
#include <string>

#include "base/machine.h"

namespace lintora {

/// How a line is printed for a person (-u).
struct PersonStyle {
  bool reverse_video = false;  ///< inverse characters in reverse video (a terminal), else marked {c}
  bool codes = false;          ///< every byte of a string above 0x7F as {XX}, for a drawing of the screen
};

/// A line as the machine lists it.
struct MachineLine {
  std::string text;
  int stopped_at = -1;  ///< the code at which the Laser's LIST stops the line; -1 when it lists it whole
  /// A ' stored alone (FB) with fewer than four characters shown before it:
  /// the machine then shows what an earlier line left, not this line.
  bool garbled = false;
};

/// A Laser block cell (0x80-0xBF) as the Unicode quadrants whose ink is its
/// dark quarters, as LIST shows it and the screen draws it.
const char* LaserBlockCell(unsigned char code);

/// What the machine's screen draws for the ASCII character `c`: the Laser's
/// up and left arrows for ^ and _, the Colour Genie's up arrow for [ (the
/// code its exponent key types); `c` itself for the others.
std::string ScreenGlyph(char c, Machine machine);

/// The character the video chip draws for a code's low six bits: '@', 'A' to
/// 'Z', '[', '\', ']', the up and left arrows, then ' ' to '?' as in ASCII.
std::string VideoCharacter(unsigned char code);

/// The body character for character as the machine's LIST shows it: keywords
/// in the machine's words with no blank added (3A 93 FB as ', 3A 95 as ELSE;
/// a ' stored alone, FB, takes back the four characters shown before it),
/// block cells drawn as Unicode quadrants whose ink is the dark quarters (the
/// ones a source escape names), inverse characters in reverse video or
/// marked {c}, other bytes and control bytes as {XX}. On the Laser the line
/// ends where its LIST stops, at a code its table leaves blank.
MachineLine ShowBody(const unsigned char* body, std::size_t size, Machine machine, PersonStyle style);

}  // namespace lintora
