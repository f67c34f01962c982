#include "lsp/text.h"

#include <algorithm>

namespace lintora {
namespace {

// UTF-16 code units of the character whose UTF-8 encoding begins with `b`;
// 0 for a continuation byte, 1 for a byte of no encoding.
int UnitsOf(unsigned char b) {
  if ((b & 0xC0) == 0x80) return 0;
  return b >= 0xF0 && b < 0xF8 ? 2 : 1;
}

}  // namespace

void DocumentText::Index() {
  starts_.assign(1, 0);
  plain_.assign(1, true);
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (static_cast<unsigned char>(text_[i]) >= 0x80) plain_.back() = false;
    if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 == text_.size() || text_[i + 1] != '\n'))) {
      starts_.push_back(i + 1);
      plain_.push_back(true);
    }
  }
}

std::size_t DocumentText::LineStart(int line) const {
  if (line < 0) return 0;
  if (line >= LineCount()) return text_.size();
  return starts_[static_cast<std::size_t>(line)];
}

std::string DocumentText::Line(int line) const {
  const std::size_t from = LineStart(line);
  std::size_t to = LineStart(line + 1);
  while (to > from && (text_[to - 1] == '\n' || text_[to - 1] == '\r')) --to;
  return text_.substr(from, to - from);
}

std::size_t DocumentText::Offset(const TextPosition& position) const {
  if (position.line >= LineCount()) return text_.size();
  std::size_t at = LineStart(position.line);
  const std::size_t end = at + Line(position.line).size();
  for (int units = 0; at < end;) {
    const int n = UnitsOf(static_cast<unsigned char>(text_[at]));
    if (units + n > position.character) break;
    units += n;
    ++at;
    while (at < end && UnitsOf(static_cast<unsigned char>(text_[at])) == 0) ++at;
  }
  return at;
}

TextPosition DocumentText::Position(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const int line = static_cast<int>(after - starts_.begin()) - 1;
  const std::size_t start = starts_[static_cast<std::size_t>(line)];
  if (plain_[static_cast<std::size_t>(line)]) return {line, static_cast<int>(offset - start)};
  int units = 0;
  for (std::size_t i = start; i < offset; ++i) units += UnitsOf(static_cast<unsigned char>(text_[i]));
  return {line, units};
}

void DocumentText::Replace(const TextPosition& from, const TextPosition& to, const std::string& with) {
  const std::size_t a = Offset(from);
  const std::size_t b = std::max(a, Offset(to));
  text_.replace(a, b - a, with);
  Index();
}

}  // namespace lintora
