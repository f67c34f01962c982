// Character classes: the byte tests every stage uses, on unsigned bytes
// (plain char is signed here, and 0x80 and above would compare wrongly).
#pragma once

#include <cstddef>
#include <string>

namespace lintora {

/// True for the six blank characters of the "C" locale.
constexpr bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// True for '0' to '9'.
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

/// True for 'A' to 'Z'.
constexpr bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

/// True for 'a' to 'z'.
constexpr bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

/// True for an ASCII letter of either case.
constexpr bool IsLetter(unsigned char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }

namespace detail {
constexpr bool LettersAreTheAsciiLetters() {
  for (int c = 0; c < 256; ++c) {
    if (IsLetter(static_cast<unsigned char>(c)) != (IsUpper(static_cast<unsigned char>(c)) || IsLower(static_cast<unsigned char>(c)))) {
      return false;
    }
  }
  return true;
}
}  // namespace detail
static_assert(detail::LettersAreTheAsciiLetters());

/// The upper-case form of an ASCII letter; any other byte unchanged.
constexpr unsigned char ToUpper(unsigned char c) { return IsLower(c) ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

/// The `length` bytes at `text`, lower-case letters made capitals.
inline std::string UpperCased(const void* text, int length) {
  std::string word(static_cast<const char*>(text), static_cast<std::size_t>(length));
  for (char& c : word) c = static_cast<char>(ToUpper(static_cast<unsigned char>(c)));
  return word;
}

/// The lower-case form of an ASCII letter; any other byte unchanged.
constexpr unsigned char ToLower(unsigned char c) { return IsUpper(c) ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

/// True for the bytes a terminal takes as controls: 0x00 to 0x1F and 0x7F.
constexpr bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace lintora
