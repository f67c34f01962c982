// Machine view: a line body as the machine's own LIST shows it, for a person.
#pragma once

#include <cstddef>
#include <string>

#include "base/machine.h"

namespace lintora {

/// How a line is printed for a person (-u).
struct PersonStyle {
  bool reverse_video = false;  ///< inverse characters in reverse video (a terminal), else marked {c}
};

/// The body as a person reads it: keywords as the machines list them (3A 93 FB
/// as ', 3A 95 as ELSE), block graphics as Unicode quadrants, inverse characters
/// in reverse video or marked.
std::string ShowBody(const unsigned char* body, std::size_t size, Machine machine, PersonStyle style);

}  // namespace lintora
