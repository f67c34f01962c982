#include "tokenizer/line_references.h"

#include "base/chars.h"
#include "base/limits.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"

namespace lintora {
namespace {

constexpr int kDataCode = CodeOf("data");
constexpr int kMinusCode = CodeOf("-");

std::size_t PastBodyBlanks(const unsigned char* body, std::size_t size, std::size_t i) {
  while (i < size && body[i] == ' ') ++i;
  return i;
}

// The line number at body[i], if digits stand there: appended, and the position after it.
bool TakeNumber(const unsigned char* body, std::size_t size, std::size_t& i, std::vector<LineReference>& found) {
  std::size_t end = i;
  long value = 0;
  while (end < size && IsDigit(body[end])) {
    value = value * 10 + (body[end] - '0');
    if (value >= kAddressSpace) value = kAddressSpace;  // more than any line number the machines take
    ++end;
  }
  if (end == i) return false;
  if (value <= 65535) found.push_back({i, end - i, static_cast<int>(value)});
  i = end;
  return true;
}

}  // namespace

LineNumbers LineNumbersAfter(unsigned char code, Machine machine) {
  if (code < kFirstCode || code > kLastCode) return LineNumbers::kNone;
  const KeywordRow& row = kKeywordRows[code - kFirstCode];
  // The Laser's own word at a code is another keyword, and a word its table
  // leaves blank is never typed there.
  if (machine != Machine::kGenie && (row.laser[0] != '\0' || LaserBlanked(code) != nullptr)) return LineNumbers::kNone;
  return row.line_numbers;
}

std::vector<LineReference> LineReferences(const unsigned char* body, std::size_t size, Machine machine,
                                          std::vector<ComputedReference>& computed) {
  std::vector<LineReference> found;
  for (std::size_t i = 0; i < size;) {
    const unsigned char b = body[i];
    if (b == '"') {
      ++i;
      while (i < size && body[i] != '"') ++i;
      ++i;
      continue;
    }
    if (b == kRemCode || b == kApostropheCode) break;  // the rest of the line is a comment
    if (b == kDataCode) {
      bool quoted = false;
      while (i < size && (quoted || body[i] != ':')) {
        if (body[i] == '"') quoted = !quoted;
        ++i;
      }
      continue;
    }
    if (b == kExtendedPrefix && i + 1 < size && IsExtendedSecond(body[i + 1])) {
      i += 2;
      continue;
    }
    const LineNumbers takes = b >= kFirstCode ? LineNumbersAfter(b, machine) : LineNumbers::kNone;
    ++i;
    if (takes == LineNumbers::kNone) continue;
    std::size_t at = PastBodyBlanks(body, size, i);
    switch (takes) {
      case LineNumbers::kList:
        if (!TakeNumber(body, size, at, found)) {
          computed.push_back({i - 1, Spelling(b, machine)});
          break;
        }
        // A list after GOTO or GOSUB is ON's; without one it stops at RUN
        // anyway, so labelling every number of it changes nothing.
        for (;;) {
          const std::size_t comma = PastBodyBlanks(body, size, at);
          if (comma >= size || body[comma] != ',') break;
          at = PastBodyBlanks(body, size, comma + 1);
          if (!TakeNumber(body, size, at, found)) break;
        }
        break;
      case LineNumbers::kMaybe:
        TakeNumber(body, size, at, found);
        break;
      case LineNumbers::kRange:
        TakeNumber(body, size, at, found);
        at = PastBodyBlanks(body, size, at);
        if (at < size && body[at] == kMinusCode) {
          at = PastBodyBlanks(body, size, at + 1);
          TakeNumber(body, size, at, found);
        }
        break;
      case LineNumbers::kNone:
        break;
    }
    i = at > i ? at : i;
  }
  return found;
}

}  // namespace lintora
