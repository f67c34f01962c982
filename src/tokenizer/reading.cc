#include "tokenizer/reading.h"

#include <algorithm>

#include "base/chars.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"

namespace lintora {
namespace {

constexpr int kDataCode = CodeOf("data");
constexpr int kMinusCode = CodeOf("-");
constexpr int kPlusCode = CodeOf("+");
constexpr int kIfCode = CodeOf("if");
constexpr int kThenCode = CodeOf("then");
constexpr int kFirstFunctionCode = CodeOf("fn");  // the codes from here on can stand in an expression

bool IsTypeSuffix(unsigned char c) { return c == '$' || c == '%' || c == '!' || c == '#'; }

// Reads one body, token by token.
class StoredReader {
 public:
  StoredReader(const unsigned char* body, std::size_t size, Machine machine, StoredReading& reading)
      : body_(body), size_(static_cast<int>(size)), machine_(machine), reading_(reading) {
    reading_.zones.assign(size, Zone::kCode);
    reading_.tokens.clear();
    reading_.computed.clear();
  }

  void Read() {
    for (int i = 0; i < size_;) i = Next(i);
  }

  // Reads the token at i as part of IF's condition: a comma outside
  // parentheses ends it and stands for THEN (IF A=1,30), so digits after it
  // are a line to go to. A statement's keyword, THEN or ':' ends it too.
  // Returns where the next token begins, or -1 to read it as any other.
  int InCondition(int i) {
    const unsigned char b = body_[i];
    if (b == '(' || b == kTabCode) {
      ++depth_;
    } else if (b == ')') {
      if (depth_ > 0) --depth_;
    } else if (b == ',' && depth_ == 0) {
      const int keyword = condition_of_;
      condition_of_ = -1;
      Add(TokenKind::kOther, i, 1);
      int number = PastBlanks(i + 1);
      return TakeNumber(number, keyword) ? number : i + 1;
    } else if (b == ':' || (b >= kFirstCode && b <= kLastCode && (b < kFirstFunctionCode || b == kThenCode))) {
      condition_of_ = -1;
    }
    return -1;
  }

 private:
  void Add(TokenKind kind, int at, int length, int value = 0, int keyword = -1) {
    reading_.tokens.push_back({kind, at, length, value, keyword});
  }
  void Mark(int from, int to, Zone zone) { std::fill(reading_.zones.begin() + from, reading_.zones.begin() + to, zone); }

  // Reads the token at i; returns where the next one begins.
  int Next(int i) {
    const unsigned char b = body_[i];
    if (condition_of_ >= 0) {
      const int next = InCondition(i);
      if (next >= 0) return next;
    }
    if (b == '"') {
      int end = i + 1;
      while (end < size_ && body_[end] != '"') ++end;
      end = std::min(end + 1, size_);
      Mark(i, end, Zone::kString);
      Add(TokenKind::kString, i, end - i);
      return end;
    }
    if (b == kRemCode || b == kApostropheCode) {
      // The rest of the line is a comment.
      Add(TokenKind::kKeyword, i, 1, b);
      Mark(i + 1, size_, Zone::kComment);
      return size_;
    }
    if (b == kExtendedPrefix && i + 1 < size_ && IsExtendedSecond(body_[i + 1])) {
      Add(TokenKind::kKeyword, i, 2, ExtendedSequence(body_[i + 1]));
      return i + 2;
    }
    if (b == kDataCode) {
      // Up to the next ':' outside quotes. A code there is read as a
      // character, but stands in the body as a keyword (LIST spells it).
      Add(TokenKind::kKeyword, i, 1, b);
      int end = i + 1;
      bool quoted = false;
      while (end < size_ && (quoted || body_[end] != ':')) {
        const unsigned char c = body_[end];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == kExtendedPrefix && end + 1 < size_ && IsExtendedSecond(body_[end + 1])) {
          Add(TokenKind::kKeyword, end, 2, ExtendedSequence(body_[end + 1]));
          ++end;
        } else if (!quoted && c >= kFirstCode && c <= kLastCode) {
          Add(TokenKind::kKeyword, end, 1, c);
        }
        ++end;
      }
      Mark(i + 1, end, Zone::kDataText);
      return end;
    }
    if (b == kIfCode) {
      Add(TokenKind::kKeyword, i, 1, b);
      condition_of_ = i;
      depth_ = 0;
      return i + 1;
    }
    if (b >= kFirstCode && b <= kLastCode) {
      Add(TokenKind::kKeyword, i, 1, b);
      return LineNumbers(i, LineNumbersAfter(b, machine_));
    }
    if (IsLetter(b)) {
      int end = i + 1;
      while (end < size_ && (IsLetter(body_[end]) || IsDigit(body_[end]))) ++end;
      if (end < size_ && IsTypeSuffix(body_[end])) ++end;
      Add(TokenKind::kName, i, end - i);
      return end;
    }
    if (IsDigit(b) || (b == '.' && i + 1 < size_ && IsDigit(body_[i + 1]))) return Number(i);
    if (b != ' ') Add(TokenKind::kOther, i, 1);
    return i + 1;
  }

