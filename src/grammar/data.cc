// The grammar's DATA: the items READ takes from a DATA statement's text, and
// whether READ takes each into a number.
#include <algorithm>
#include <string>

#include "base/chars.h"
#include "grammar/grammar_reader.h"

namespace lintora::grammar_detail {

// The items of DATA as READ takes them, from its text.
void GrammarReader::Data(const Lexeme& data, int end) {
  int i = data.at + data.length;
  while (i <= end) {
    int j = i;
    bool quoted = false;
    while (j < end && (quoted || body_[j] != ',')) {
      if (body_[j] == '"') quoted = !quoted;
      ++j;
    }
    out_.facts.data_items.push_back(Item(i, j));
    i = j + 1;
  }
}

// One item, the body bytes [from, to): its text without the blanks around
// it, and how READ takes it.
DataItem GrammarReader::Item(int from, int to) const {
  int a = from, b = to;
  while (a < b && body_[a] == ' ') ++a;
  while (b > a && body_[b - 1] == ' ') --b;
  DataItem item{a, b - a, false, true, false};
  if (a == b) {
    item.at = from;
    item.number = true;  // an empty item reads 0
    return item;
  }
  for (int k = a; k < b; ++k) {
    if (body_[k] >= kFirstCode || body_[k] == '&') item.unknown = true;
  }
  if (body_[a] == '"') {
    int close = a + 1;
    while (close < b && body_[close] != '"') ++close;
    item.readable = close >= b - 1;  // nothing but blanks after its closing quote
    return item;
  }
  // A number: a sign, digits with one point, an exponent; blanks anywhere.
  std::string text;
  for (int k = a; k < b; ++k) {
    if (body_[k] != ' ') text += static_cast<char>(ToUpper(body_[k]));
  }
  std::size_t p = 0;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  bool digits = false, point = false;
  for (; p < text.size() && (IsDigit(static_cast<unsigned char>(text[p])) || (text[p] == '.' && !point)); ++p) {
    if (text[p] == '.') point = true;
    else digits = true;
  }
  if (digits && p < text.size() && (text[p] == 'E' || text[p] == 'D')) {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    while (p < text.size() && IsDigit(static_cast<unsigned char>(text[p]))) ++p;
  }
  item.number = digits && p == text.size();
  // What READ makes of a sign or a point alone, or of a stray exponent, is
  // not known: only a character no number holds, or a second point, makes
  // an item surely no number.
  if (!item.number) {
    const bool other = text.find_first_not_of("0123456789+-.ED%!#") != std::string::npos;
    const bool second_point = std::count(text.begin(), text.end(), '.') > 1;
    if (!other && !second_point) item.unknown = true;
  }
  return item;
}

}  // namespace lintora::grammar_detail
