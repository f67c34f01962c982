/*
 * Turns marked statement text into line-body bytes in one pass. A table built at compile time
 * gives each byte a role: plain bytes are translated through a second table and stored at once,
 * while the rest go through the handling of blanks, quotes, comments and escapes. An EncoderRegion
 * carries the string and comment state from step to step. EncodeStatement chooses between two
 * instances of the loop, one of which also records text positions.
 */
#include "tokenizer/encoder.h"

#include <cstring>
#include <string>

#include "base/escape.h"
#include "base/fatal.h"
#include "base/platform.h"
#include "tokenizer/marking.h"

namespace lintora {
// `backslash` must point into NUL-terminated text; the test of the second byte is what makes
// reading the third one valid. The pair '' matches entry 3 and gives 0x83.
unsigned char BlockGraphic(const char* backslash, LineCount input_line) {
  // A text that ends after the first character has its NUL as the second.
  if (backslash[1] != '\0') {
    for (int i = 0; i < 16; ++i) {
      if (backslash[1] == kBlockEscapes[i][0] && backslash[2] == kBlockEscapes[i][1]) {
        return static_cast<unsigned char>(kFirstBlockGraphic + i);
      }
    }
  }
  Fatal({"bad-block-graphics", input_line}, "line %lld: invalid block graphics escape\n", input_line);
}

// Prepares two wordings: the message always shows the character through Printable, while `shown`
// holds the raw byte unless the warnings go to a standard error that is a terminal.
void WarnUnknownEscape(const Warnings& warnings, LineCount input_line, unsigned char c) {
  if (!warnings.Heard()) return;
  // A terminal sees a control byte escaped, never the byte itself.
  const bool terminal = warnings.file() == stderr && platform::IsTerminal(platform::kStandardError);
  const std::string character(1, static_cast<char>(c));
  const std::string shown = "unknown escape `" + (terminal ? Printable(character, true) : character) + "', inserting literally";
  warnings.Say(input_line, "unknown escape `" + Printable(character, true) + "', inserting literally", &shown,
               "unknown-escape", Printable(character, true));
}

namespace {

// What the encoder does with a byte read as a character of its own.
enum ByteRole : unsigned char { kPlain, kDropped, kBlank, kQuote, kPercent, kBackslash, kComment, kPrefix };

constexpr std::array<ByteRole, 256> MakeByteRoles() {
  // Zero-filled, so a byte not named below is kPlain; that enumerator has to stay first.
  std::array<ByteRole, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    if (IsDroppedCharacter(static_cast<unsigned char>(c))) kinds[static_cast<std::size_t>(c)] = kDropped;
  }
  kinds[' '] = kBlank;
  kinds['"'] = kQuote;
  kinds['%'] = kPercent;
  kinds['\\'] = kBackslash;
  kinds[kRemCode] = kComment;
  kinds[kExtendedPrefix] = kPrefix;
  return kinds;
}
constexpr std::array<ByteRole, 256> kByteRoles = MakeByteRoles();
static_assert(IsDroppedCharacter(kPlaceholder), "keyword marking's placeholders are dropped");

// MachineCharacter as two tables: [0] outside strings, [1] inside them.
struct Encoded {
  // Indexed by `region.string` as 0 or 1: `a` is stored as 0x41 outside a string and as 0xC1
  // inside.
  std::array<std::array<unsigned char, 256>, 2> byte{};
  constexpr Encoded() {
    for (int c = 0; c < 256; ++c) {
      byte[0][static_cast<std::size_t>(c)] = MachineCharacter(static_cast<unsigned char>(c), false);
      byte[1][static_cast<std::size_t>(c)] = MachineCharacter(static_cast<unsigned char>(c), true);
    }
  }
};
constexpr Encoded kEncoded;

// The encoder; with kMapped it writes in `text_at` where each body byte's text begins.
template <bool kMapped>
int Encode(const char* text, LineCount input_line, std::array<unsigned char, kOutBufSize>& body_bytes,
           const Warnings& warnings, int* text_at) {
  auto too_big = [&]() -> int {
    Fatal({"line-too-big", input_line, "", 0, kMaxBodySize}, "line %lld: line too big\n", input_line);
  };
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  EncoderRegion region;
  int n = 0;
  std::size_t i = 0;
  for (unsigned char b; (b = t[i]) != 0;) {
    // Runs before the byte's role is looked at, so a full body is refused even if only dropped
    // characters follow. It also leaves index kMaxBodySize free for the terminator.
    if (n > kMaxBodySize - 1) return too_big();
    std::size_t consumed = 1;  // bytes of the text this step takes
    unsigned char out = b;
    switch (kByteRoles[b]) {
      case kPlain:
        if constexpr (kMapped) text_at[n] = static_cast<int>(i);
        body_bytes[static_cast<std::size_t>(n++)] = kEncoded.byte[region.string][b];
        ++i;
        continue;
      case kDropped:
        ++i;
        continue;
      case kBlank:
        if (!region.string && !region.comment) {
          ++i;
          continue;
        }
        out = ' ';
        break;
      case kQuote:
      case kComment:
        // Only a bare quote or comment code changes the region; `\"` and `%"` store their codes
        // without opening or closing a string.
        region.Stored(b);
        out = b;
        break;
      case kPrefix:
        out = b;
        break;
      case kPercent:
        if (region.comment) {
          out = b;
          break;
        }
        // The escape applied to the terminator gives 0xC0, and the line ends there.
        out = static_cast<unsigned char>(MachineCharacter(t[i + 1], region.string) | kInverseBits);
        // `%A` takes two bytes and gives 0x41 | 0xC0 = 0xC1. A % at the very end takes one, since
        // taking two would step over the NUL that ends the loop.
        consumed = t[i + 1] == 0 ? 1 : 2;
        break;
      case kBackslash: {
        const unsigned char next = t[i + 1];
        // In a comment, or as the last byte, the backslash stands for itself.
        if (region.comment || next == 0) {
          out = b;
        } else if (StartsBlockGraphic(next)) {
          out = BlockGraphic(text + i, input_line);
          consumed = 3;
        } else if (next == '"') {
          out = kInverseAt;
          consumed = 2;
        } else {
          WarnUnknownEscape(warnings, input_line, next);
          out = next;
          consumed = 2;
        }
        break;
      }
    }
    if constexpr (kMapped) text_at[n] = static_cast<int>(i);
    body_bytes[static_cast<std::size_t>(n++)] = out;
    i += consumed;
    // Whatever consumed an 0xFF, an extended keyword's second byte follows unchanged.
    if (t[i - 1] == kExtendedPrefix && IsExtendedSecond(t[i])) {
      if (n > kMaxBodySize - 1) return too_big();
      if constexpr (kMapped) text_at[n] = static_cast<int>(i);
      body_bytes[static_cast<std::size_t>(n++)] = t[i++];
    }
  }
  // The terminator gets an entry too, so `text_at` is filled up to and including index n.
  if constexpr (kMapped) text_at[n] = static_cast<int>(i);
  body_bytes[static_cast<std::size_t>(n++)] = 0;
  return n;
}

}  // namespace

int EncodeStatement(const char* text, LineCount input_line, std::array<unsigned char, kOutBufSize>& body_bytes,
                    const Warnings& warnings, int* text_at) {
  return text_at != nullptr ? Encode<true>(text, input_line, body_bytes, warnings, text_at)
                            : Encode<false>(text, input_line, body_bytes, warnings, nullptr);
}

}  // namespace lintora
