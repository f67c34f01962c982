// Listing: turns the body of a program line back into source text that
// lintora converts into the same bytes, or into text for a person to read.
#pragma once

#include <cstddef>
#include <string>

#include "output/vz_reader.h"

namespace lintora {

/// How a line is printed for a person (-u).
struct PersonStyle {
  bool reverse_video = false;  ///< inverse characters in reverse video (a terminal), else marked {c}
};

/// The source text for one line body.
struct ListedLine {
  std::string text;    ///< the statement text, without the line number
  bool exact = false;  ///< converts back to the same bytes
};

/// Source text for the body that lintora converts back to the same bytes when
/// any exists (checked by converting it); otherwise the closest text found.
/// `room` is the longest statement text the line can carry.
ListedLine ListBody(const unsigned char* body, std::size_t size, Machine machine, std::size_t room);

/// The body as a person reads it: keywords as the machines list them (3A 93 FB
/// as ', 3A 95 as ELSE), block graphics as Unicode quadrants, inverse characters
/// in reverse video or marked.
std::string ShowBody(const unsigned char* body, std::size_t size, Machine machine, PersonStyle style);

}  // namespace lintora
