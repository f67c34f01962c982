#include "lsp/program_index.h"

#include <memory>

#include "base/chars.h"
#include "base/fatal.h"
#include "convert/conversion.h"
#include "source/labels.h"
#include "tokenizer/keywords.h"
#include "tokenizer/reading.h"

namespace lintora {
namespace {

// The keywords, names, numbers, strings and the comment of a line's body
// (`reading`, `text_at` its bytes' places in `written`), where their text stands.
void AddPieces(const LineInHand& line, const StoredReading& reading, const std::vector<int>& text_at,
               const std::string& written, ProgramIndex& index) {
  const auto text = reinterpret_cast<const unsigned char*>(written.c_str());
  // An escape: one body byte made of more text than one character (\{41}, \::, %a).
  for (std::size_t b = 0; b + 1 < text_at.size(); ++b) {
    const int from = text_at[b], to = text_at[b + 1];
    if (to - from >= 2 && from < static_cast<int>(written.size()) && (written[static_cast<std::size_t>(from)] == '\\' ||
                                                                       written[static_cast<std::size_t>(from)] == '%')) {
      index.pieces.push_back({line.At(from).offset, static_cast<std::size_t>(to - from), TextKind::kEscape});
    }
  }
  for (const Token& t : reading.tokens) {
    const TextSpan span = SpanInText(t, text_at, text);
    // A label reference's line number stands where the reference is written: its label piece tells of it.
    if ((t.kind == TokenKind::kNumber || t.kind == TokenKind::kLineNumber) && text[span.from] == '@') continue;
    const std::uint64_t offset = line.At(span.from).offset;
    const auto length = static_cast<std::size_t>(span.to - span.from);
    switch (t.kind) {
      case TokenKind::kKeyword:
        index.keywords.push_back({offset, length, t.value});
        if (t.value == kRemCode || t.value == kApostropheCode) {
          // The comment: the rest of the statement text.
          const std::size_t rest = written.size() > static_cast<std::size_t>(span.to) ? written.size() - static_cast<std::size_t>(span.to) : 0;
          if (rest > 0) index.pieces.push_back({line.At(span.to).offset, rest, TextKind::kComment});
        }
        break;
      case TokenKind::kName:
        index.pieces.push_back({offset, length, TextKind::kName});
        break;
      case TokenKind::kNumber:
      case TokenKind::kLineNumber:
        index.pieces.push_back({offset, length, TextKind::kNumber});
        break;
      case TokenKind::kString:
        index.pieces.push_back({offset, length, TextKind::kString});
        break;
      case TokenKind::kOther:
        break;
    }
  }
}

// Labels mode: the lines, and where each label is named.
class LabelGatherer : public LineObserver {
 public:
  LabelGatherer(ProgramIndex& index, Machine machine) : index_(index), machine_(machine) {}

  void Before(const LineInHand& line) override { written_ = line.Text(); }

  void After(const LineInHand& line) override {
    const SourcePosition at = line.At(0);
    index_.records.push_back({line.Number(), {at.offset, 0, at.input_line, at.column}, {at.offset, 0, at.input_line, at.column},
                              line.record_address, line.size + 4});
    const LabelTable& labels = *line.Labels();
    if (named_.size() < static_cast<std::size_t>(labels.defined)) named_.resize(static_cast<std::size_t>(labels.defined));
    // Each reference: the digits of the line it names, where its '@' is written.
    const std::vector<int> text_at(line.text_at, line.text_at + line.size);
    ReadStored(line.body, static_cast<std::size_t>(line.size - 1), machine_, reading_);
    for (int b = 0; b + 1 < line.size; ++b) {
      const auto i = static_cast<std::size_t>(text_at[static_cast<std::size_t>(b)]);
      if (!IsDigit(line.body[b]) || i >= written_.size() || written_[i] != '@') continue;
      if (b > 0 && text_at[static_cast<std::size_t>(b) - 1] == static_cast<int>(i)) continue;  // the same reference's digits
      const int slot = FindReference(labels, written_.c_str() + i + 1);
      if (slot < 0) continue;
      const auto k = static_cast<std::size_t>(slot);
      const SourcePosition p = line.At(static_cast<int>(i) + 1);
      named_[k].push_back({p.offset, labels.label_lengths[k], p.input_line, p.column});
      index_.pieces.push_back({line.At(static_cast<int>(i)).offset, 1u + labels.label_lengths[k], TextKind::kLabel});
    }
    AddPieces(line, reading_, text_at, written_, index_);
  }

  std::vector<std::vector<SourceSpan>> named_;

 private:
  ProgramIndex& index_;
  Machine machine_;
  std::string written_;
  StoredReading reading_;
};

// Numbered mode: the keywords of each line where their text stands.
class KeywordGatherer : public LineObserver {
 public:
  KeywordGatherer(ProgramIndex& index, Machine machine) : index_(index), machine_(machine) {}
  void Before(const LineInHand& line) override { written_ = line.Text(); }
  void After(const LineInHand& line) override {
    const std::vector<int> text_at(line.text_at, line.text_at + line.size);
    ReadStored(line.body, static_cast<std::size_t>(line.size - 1), machine_, reading_);
    AddPieces(line, reading_, text_at, written_, index_);
  }

 private:
  ProgramIndex& index_;
  Machine machine_;
  StoredReading reading_;
  std::string written_;
};

}  // namespace

ProgramIndex IndexProgram(const std::string& text, const DocumentSettings& settings) {
  ProgramIndex index;
  try {
    if (!settings.labels) {
      index.lines = ReadProgramLines(text, settings.machine);
      index.records = index.lines.lines;
    }
    std::unique_ptr<Conversion> conversion(new Conversion);
    conversion->rules.machine = settings.machine;
    conversion->rules.labels = settings.labels;
    conversion->rules.first_line = settings.first_line;
    conversion->rules.step = settings.step;
    conversion->rules.as_typed = settings.as_typed && !settings.labels;
    conversion->warnings = nullptr;
    LabelGatherer labels(index, settings.machine);
    KeywordGatherer keywords(index, settings.machine);
    if (settings.labels) {
      conversion->observer = &labels;
    } else {
      conversion->observer = &keywords;
    }
    conversion->source.in.AttachBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    RunPasses(*conversion);
    if (settings.labels) {
      const LabelTable& table = conversion->labels;
      for (int k = 0; k < table.defined; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        LabelUse use{std::string(table.labels[slot].data(), table.label_lengths[slot]), table.label_lines[slot], {}, {}};
        // The definition: `@name:` on the physical line it was read from.
        std::size_t start = 0;
        for (LineCount line = 1; line < table.label_input_lines[slot] && start < text.size(); ++line) {
          start = text.find('\n', start);
          start = start == std::string::npos ? text.size() : start + 1;
        }
        const std::size_t found = text.find("@" + use.name, start);
        if (found != std::string::npos) {
          use.defined = {found + 1, use.name.size(), table.label_input_lines[slot], static_cast<int>(found - start) + 2};
        }
        if (slot < labels.named_.size()) use.named = labels.named_[slot];
        index.labels.push_back(std::move(use));
      }
    }
    index.read = true;
  } catch (const FatalError&) {
    index.read = false;
  }
  return index;
}

}  // namespace lintora