  // Digits and a point, then an exponent (E or D, a sign, digits).
  int Number(int i) {
    int end = i;
    while (end < size_ && (IsDigit(body_[end]) || body_[end] == '.')) ++end;
    if (end < size_ && (body_[end] == 'E' || body_[end] == 'D')) {
      int k = end + 1;
      if (k < size_ && (body_[k] == kMinusCode || body_[k] == kPlusCode || body_[k] == '-' || body_[k] == '+')) ++k;
      if (k < size_ && IsDigit(body_[k])) {
        while (k < size_ && IsDigit(body_[k])) ++k;
        end = k;
      }
    }
    Add(TokenKind::kNumber, i, end - i);
    return end;
  }

  int PastBlanks(int i) const {
    while (i < size_ && body_[i] == ' ') ++i;
    return i;
  }

  // The line number at `at`, if digits stand there: a token, and `at` past it.
  bool TakeNumber(int& at, int keyword) {
    int end = at;
    int value = 0;
    while (end < size_ && IsDigit(body_[end])) value = std::min(value * 10 + (body_[end++] - '0'), kLargestLineToken);
    if (end == at) return false;
    Add(TokenKind::kLineNumber, at, end - at, value, keyword);
    at = end;
    return true;
  }

  // The line numbers after the keyword at `keyword`, as it takes them, and
  // the commas and the minus between them; returns where the next token begins.
  int LineNumbers(int keyword, lintora::LineNumbers takes) {
    int at = keyword + 1;
    if (takes == LineNumbers::kNone) return at;
    int number = PastBlanks(at);
    switch (takes) {
      case LineNumbers::kList:
        if (!TakeNumber(number, keyword)) {
          reading_.computed.push_back(keyword);
          return at;
        }
        at = number;
        // A list after GOTO or GOSUB is ON's.
        for (;;) {
          const int comma = PastBlanks(at);
          if (comma >= size_ || body_[comma] != ',') break;
          number = PastBlanks(comma + 1);
          if (number >= size_ || !IsDigit(body_[number])) break;
          Add(TokenKind::kOther, comma, 1);
          TakeNumber(number, keyword);
          at = number;
        }
        return at;
      case LineNumbers::kMaybe:
        return TakeNumber(number, keyword) ? number : at;
      case LineNumbers::kRange: {
        if (TakeNumber(number, keyword)) at = number;
        const int minus = PastBlanks(at);
        if (minus < size_ && body_[minus] == kMinusCode) {
          Add(TokenKind::kKeyword, minus, 1, kMinusCode);
          at = minus + 1;
          number = PastBlanks(at);
          if (TakeNumber(number, keyword)) at = number;
        }
        return at;
      }
      case LineNumbers::kNone:
        break;
    }
    return at;
  }

  const unsigned char* body_;
  int size_;
  Machine machine_;
  StoredReading& reading_;
  int condition_of_ = -1;  // the IF whose condition is being read, -1 outside one
  int depth_ = 0;          // parentheses open in that condition
};

}  // namespace

