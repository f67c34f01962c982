// A document as the editor holds it: its bytes, its lines, and the editor's
// positions in it (a line and a character counted in UTF-16 code units).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lintora {

/// A position as the language server protocol gives it.
struct TextPosition {
  int line = 0;       ///< from 0
  int character = 0;  ///< UTF-16 code units from the line's start
};

/// The text of a document, with its lines indexed.
class DocumentText {
 public:
  explicit DocumentText(std::string text = "") : text_(std::move(text)) { Index(); }
  const std::string& Bytes() const { return text_; }
  /// The byte of `position`, within its line (its end when past it).
  std::size_t Offset(const TextPosition& position) const;
  /// The position of byte `offset`.
  TextPosition Position(std::size_t offset) const;
  /// The bytes of line `line` (from 0), without its line end.
  std::string Line(int line) const;
  /// Where line `line` begins; the text's size past the last.
  std::size_t LineStart(int line) const;
  int LineCount() const { return static_cast<int>(starts_.size()); }
  /// Replaces the text from `from` to `to` with `with`.
  void Replace(const TextPosition& from, const TextPosition& to, const std::string& with);

 private:
  void Index();
  std::string text_;
  std::vector<std::size_t> starts_;  // of each line
  std::vector<bool> plain_;          // of each line: ASCII alone, a byte a code unit
};

}  // namespace lintora
