// Character encoder: turns the marked statement text into the bytes of a
// line body, with strings, escapes and block graphics.
#pragma once

#include <array>
#include <cstdio>

namespace lintora {

inline constexpr int kOutBufSize = 2048;  ///< size of `outbuf`
inline constexpr int kMaxBodySize = 2039; ///< longest line body, terminator not counted

/// The sixteen block-graphic pairs; entry i stands for the code 0x80 + i.
inline constexpr char lookup[16][3] = {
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

/// The encoded byte of one ordinary character, in a string or outside one.
constexpr unsigned char ASCIIToChar(unsigned char c, bool in_string) {
  const bool lower = c >= 'a' && c <= 'z';
  if (in_string) return lower ? static_cast<unsigned char>((c - 'a' + 'A') | kInverseBits) : c;
  if (lower) return static_cast<unsigned char>(c - 'a' + 'A');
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

/// The block-graphic code of the two bytes after the backslash at `backslash`;
/// ends the run when they are no pair of `lookup`.
unsigned char BlockGraphic(const char* backslash, int input_line);

/// Encodes the statement text into `outbuf` as the line body and its 0x00;
/// returns the bytes written, terminator included. Unknown escapes are warned
/// about on `warnings`; ends the run on a body over 2039 bytes or a bad
/// block-graphic escape.
int EncodeStatement(const char* text, int input_line, std::array<unsigned char, kOutBufSize>& outbuf,
                    std::FILE* warnings);

}  // namespace lintora
