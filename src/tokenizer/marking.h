// Keyword marking: writes a copy of the statement text with keyword codes
// and placeholder bytes in it, and the comment text set aside.
#pragma once

#include "base/machine.h"

namespace lintora {

inline constexpr unsigned char kPlaceholder = 0x01;  ///< dropped by the encoder

/// Writes the statement text to `marked` (room for kBufSize bytes; the text
/// itself is left as it is) with its keywords marked: each keyword's first
/// byte its code, the rest of it and the blanks after it placeholders. For
/// the Colour Genie the extended names become 0xFF, 0x80 + n, and the
/// Laser's own spellings of VERIFY and SOUND are left to them; for the Laser
/// the extended names stay spelled out. Returns the comment position in
/// `marked`, where the marked text now ends, or nullptr when the line has no
/// comment keyword.
char* MarkKeywords(const char* text, char* marked, Machine machine);

/// Writes the comment keyword's code back at the comment position, if any.
void RestoreComment(char* comment);

/// The text's first `length` bytes with the keywords that MarkKeywords
/// found in them, read from its copy `marked` (the comment keyword's code
/// there cut off or written back), into `codes`, with a 0x00 after them:
/// each keyword's code at its first byte (an extended one's 0xFF, its second
/// byte after it), and 0x00 at the rest of its bytes and the blanks marking
/// took after it.
void MarkedCodes(const char* text, const char* marked, int length, unsigned char* codes);

}  // namespace lintora
