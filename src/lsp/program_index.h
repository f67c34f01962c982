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
struct KindOfText {
  std::uint64_t offset;
  std::size_t length;
  TextKind kind;
};

/// A line lintora refuses: its physical line (from 1) and lintora's message.
struct RefusedLine {
  LineCount line;
  std::string message;
  std::string label;  ///< the label an undefined-label refusal names, or ""
  long long column = 0;  ///< where in the line the checker places it, from 1; 0 for the line's start
};

/// A text as far as lintora reads it: each physical line lintora refuses
/// emptied (its line end kept), so that the lines around it still convert.
struct ReadableText {
  std::string text;                  ///< the text with the refused lines emptied
  std::vector<RefusedLine> refused;  ///< in the order they were met
  /// Where bytes were taken out: their place in `text` and how many.
  std::vector<std::pair<std::size_t, std::size_t>> removed;
  /// The place in the original text of byte `offset` of `text`.
  std::size_t Original(std::size_t offset) const;
};

/// Reads `text` by `settings`, emptying each line lintora refuses (up to a
/// bound), until the rest converts.
ReadableText ReadAround(const std::string& text, const DocumentSettings& settings);

/// A program's lines for an editor.
struct ProgramIndex {
  bool read = false;               ///< the conversion took the text (around its refused lines)
  ProgramLines lines;              ///< numbered mode: numbers and their names
  std::vector<LabelUse> labels;    ///< labels mode
  std::vector<ProgramLine> records;  ///< each line's record, labels mode too
  std::vector<KeywordSpan> keywords;
  std::vector<KindOfText> pieces;  ///< names, numbers, strings, comments, label names, escapes
};

/// Each line's number and stored body, as lintora converts `text` by
/// `settings`, in order; false where lintora refuses the text.
bool StoredLines(const std::string& text, const DocumentSettings& settings, std::vector<std::string>& lines);

/// Reads a text by `settings` around the lines lintora refuses (`readable`,
/// from ReadAround); every place in the index is a place in the original text.
ProgramIndex IndexProgram(const ReadableText& readable, const DocumentSettings& settings);

}  // namespace lintora
