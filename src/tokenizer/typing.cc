/*
 * Turns statement text into line body bytes by way of the machine's own tokenizer. Both entry
 * points first make a scan copy as long as the text, with its escapes masked, and run
 * MachineTokens over it, so that a token's position holds in the text too. TypeStatement then
 * walks the text once, putting codes for tokens, one byte for an escape and case-adjusted
 * characters for the rest. TypedLabels uses the same tokens to tell where label names may end and
 * where the comment begins; TypedStatement calls it before the labels are replaced, and
 * TypeStatement scans the result afresh.
 */
#include "tokenizer/typing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/chars.h"
#include "base/fatal.h"
#include "tokenizer/encoder.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"
#include "tokenizer/machine_tokenizer.h"

namespace lintora {
namespace {

constexpr unsigned char kColon = ':';

// The value of a hex digit, or -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// True for the byte escape \{XX} at text[i].
bool IsByteEscape(const char* text, std::size_t i) {
  // The tests run left to right and fail at the text's 0x00, so a cut-off escape such as \{4 is
  // not read past its end.
  return text[i + 1] == '{' && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0 && text[i + 4] == '}';
}

// The length of the escape at text[i] (a backslash), 1 for a last backslash.
std::size_t EscapeLength(const char* text, std::size_t i) {
  const auto next = static_cast<unsigned char>(text[i + 1]);
  if (next == 0) return 1;
  if (IsByteEscape(text, i)) return 5;
  return StartsBlockGraphic(next) ? 3 : 2;
}

// The text as the machine's tokenizer reads it, position for position: each
// escape's bytes are 0x01, which nothing is made of, and on the Colour Genie
// `^` is the `[` its up-arrow key types.
std::string ScanCopy(const char* text, Machine machine) {
  std::string scan(text);
  for (std::size_t i = 0; i < scan.size();) {
    if (scan[i] == '\\' && scan[i + 1] != '\0') {
      // A block graphic escape counts three bytes even when the text ends after two; the limit
      // keeps the copy as long as the text.
      const std::size_t length = std::min(EscapeLength(text, i), scan.size() - i);
      scan.replace(i, length, length, '\x01');
      i += length;
      continue;
    }
    if (machine == Machine::kGenie && scan[i] == '^') scan[i] = '[';
    ++i;
  }
  return scan;
}

// The byte an escape stands for.
unsigned char EscapedByte(const char* text, std::size_t i, LineCount input_line, const Warnings& warnings) {
  const auto next = static_cast<unsigned char>(text[i + 1]);
  // \{41} gives 4 * 16 + 1 = 65, the letter A.
  if (IsByteEscape(text, i)) return static_cast<unsigned char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
  if (StartsBlockGraphic(next)) return BlockGraphic(text + i, input_line);
  if (next == '"') return kInverseAt;
  if (next == '\\') return '\\';
  WarnUnknownEscape(warnings, input_line, next);
  return next;
}

// The Colour Genie keeps small letters in strings, comments and DATA; otherwise only quoted ones
// stay distinct, as inverse letters, and the rest become capitals.
unsigned char TypedChar(unsigned char c, Machine machine, const TypedRegion& at) {
  if (!IsLower(c)) return c;
  const bool in_quotes = at.string || at.quoted;
  if (machine == Machine::kGenie) return in_quotes || at.comment || at.data ? c : ToUpper(c);
  return in_quotes ? InverseLetter(c) : ToUpper(c);
}

}  // namespace

TypedLabelPlaces TypedLabels(const char* text, Machine machine) {
  const std::string scan = ScanCopy(text, machine);
  TypedLabelPlaces places;
  // The extra entry is for the closing 0x00, so a name can end with the text.
  places.name_ends.assign(scan.size() + 1, true);
  for (std::size_t i = 0; i < scan.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    places.name_ends[i] = !(IsLetter(c) || IsDigit(c) || c == '_');
  }
  std::vector<MachineToken> tokens;
  MachineTokens(scan.c_str(), machine, tokens);
  for (const MachineToken& token : tokens) {
    // A keyword ends a name even where its first letter could continue it: with THEN found at 3 in
    // @A1THEN, the name is A1.
    places.name_ends[static_cast<std::size_t>(token.at)] = true;
    if (places.comment < 0 && (token.sequence == kRemCode || token.sequence == kApostropheCode)) {
      places.comment = token.at;
    }
  }
  return places;
}

int TypeStatement(const char* text, Machine machine, LineCount input_line,
                  std::array<unsigned char, kOutBufSize>& body_bytes, const Warnings& warnings, int* text_at) {
  const std::string scan = ScanCopy(text, machine);
  std::vector<MachineToken> tokens;
  MachineTokens(scan.c_str(), machine, tokens);
  int n = 0;
  std::size_t here = 0;  // where the text of the bytes being put begins
  auto put = [&](unsigned char b) {
    if (text_at != nullptr) text_at[n] = static_cast<int>(here);
    // The closing 0x00 comes through here too, so it counts towards kMaxBodySize.
    if (n > kMaxBodySize - 1) {
      Fatal({"line-too-big", input_line, "", 0, kMaxBodySize}, "line %lld: line too big\n", input_line);
    }
    body_bytes[static_cast<std::size_t>(n++)] = b;
  };
  TypedRegion at;
  std::size_t next_token = 0;
  for (std::size_t i = 0; i < scan.size();) {
    here = i;
    // Tokens must come in ascending order: one whose place is stepped over would hold back all
    // those after it.
    if (next_token < tokens.size() && static_cast<std::size_t>(tokens[next_token].at) == i) {
      const MachineToken& token = tokens[next_token++];
      if (token.sequence >= kFirstExtended) {
        put(kExtendedPrefix);
        put(ExtendedSecond(token.sequence));
      } else if (token.sequence == kElseCode) {
        put(kColon);  // the ROM puts one before ELSE, whatever stands there
        put(kElseCode);
      } else if (token.sequence == kApostropheCode) {
        put(kColon);
        put(kRemCode);
        put(kApostropheCode);
      } else {
        put(static_cast<unsigned char>(token.sequence));
      }
      at.Keyword(token.sequence);
      i += static_cast<std::size_t>(token.length);
      continue;
    }
    // The region is not told of escapes, so a quote made by \{22} neither opens nor closes a
    // string here.
    if (text[i] == '\\' && text[i + 1] != '\0') {
      put(EscapedByte(text, i, input_line, warnings));
      i += EscapeLength(text, i);
      continue;
    }
    // Read from the scan copy, so the Colour Genie's ^ is stored as [.
    const auto c = static_cast<unsigned char>(scan[i]);
    at.Character(c);
    put(TypedChar(c, machine, at));
    ++i;
  }
  // The 0x00 maps to the text's end, which SpanInText needs as the bound of the last token.
  here = scan.size();
  put(0);
  return n;
}

}  // namespace lintora