LineNumbers LineNumbersAfter(unsigned char code, Machine machine) {
  if (code < kFirstCode || code > kLastCode) return LineNumbers::kNone;
  const KeywordRow& row = kKeywordRows[code - kFirstCode];
  // The Laser's own word at a code is another keyword. A code its table
  // leaves blank is never typed, but where a program holds it the Laser runs
  // it as the TRS-80 family does (DELETE 50-60, RESUME 50).
  const BlankedCode* blanked = LaserBlanked(code);
  if (machine != Machine::kGenie && (row.laser[0] != '\0' || (blanked != nullptr && blanked->use != BlankedUse::kRuns))) {
    return LineNumbers::kNone;
  }
  return row.line_numbers;
}

StoredReading ReadStored(const unsigned char* body, std::size_t size, Machine machine) {
  StoredReading reading;
  ReadStored(body, size, machine, reading);
  return reading;
}

void ReadStored(const unsigned char* body, std::size_t size, Machine machine, StoredReading& reading) {
  StoredReader(body, size, machine, reading).Read();
}

std::vector<MachineToken> KeywordsInText(const StoredReading& reading, const std::vector<int>& text_at,
                                         const unsigned char* text) {
  std::vector<MachineToken> keywords;
  for (const Token& t : reading.tokens) {
    if (t.kind != TokenKind::kKeyword) continue;
    const TextSpan span = SpanInText(t, text_at, text);
    keywords.push_back({span.from, span.to - span.from, t.value});
  }
  return keywords;
}

void ZonesInText(const StoredReading& reading, const unsigned char* body, const int* text_at, const unsigned char* text,
                 int length, bool labels, TextZone* zones) {
  static_assert(static_cast<int>(TextZone::kCode) == static_cast<int>(Zone::kCode) &&
                static_cast<int>(TextZone::kString) == static_cast<int>(Zone::kString) &&
                static_cast<int>(TextZone::kDataText) == static_cast<int>(Zone::kDataText) &&
                static_cast<int>(TextZone::kComment) == static_cast<int>(Zone::kComment));
  const int size = static_cast<int>(reading.zones.size());
  const Zone* in = reading.zones.data();
  const int first = std::min(size > 0 ? text_at[0] : length, length);
  std::fill(zones, zones + first, TextZone::kCode);
  // Run by run of body bytes in one zone: their text, up to the next run's.
  for (int k = 0; k < size;) {
    const Zone zone = in[k];
    int end = k + 1;
    while (end < size && in[end] == zone) ++end;
    const int from = std::min(text_at[k], length);
    const int to = std::min(text_at[end], length);
    if (from < to) std::fill(zones + from, zones + to, static_cast<TextZone>(zone));
    if (zone == Zone::kString) {
      // A run of strings begins at an opening quote; after each closing one,
      // what the conversion dropped stands outside.
      bool open = false;
      for (int q = k; q < end; ++q) {
        if (body[q] != '"') continue;
        if (open) {
          const int after = std::min(text_at[q] + 1, length);
          const int next = std::min(text_at[q + 1], length);
          if (after < next) std::fill(zones + after, zones + next, TextZone::kCode);
        }
        open = !open;
      }
    }
    k = end;
  }
  const int last = std::min(size > 0 ? std::max(text_at[size], first) : first, length);
  std::fill(zones + last, zones + length, TextZone::kCode);
  if (!labels) return;
  for (int k = 0; k < size; ++k) {
    const int from = text_at[k];
    if (!IsDigit(body[k]) || from >= length || text[from] != '@') continue;
    int next = k + 1;
    while (next < size && text_at[next] == from) ++next;
    std::fill(zones + from, zones + std::min(text_at[next], length), TextZone::kLabel);
    k = next - 1;
  }
}

TextSpan SpanInText(const Token& token, const std::vector<int>& text_at, const unsigned char* text) {
  const int from = text_at[static_cast<std::size_t>(token.at)];
  // Bytes made of one character or escape share its place: the token ends
  // where a later byte's text begins.
  std::size_t next = static_cast<std::size_t>(token.at + token.length);
  while (next + 1 < text_at.size() && text_at[next] <= from) ++next;
  int to = std::max(text_at[next], from + 1);
  while (to > from + 1 && IsBlank(text[to - 1])) --to;
  return {from, to};
}

}  // namespace lintora
