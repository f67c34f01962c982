// The reading of a stored line: what each byte of a line body is to the
// machine that runs it (code, string, DATA text, comment) and the tokens it
// reads there, each with the text it came from when the line was converted.
// The one scanner of bodies that line references, the checker and the page
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/machine.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_tokenizer.h"

namespace lintora {

/// What a byte of a line body is to the machine.
enum class Zone : std::uint8_t {
  kCode,      ///< read as statements
  kString,    ///< inside quotes, both quotes included
  kDataText,  ///< after DATA, up to the next ':' outside quotes
  kComment,   ///< after REM or ', to the line's end
};

/// What a token is.
enum class TokenKind : std::uint8_t {
  kKeyword,     ///< a code (operators included), or an extended name's two bytes
  kLineNumber,  ///< digits after a keyword that takes a line number, or after IF's comma (its keyword: the IF)
  kNumber,      ///< other digits, with a point and an exponent
  kName,        ///< a letter and the letters and digits after it, and a type suffix
  kString,      ///< a string, its quotes included (one left open runs to the end)
  kOther,       ///< any other byte of code
};

/// One token of a body.
struct Token {
  TokenKind kind;
  int at;      ///< its first body byte
  int length;  ///< its body bytes
  /// A keyword: its code, or 0x100 + n for extended name n. A line number:
  /// the number (99999 for any larger one). Else 0.
  int value;
  int keyword = -1;  ///< a line number: the body position of the keyword that takes it
};

/// A body as its machine reads it.
struct StoredReading {
  std::vector<Zone> zones;    ///< one for each body byte
  /// Its tokens in order: those of its code, its strings, the keywords of
  /// its DATA text, and the comment keyword (no token inside the comment).
  std::vector<Token> tokens;
  /// The body positions of keywords that take a line number and have none
  /// (GOTO A*10): no line can be named there.
  std::vector<int> computed;
};

/// How the keyword of `code` takes line numbers on `machine`, from the
/// keyword rows: none where the Laser's word at the code is another or its
/// table leaves the word blank.
LineNumbers LineNumbersAfter(unsigned char code, Machine machine);

/// The largest line number a token gives; a larger one counts as this.
inline constexpr int kLargestLineToken = 99999;

/// Reads `size` bytes of a body (without its 0x00) as `machine` runs them.
StoredReading ReadStored(const unsigned char* body, std::size_t size, Machine machine);

/// The same into `reading`, whose room is kept from one line to the next.
void ReadStored(const unsigned char* body, std::size_t size, Machine machine, StoredReading& reading);

/// The text positions of a token whose body bytes came from `text_at` (one
/// position for each body byte, and the text's end after them): the first
/// and the one past it, blanks at its end left out. `text` is that text.
struct TextSpan {
  int from;
  int to;
};
TextSpan SpanInText(const Token& token, const std::vector<int>& text_at, const unsigned char* text);

/// The keywords of the reading where their text stands (SpanInText), each
/// as the machine's tokenizer gives a keyword: its place, its length, its code.
std::vector<MachineToken> KeywordsInText(const StoredReading& reading, const std::vector<int>& text_at,
                                         const unsigned char* text);

/// What a byte of the text a body came from is to the machine.
enum class TextZone : std::uint8_t {
  kCode,
  kString,
  kDataText,
  kComment,
  kLabel,  ///< a label reference, whose line's number the body holds in its place
};

/// The zone of each of the `length` bytes of `text` that the `reading` of
/// `body` came from (`text_at` as for SpanInText), into `zones`: the zone of
/// the body byte its text makes. A byte that makes none of its own (a
/// keyword's letters and the blanks after it, an escape's characters) is in
/// the zone of the one before, but a blank dropped after a string's closing
/// quote stands outside the string. With `labels`, the text of each label
/// reference (from its '@', at which the digits of its line's number stand)
/// is kLabel.
void ZonesInText(const StoredReading& reading, const unsigned char* body, const int* text_at, const unsigned char* text,
                 int length, bool labels, TextZone* zones);

}  // namespace lintora
