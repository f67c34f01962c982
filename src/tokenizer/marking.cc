#include "tokenizer/marking.h"

#include <array>
#include <cstring>

#include "source/lines.h"
#include "tokenizer/keywords.h"

namespace lintora {
namespace {

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Builds the lower-case copy in which every byte inside a string is a space.
int BuildMaskedCopy(const unsigned char* text, unsigned char* lcasebuf) {
  bool in_string = false;
  int i = 0;
  for (; text[i] != 0; ++i) {
    unsigned char c = text[i];
    if (c == '"') {
      in_string = !in_string;
      lcasebuf[i] = c;
    } else if (in_string) {
      lcasebuf[i] = ' ';
    } else {
      lcasebuf[i] = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    }
  }
  lcasebuf[i] = 0;
  return i;
}

// Both neighbours of lcasebuf[p, p + n) are non-letters; before the start counts as one.
bool StandsAlone(const unsigned char* lcasebuf, int p, int n) {
  return (p == 0 || !IsLetter(lcasebuf[p - 1])) && !IsLetter(lcasebuf[p + n]);
}

// Only the first "rem" of the copy is examined; returns its position or -1.
int FindComment(unsigned char* text, unsigned char* lcasebuf) {
  const char* hit = std::strstr(reinterpret_cast<char*>(lcasebuf), "rem");
  if (hit == nullptr) return -1;
  int p = static_cast<int>(hit - reinterpret_cast<char*>(lcasebuf));
  if (!StandsAlone(lcasebuf, p, 3)) return -1;
  text[p] = lcasebuf[p] = 0;
  text[p + 1] = lcasebuf[p + 1] = kPlaceholder;
  text[p + 2] = lcasebuf[p + 2] = kPlaceholder;
  if (text[p + 3] == ' ') text[p + 3] = lcasebuf[p + 3] = kPlaceholder;
  return p;
}

void MarkOccurrence(unsigned char* text, unsigned char* lcasebuf, int p, int n, int sequence) {
  int first = p + 1;
  if (sequence >= kFirstExtended) {
    text[p] = lcasebuf[p] = kExtendedPrefix;
    text[p + 1] = lcasebuf[p + 1] = static_cast<unsigned char>(0x80 + sequence - kFirstExtended);
    first = p + 2;
  } else {
    text[p] = lcasebuf[p] = static_cast<unsigned char>(sequence);
  }
  for (int i = first; i < p + n; ++i) text[i] = lcasebuf[i] = kPlaceholder;
  // The copy keeps the spaces: to the boundary test they are alike.
  for (int i = p + n; text[i] == ' '; ++i) text[i] = kPlaceholder;
}

void MarkEntry(unsigned char* text, unsigned char* lcasebuf, const char* spelling, int sequence) {
  const int n = static_cast<int>(std::strlen(spelling));
  const bool anywhere = spelling[0] == '<' && n == 1;
  char* copy = reinterpret_cast<char*>(lcasebuf);
  for (const char* hit = std::strstr(copy, spelling); hit != nullptr;
       hit = std::strstr(hit + n, spelling)) {
    int p = static_cast<int>(hit - copy);
    if (anywhere || StandsAlone(lcasebuf, p, n)) MarkOccurrence(text, lcasebuf, p, n, sequence);
  }
}

}  // namespace

char* MarkKeywords(char* text, bool extended_keywords) {
  auto* t = reinterpret_cast<unsigned char*>(text);
  std::array<unsigned char, kBufSize> lcasebuf;
  BuildMaskedCopy(t, lcasebuf.data());
  const int comment = FindComment(t, lcasebuf.data());
  for (int i = 0; i < kTokenEntries; ++i) {
    const char* spelling = tokens[i];
    const int sequence = SequenceNumber(i);
    if (spelling[0] == '\0' || (sequence >= kFirstExtended && !extended_keywords)) continue;
    MarkEntry(t, lcasebuf.data(), spelling, sequence);
  }
  return comment < 0 ? nullptr : text + comment;
}

void RestoreComment(char* comment) {
  if (comment != nullptr) *comment = static_cast<char>(kRemCode);
}

}  // namespace lintora
