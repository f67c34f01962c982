// The checker's reading of a line, and what its rules, its fixes and its
// program-wide findings share: for the checker's own files only.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/byte_words.h"
#include "base/chars.h"
#include "base/escape.h"
#include "check/checker.h"
#include "check/grammar_findings.h"
#include "grammar/grammar.h"
#include "source/lines.h"
#include "tokenizer/encoder.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"
#include "tokenizer/marking.h"

namespace lintora {
namespace checking {
inline constexpr int kThen = CodeOf("then");
inline constexpr int kFn = CodeOf("fn");

// What a byte of the statement text is to the machine, as the stored reading says.
inline constexpr TextZone kCode = TextZone::kCode;
inline constexpr TextZone kString = TextZone::kString;
inline constexpr TextZone kDataText = TextZone::kDataText;
inline constexpr TextZone kComment = TextZone::kComment;
inline constexpr TextZone kLabel = TextZone::kLabel;

// A byte of `Line::marks` that stores nothing of its own: a keyword's byte
// after its first (0), a blank, or a character the encoder drops.
inline bool StoresNothing(unsigned char c) { return c == 0 || c == ' ' || IsDroppedCharacter(c); }

// A line number named past this one is shown as this one: no line has either.
inline constexpr int kLargestNamedNumber = 99999;

// What lintora's file does on the Laser with a code its table leaves blank, by use.
struct BlankedBehaviour {
  BlankedUse use;
  const char* in_lintoras_file;
};
inline constexpr BlankedBehaviour kBlankedBehaviour[] = {
    {BlankedUse::kRuns, "in lintora's file it runs, but the Laser's LIST cuts the line here"},
    {BlankedUse::kFunctionCodeError, "in lintora's file the Laser gives ?FUNCTION CODE ERROR"},
    {BlankedUse::kDiskCommand,
     "in lintora's file the Laser stops with ?DISK COMMAND (then ?SYNTAX ERROR), and its LIST cuts the line here"},
    {BlankedUse::kLeavesBasic, "in lintora's file it leaves BASIC"},
};

// A character that ends a name with its type: A$, A%, A!, A#.
inline bool IsTypeSuffix(unsigned char c) { return c == '$' || c == '%' || c == '!' || c == '#'; }

// What the machine sees of a name (an upper-case letter, then an upper-case
// letter, a digit or nothing, then a type suffix or nothing) as one number
// below Checker::kNameKeys, in the order of those characters as text.
inline int NameKey(char first, char second, char suffix) {
  const int second_at = second == '\0' ? 0 : IsDigit(static_cast<unsigned char>(second)) ? 1 + (second - '0') : 11 + (second - 'A');
  const int suffix_at = suffix == '\0' ? 0 : suffix == '!' ? 1 : suffix == '#' ? 2 : suffix == '$' ? 3 : 4;
  return ((first - 'A') * 37 + second_at) * 5 + suffix_at;
}

// "0xNN".
inline std::string ByteName(unsigned value) { return "0x" + HexDigits(static_cast<unsigned char>(value)); }

// A number in DATA as READ takes it, with a sign somewhere: "-24", "+1", "1E-5".
inline bool IsSignedNumber(const unsigned char* p, int n) {
  int i = 0;
  bool sign = false;
  bool digits = false;
  if (i < n && (p[i] == '-' || p[i] == '+')) sign = true, ++i;
  while (i < n && (IsDigit(p[i]) || p[i] == '.')) digits = true, ++i;
  if (digits && i < n && (p[i] == 'E' || p[i] == 'e' || p[i] == 'D' || p[i] == 'd')) {
    ++i;
    if (i < n && (p[i] == '-' || p[i] == '+')) sign = true, ++i;
    while (i < n && IsDigit(p[i])) ++i;
  }
  return digits && sign && i == n;
}

// Bytes a message keeps free for the reason its fix is not made, should it be
// refused, so that the reason is added in place (a longer one still fits, moved).
inline constexpr std::size_t kRoomForReason = 128;

}  // namespace checking

// A reading of the line in hand: its text, the keywords lintora marked in
// it, and what each byte is. The line as written stands in the source; a fixed reading
// stands in the text with its fixes, and finds its source positions through
// the line as written.
struct Checker::Line {
  const LineInHand* hand;      // the line in hand, as the conversion shows it
  const unsigned char* orig;   // the text as written
  // The text with the keywords lintora marked in it: a keyword's code (an
  // extended one's 0xFF) at its first byte, 0 at the rest of its bytes and
  // the blanks after it, and 0 at the byte after any 0xFF, which is stored
  // as it stands.
  std::array<unsigned char, kBufSize> marks;
  std::array<std::uint64_t, kBufSize / 64 + 1> letters;  // bit i: `marks[i]` is a letter
  int length;                  // of the statement text
  int end;                     // where the machine's comment begins, or `length`
  std::array<TextZone, kBufSize> zone;
  const unsigned char* body = nullptr;        // what lintora stores of this text
  const int* text_at = nullptr;               // each body byte's position in the text, and the end after them
  int body_size = 0;                          // body bytes, without the 0x00
  StoredReading stored;                       // the body as the machine reads it
  LineGrammar grammar;                        // and its statements as the machine runs them
  // The text position of body byte `b` (its end: the text's last byte).
  int TextOf(int b) const { return std::min(text_at[b], std::max(length - 1, 0)); }
  const Line* written = nullptr;              // for a fixed reading: the line as written
  const std::vector<int>* origin = nullptr;   // for a fixed reading: each byte's position as written, -1 if inserted

