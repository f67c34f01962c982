#include "tokenizer/encoder.h"

#include <cstring>

#include "frontend/fatal.h"
#include "tokenizer/keywords.h"
#include "tokenizer/marking.h"

namespace lintora {
namespace {

constexpr unsigned char kInverseBits = 0xC0;

bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

bool StartsBlockGraphic(unsigned char c) {
  return c == ' ' || c == '!' || c == '\'' || c == '.' || c == ':';
}

// The second byte of a Colour Genie extended keyword.
bool IsExtendedSecond(unsigned char c) { return c >= 0x80 && c < 0x80 + kExtendedNames; }

}  // namespace

unsigned char ASCIIToChar(unsigned char c, bool in_string) {
  if (in_string) return IsLower(c) ? static_cast<unsigned char>((c - 'a' + 'A') | kInverseBits) : c;
  if (IsLower(c)) return static_cast<unsigned char>(c - 'a' + 'A');
  switch (c) {
    case '+': return 0xCD;
    case '-': return 0xCE;
    case '*': return 0xCF;
    case '/': return 0xD0;
    case '>': return 0xD4;
    case '=': return 0xD5;
    case '<': return 0xD6;
    default: return c;
  }
}

unsigned char BlockGraphic(const char* backslash, int input_line) {
  // A text that ends after the first character has its NUL as the second.
  if (backslash[1] != '\0') {
    for (int i = 0; i < 16; ++i) {
      if (backslash[1] == lookup[i][0] && backslash[2] == lookup[i][1]) {
        return static_cast<unsigned char>(0x80 + i);
      }
    }
  }
  Fatal("line %d: invalid block graphics escape\n", input_line);
}

int EncodeStatement(const char* text, int input_line, std::array<unsigned char, kOutBufSize>& outbuf,
                    std::FILE* warnings) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  bool in_string = false;
  bool in_comment = false;
  bool raw_next = false;  // the second byte of an extended keyword passes unchanged
  int n = 0;
  std::size_t i = 0;
  while (t[i] != 0) {
    if (n > kMaxBodySize - 1) Fatal("line %d: line too big\n", input_line);
    const unsigned char b = t[i];
    if (raw_next) {
      raw_next = false;
      outbuf[n++] = b;
      ++i;
      continue;
    }
    std::size_t consumed = 1;  // bytes of the text this step takes
    unsigned char out;
    if (b == '"') in_string = !in_string;
    if (b == kPlaceholder || b == '\t' || (b == ' ' && !in_string && !in_comment)) {
      ++i;
      continue;
    }
    if (b == kRemCode) in_comment = true;
    if (b == '%' && !in_comment) {
      // The escape applied to the terminator gives 0xC0, and the line ends there.
      out = static_cast<unsigned char>(ASCIIToChar(t[i + 1], in_string) | kInverseBits);
      consumed = t[i + 1] == 0 ? 1 : 2;
    } else if (b == '\\' && !in_comment && t[i + 1] != 0) {
      const unsigned char next = t[i + 1];
      if (StartsBlockGraphic(next)) {
        out = BlockGraphic(text + i, input_line);
        consumed = 3;
      } else if (next == '"') {
        out = kInverseBits;
        consumed = 2;
      } else {
        std::fprintf(warnings, "line %d: warning: unknown escape `%c', inserting literally\n",
                     input_line, next);
        out = next;
        consumed = 2;
      }
    } else {
      out = ASCIIToChar(b, in_string);
    }
    // Whatever consumed an 0xFF, an extended keyword's second byte follows unchanged.
    raw_next = t[i + consumed - 1] == kExtendedPrefix && IsExtendedSecond(t[i + consumed]);
    outbuf[n++] = out;
    i += consumed;
  }
  outbuf[n++] = 0;
  return n;
}

}  // namespace lintora
