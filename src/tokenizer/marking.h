// Keyword marking: writes keyword codes and placeholder bytes into the
// statement text in place, and sets the comment text aside.
#pragma once

#include "base/machine.h"

namespace lintora {

inline constexpr unsigned char kPlaceholder = 0x01;  ///< dropped by the encoder

/// Marks the keywords of the statement text in place. For the Colour Genie the
/// extended names become 0xFF, 0x80 + n, and the Laser's own spellings of
/// VERIFY and SOUND are left to them; for the Laser the extended names stay
/// spelled out. Returns the comment position, where the text now ends, or
/// nullptr when the line has no comment keyword.
char* MarkKeywords(char* text, Machine machine);

/// Writes the comment keyword's code back at the comment position, if any.
void RestoreComment(char* comment);

}  // namespace lintora
