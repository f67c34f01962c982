// Typing: stores a statement as the machine's own ROM stores the same text
// typed in at READY, for the as-typed mode.
#pragma once

#include <array>
#include <cstdio>
#include <vector>

#include "base/fatal.h"
#include "base/warnings.h"
#include "base/limits.h"
#include "base/machine.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"

namespace lintora {

/// Where typed text stands, which decides what typing stores there: the
/// state typing keeps along a line, and the one a listing of text to type
/// keeps as it writes.
struct TypedRegion {
  bool string = false;   ///< inside a string of the statement
  bool comment = false;  ///< after REM or '
  bool data = false;     ///< after DATA, up to the next ':' outside quotes
  bool quoted = false;   ///< inside quotes in a comment or DATA text

  /// After a keyword the machine's tokenizer read (its code, or an
  /// extended name's sequence).
  void Keyword(int sequence) {
    comment = comment || sequence == kRemCode || sequence == kApostropheCode;
    data = sequence == CodeOf("data");
  }
  /// After a character typed as itself: a quote opens or closes a string
  /// (quotes in a comment or DATA text), a colon outside quotes ends DATA text.
  void Character(unsigned char c) {
    if (c == '"') {
      if (comment || data) {
        quoted = !quoted;
      } else {
        string = !string;
      }
    } else if (data && !quoted && c == ':') {
      data = false;
    }
  }
  /// True where text is stored as typed, no keyword read in it.
  bool Literal() const { return string || comment || data; }
};

/// Encodes the statement text into `body_bytes` as the line body the machine
/// stores for it typed in, and its 0x00; returns the bytes written,
/// terminator included. The machine's tokenizer finds the keywords
/// (MachineTokens); blanks stay; `?` is PRINT, ELSE gets the colon the ROM
/// puts before it, `'` is stored as :REM'; REM text, DATA text up to the next
/// ':' and strings are stored as typed. Lower case outside them is upper
/// case. In them the Colour Genie keeps it; the Laser, whose keyboard types
/// capitals only, stores a lower-case letter inside quotes as the inverse
/// capital (what its INVERSE key types) and elsewhere as the capital. On the
/// Colour Genie `^` is its up-arrow key, which types `[`. Escapes: `\` and a block-graphic
/// pair, `\"` the inverse @, `\\` a backslash, `\{XX}` the byte of hex value XX
/// (any byte, a line feed or a quote too), `\` and any other character
/// that character as it stands (never part of a keyword), with the unknown
/// escape warning on `warnings` (nullptr: none). Ends the run on a body over
/// 2039 bytes or a bad block-graphic escape, naming `input_line`.
/// With `text_at` (room for kOutBufSize), where each body byte's text
/// begins in `text` goes there, the terminator's the text's end.
int TypeStatement(const char* text, Machine machine, LineCount input_line,
                  std::array<unsigned char, kOutBufSize>& body_bytes, const Warnings& warnings,
                  int* text_at = nullptr);

/// What label substitution needs of a text stored as typed, from one run of
/// the machine's tokenizer over it.
struct TypedLabelPlaces {
  /// One flag per byte of the text and its 0x00: true where a label name may
  /// end, at a keyword the machine's tokenizer finds there and at any
  /// character but a letter, a digit and '_'.
  std::vector<bool> name_ends;
  /// Where the tokenizer starts a comment (REM or '), or -1 when the line has none.
  int comment = -1;
};
TypedLabelPlaces TypedLabels(const char* text, Machine machine);

}  // namespace lintora
