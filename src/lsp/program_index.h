// What an editor asks of a program's lines: each line's number or label,
// where it is named, its address and size, and the keywords as the file's
// mode stores them; read by the conversion, as lintora reads the file.
#pragma once

#include <string>
#include <vector>

#include "lsp/settings.h"
#include "renumber/program_lines.h"

namespace lintora {

/// A label: where it is defined and where it is named.
struct LabelUse {
  std::string name;
  int line;  ///< the BASIC line it marks
  SourceSpan defined;            ///< its name in `@name:`
  std::vector<SourceSpan> named; ///< each name in `@name`, without the @
};

/// A keyword where its text stands.
struct KeywordSpan {
  std::uint64_t offset;
  std::size_t length;
  int code;  ///< its code, or 0x100 + n for an extended name
};

/// What a piece of the text is to the machine, besides keywords.
enum class TextKind { kName, kNumber, kString, kComment, kLabel, kEscape };

/// A piece of the text and what it is.
struct TextPiece {
  std::uint64_t offset;
  std::size_t length;
  TextKind kind;
};

/// A program's lines for an editor.
struct ProgramIndex {
  bool read = false;               ///< the conversion took the text
  ProgramLines lines;              ///< numbered mode: numbers and their names
  std::vector<LabelUse> labels;    ///< labels mode
  std::vector<ProgramLine> records;  ///< each line's record, labels mode too
  std::vector<KeywordSpan> keywords;
  std::vector<TextPiece> pieces;  ///< names, numbers, strings, comments, label names, escapes
};

/// Reads `text` by `settings`; a text lintora refuses gives an index not read.
ProgramIndex IndexProgram(const std::string& text, const DocumentSettings& settings);

}  // namespace lintora
