// Character encoder: turns the marked statement text into the bytes of a
// line body, with strings, escapes and block graphics.
#pragma once

#include <array>
#include <cstdio>

#include "base/chars.h"
#include "base/fatal.h"
#include "base/warnings.h"
#include "base/limits.h"
#include "tokenizer/keywords.h"

namespace lintora {

/// The sixteen block-graphic pairs; entry i stands for the code 0x80 + i.
inline constexpr char kBlockEscapes[16][3] = {
    "::",  // 0x80 all four quarters
    ":'",  // 0x81
    "':",  // 0x82
    "''",  // 0x83 upper half
    ":.",  // 0x84
    ": ",  // 0x85 left half
    "'.",  // 0x86
    "' ",  // 0x87
    ".:",  // 0x88
    ".'",  // 0x89
    " :",  // 0x8A right half
    " '",  // 0x8B
    "..",  // 0x8C lower half
    ". ",  // 0x8D
    " .",  // 0x8E
    "!!",  // 0x8F no quarter
};

inline constexpr unsigned char kInverseBits = 0xC0;  ///< the two top bits of an inverse character
inline constexpr unsigned char kInverseAt = kInverseBits | '@';  ///< 0xC0, the inverse @ that `\"` gives
inline constexpr unsigned char kInverseQuote = kInverseBits | '"';  ///< 0xE2, the inverse quote that `%"` gives
inline constexpr unsigned char kFirstBlockGraphic = 0x80;  ///< the code of `kBlockEscapes` entry 0

/// The code of an inverse letter: 0xC1 for A to 0xDA for Z.
constexpr unsigned char InverseLetter(unsigned char letter) {
  return static_cast<unsigned char>(ToUpper(letter) | kInverseBits);
}

/// True for the code of an inverse letter, C1 to DA.
constexpr bool IsInverseLetter(unsigned char code) {
  return code >= InverseLetter('A') && code <= InverseLetter('Z');
}

/// The encoded byte of one ordinary character, in a string or outside one.
constexpr unsigned char MachineCharacter(unsigned char c, bool in_string) {
  if (in_string) return IsLower(c) ? InverseLetter(c) : c;
  if (IsLower(c)) return ToUpper(c);
  const unsigned char code = SelfCodedOperator(c);
  return code != 0 ? code : c;
}

/// True for a character the encoder drops wherever it stands: a tab, and
/// 0x01, which keyword marking writes over a keyword's letters.
constexpr bool IsDroppedCharacter(unsigned char c) { return c == '\t' || c == 0x01; }

/// Where the encoder stands along a line, which the bytes it has stored
/// tell: a quote opens or closes a string (in the comment too, where it
/// decides the case of letters), the comment keyword's code begins the
/// comment, which runs to the line's end. The encoder keeps it, and so does
/// a listing that writes text for the encoder to store.
struct EncoderRegion {
  bool string = false;
  bool comment = false;
  /// After the encoder stores `b` for a character of its own (an extended
  /// keyword's second byte, which passes as it stands, is none).
  constexpr void Stored(unsigned char b) {
    if (b == '"') string = !string;
    if (b == kRemCode) comment = true;
  }
};

/// True for a character that starts a block-graphic pair after a backslash.
constexpr bool StartsBlockGraphic(unsigned char c) {
  return c == ' ' || c == '!' || c == '\'' || c == '.' || c == ':';
}

/// The block-graphic code of the two bytes after the backslash at `backslash`;
/// ends the run when they are no pair of `kBlockEscapes`.
unsigned char BlockGraphic(const char* backslash, LineCount input_line);

/// Writes the unknown-escape warning for the character after a backslash to
/// `warnings` (nullptr: nowhere); a terminal sees a control byte escaped.
void WarnUnknownEscape(const Warnings& warnings, LineCount input_line, unsigned char c);

/// Encodes the statement text into `body_bytes` as the line body and its 0x00;
/// returns the bytes written, terminator included. Unknown escapes are warned
/// about on `warnings` (nullptr: not at all); ends the run on a body over 2039 bytes or a bad
/// block-graphic escape.
/// With `text_at` (room for kOutBufSize), where each body byte's text
/// begins in `text` goes there, the terminator's the text's end.
int EncodeStatement(const char* text, LineCount input_line, std::array<unsigned char, kOutBufSize>& body_bytes,
                    const Warnings& warnings, int* text_at = nullptr);

}  // namespace lintora