  // The position as written of byte `i` (an inserted byte: of the next written one).
  int WrittenAt(int i) const {
    if (written == nullptr) return i;
    for (; i < static_cast<int>(origin->size()); ++i) {
      if ((*origin)[static_cast<std::size_t>(i)] >= 0) return (*origin)[static_cast<std::size_t>(i)];
    }
    return written->length;
  }
  SourcePosition At(int i) const {
    return written != nullptr ? written->At(WrittenAt(i)) : hand->At(i);
  }
  TextEdit Change(int i, std::size_t erase, std::string insert) const { return {i, erase, std::move(insert)}; }
  bool Letter(int i) const { return i >= 0 && i < length && IsLetter(orig[i]); }
  // Sets the bits of `letters` for the letters of `marks`, sixteen
  // bytes at a time where the processor allows.
  void MarkLetters() {
    letters.fill(0);
    int i = 0;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8('a');
    const __m128i last = _mm_set1_epi8(25);
    const __m128i lower = _mm_set1_epi8(0x20);
    for (; i + 16 <= length; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks.data() + i));
      const __m128i from_a = _mm_sub_epi8(_mm_or_si128(bytes, lower), a);
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(from_a, last), from_a)));
      letters[static_cast<std::size_t>(i >> 6)] |= static_cast<std::uint64_t>(mask) << (i & 63);
    }
#endif
    for (; i < length; ++i) {
      if (IsLetter(marks[i])) letters[static_cast<std::size_t>(i >> 6)] |= std::uint64_t{1} << (i & 63);
    }
  }
  // The positions below `stop` at which `marks` holds a code (a byte
  // above 0x7F) or the text as written holds `a`, `b` or `c`, one bit each;
  // sixteen bytes at a time where the processor allows.
  using Positions = std::array<std::uint64_t, kBufSize / 64 + 1>;
  Positions CodesOr(int stop, unsigned char a, unsigned char b, unsigned char c) const {
    Positions bits{};
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= stop; i += 16) {
      // 0x80 is above 0x7F: asking for it as well adds nothing.
      const unsigned mask =
          SixteenBytesOf(marks.data() + i, 0x80, 0x80, 0x80, true) | SixteenBytesOf(orig + i, a, b, c, false);
      bits[static_cast<std::size_t>(i >> 6)] |= static_cast<std::uint64_t>(mask) << (i & 63);
    }
#endif
    for (; i < stop; ++i) {
      if (marks[i] > 0x7F || orig[i] == a || orig[i] == b || orig[i] == c) {
        bits[static_cast<std::size_t>(i >> 6)] |= std::uint64_t{1} << (i & 63);
      }
    }
    return bits;
  }
  // Calls `visit(i)`, in order, for each position i whose bit is set.
  template <typename Visit>
  static void ForEachPosition(const Positions& bits, Visit visit) {
    for (std::size_t word = 0; word < bits.size(); ++word) {
      for (std::uint64_t rest = bits[word]; rest != 0; rest &= rest - 1) {
        visit(static_cast<int>(word * 64) + std::countr_zero(rest));
      }
    }
  }
  // Calls `visit(i)`, in order, for each position i below `stop` at which a
  // run of letters of `marks` begins.
  template <typename Visit>
  void ForEachLetterRun(int stop, Visit visit) const {
    std::uint64_t letter_before = 0;
    for (int base = 0; base < stop; base += 64) {
      const std::uint64_t bits = letters[static_cast<std::size_t>(base >> 6)];
      std::uint64_t starts = bits & ~((bits << 1) | letter_before);
      letter_before = bits >> 63;
      if (stop - base < 64) starts &= (std::uint64_t{1} << (stop - base)) - 1;
      for (; starts != 0; starts &= starts - 1) visit(base + std::countr_zero(starts));
    }
  }
  // The previous byte before `i` that stores something of its own, or -1.
  int Before(int i) const {
    while (--i >= 0 && checking::StoresNothing(marks[i])) {
    }
    return i;
  }
  // The extended keyword whose 0xFF stands at text position `i` (marked,
  // or written as its two bytes), as the stored line holds it: its
  // sequence, or -1.
  int ExtendedAt(int i) const {
    if (marks[i] != kExtendedPrefix) return -1;
    const int k = BodyAt(text_at, body_size, i);
    return k + 1 < body_size && body[k] == kExtendedPrefix && IsExtendedSecond(body[k + 1])
               ? ExtendedSequence(body[k + 1])
               : -1;
  }
};

}  // namespace lintora
