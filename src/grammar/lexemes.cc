// The grammar's lexemes: the reading's tokens as the ROM's interpreter takes
// them, names joined across blanks (A B is AB), numbers with their digits
// across blanks and cut at a second point, and the number reader that gives
// a number's value. Each IF is paired with its ELSE here too.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/chars.h"
#include "grammar/grammar_reader.h"

namespace lintora::grammar_detail {

double NumberValue(const unsigned char* p, int n) {
  // Digits alone, as most numbers are: their value is exact as it is summed.
  long long whole = 0;
  int digits = 0;
  bool plain = true;
  for (int i = 0; i < n && plain; ++i) {
    if (p[i] == ' ') continue;
    plain = IsDigit(p[i]) && ++digits <= 15;
    whole = whole * 10 + (p[i] - '0');
  }
  if (plain) return static_cast<double>(whole);
  std::string text;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (c == ' ') continue;
    if (c == 'D' || c == 'd') {
      text += 'E';
    } else if (c == kMinusCode || c == kPlusCode) {
      text += c == kMinusCode ? '-' : '+';
    } else if (c != '%' && c != '!' && c != '#') {
      text += static_cast<char>(c);
    }
  }
  return std::strtod(text.c_str(), nullptr);
}

// The tokens as the interpreter takes them.
void GrammarReader::Lexemes(const StoredReading& reading) {
  const std::vector<Token>& tokens = reading.tokens;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (reading.zones[static_cast<std::size_t>(t.at)] == Zone::kDataText) continue;
    switch (t.kind) {
      case TokenKind::kKeyword:
        lexemes_.push_back({Lex::kKeyword, t.at, t.length, t.value});
        if (t.value == kThenCode || t.value == kElseCode) out_.statement_ends.push_back(t.at);
        break;
      case TokenKind::kLineNumber:
        lexemes_.push_back({Lex::kLineNumber, t.at, t.length, t.value});
        break;
      case TokenKind::kString:
        lexemes_.push_back({Lex::kString, t.at, t.length});
        break;
      case TokenKind::kOther:
        lexemes_.push_back({Lex::kChar, t.at, t.length, body_[t.at]});
        if (body_[t.at] == ':') out_.statement_ends.push_back(t.at);
        break;
      case TokenKind::kName:
        i = Name(tokens, i);
        break;
      case TokenKind::kNumber:
        i = Number(tokens, i);
        break;
    }
  }
}

bool GrammarReader::BlanksOnly(int from, int to) const {
  for (int i = from; i < to; ++i) {
    if (body_[i] != ' ') return false;
  }
  return true;
}

bool GrammarReader::DigitsOnly(const Token& t) const {
  for (int i = t.at; i < t.at + t.length; ++i) {
    if (!IsDigit(body_[i])) return false;
  }
  return true;
}

bool GrammarReader::DigitsOnlyLexeme(const Lexeme& l) const {
  for (int i = l.at; i < l.at + l.length; ++i) {
    if (!IsDigit(body_[i]) && body_[i] != ' ') return false;
  }
  return true;
}

// A name, and the letters and digits after it across blanks: A B is AB.
std::size_t GrammarReader::Name(const std::vector<Token>& tokens, std::size_t i) {
  const Token& t = tokens[i];
  Lexeme l{Lex::kName, t.at, t.length};
  std::string letters;
  auto take = [&](const Token& part) {
    for (int k = part.at; k < part.at + part.length; ++k) {
      const unsigned char c = body_[k];
      if (IsLetter(c) || IsDigit(c)) {
        letters += static_cast<char>(ToUpper(c));
      } else {
        l.key.suffix = static_cast<char>(c);
      }
    }
  };
  take(t);
  while (l.key.suffix == 0 && i + 1 < tokens.size()) {
    const Token& next = tokens[i + 1];
    const bool joins = (next.kind == TokenKind::kName || (next.kind == TokenKind::kNumber && DigitsOnly(next))) &&
                       BlanksOnly(l.at + l.length, next.at);
    if (!joins) break;
    take(next);
    l.length = next.at + next.length - l.at;
    ++i;
  }
  l.key.first = letters[0];
  l.key.second = letters.size() > 1 ? letters[1] : '\0';
  l.bad_suffix = laser_ && (l.key.suffix == '!' || l.key.suffix == '#');
  lexemes_.push_back(l);
  return i;
}

// A number: its digits across blanks (1 2 is 12), cut before a second
// point (1.2.3 is 1.2 and .3), with E or D alone as an empty exponent and
// a type suffix.
std::size_t GrammarReader::Number(const std::vector<Token>& tokens, std::size_t i) {
  const Token& t = tokens[i];
  int from = t.at;
  int end = t.at + t.length;
  while (i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::kNumber && DigitsOnly(tokens[i + 1]) &&
         BlanksOnly(end, tokens[i + 1].at)) {
    end = tokens[i + 1].at + tokens[i + 1].length;
    ++i;
  }
  // Each piece ends before a second point.
  for (;;) {
    int points = 0;
    int cut = end;
    for (int k = from; k < end; ++k) {
      if (body_[k] == '.' && ++points == 2) {
        cut = k;
        break;
      }
    }
    if (cut == end) break;
    lexemes_.push_back({Lex::kNumber, from, cut - from, 0, {}, false, false, NumberValue(body_ + from, cut - from)});
    from = cut;
  }
  Lexeme l{Lex::kNumber, from, end - from};
  bool exponent = false;
  for (int k = from; k < end; ++k) exponent = exponent || body_[k] == 'E' || body_[k] == 'D';
  if (!exponent && i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::kName && tokens[i + 1].at == end) {
    const unsigned char c = body_[end];
    if (c == 'E' || c == 'D') {
      if (tokens[i + 1].length == 1) {
        l.length = end + 1 - from;
        ++i;
      } else {
        l.unknown = true;
      }
    }
  }
  if (i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::kOther && BlanksOnly(from + l.length, tokens[i + 1].at)) {
    const unsigned char c = body_[tokens[i + 1].at];
    if (c == '%' || c == '!' || c == '#') {
      l.length = tokens[i + 1].at + 1 - from;
      ++i;
    }
  }
  l.value = NumberValue(body_ + from, l.length);
  lexemes_.push_back(l);
  return i;
}

// Each IF's ELSE: the first ELSE that begins a statement after it and is
// not an IF's within it.
void GrammarReader::PairElses() {
  else_of_.assign(lexemes_.size(), kNone);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < lexemes_.size(); ++i) {
    const Lexeme& l = lexemes_[i];
    if (l.kind != Lex::kKeyword) continue;
    if (l.code == kIfCode) open.push_back(i);
    if (l.code == kElseCode && i > 0 && !open.empty()) {
      const Lexeme& before = lexemes_[i - 1];
      if ((before.kind == Lex::kChar && before.code == ':') || (before.kind == Lex::kKeyword && before.code == kThenCode)) {
        else_of_[open.back()] = i;
        open.pop_back();
      }
    }
  }
}

}  // namespace lintora::grammar_detail
