#include "lsp/program_index.h"

#include <algorithm>
#include <map>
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
  LabelGatherer(ProgramIndex& index, Machine machine, const std::string& source)
      : index_(index), machine_(machine), source_(source) {}

  void Before(const LineInHand& line) override { written_ = line.Text(); }

  void After(const LineInHand& line) override {
    const SourcePosition at = line.At(0);
    // The labels this line defines: `@name:` in the text before its statement,
    // on the logical line's first physical line.
    const LabelTable& table = *line.Labels();
    const SourcePosition first = line.At(-line.BytesBefore());
    for (int k = 0; k < table.defined; ++k) {
      const auto slot = static_cast<std::size_t>(k);
      if (table.label_lines[slot] != line.Number() || definitions_.count(slot) != 0) continue;
      const std::string name = "@" + std::string(table.labels[slot].data(), table.label_lengths[slot]);
      const std::size_t found = source_.find(name, first.offset);
      if (found == std::string::npos || found >= at.offset) continue;
      const LineCount physical = first.input_line + static_cast<LineCount>(std::count(source_.begin() + static_cast<std::ptrdiff_t>(first.offset),
                                                                                       source_.begin() + static_cast<std::ptrdiff_t>(found), '\n'));
      std::size_t start = source_.rfind('\n', found);
      start = start == std::string::npos ? 0 : start + 1;
      definitions_[slot] = {found + 1, table.label_lengths[slot], physical, static_cast<int>(found - start) + 2};
    }
    // Its statement text: on the physical line it begins on.
    std::size_t length = 0;
    while (at.offset + length < source_.size() && source_[at.offset + length] != '\n' && source_[at.offset + length] != '\r') {
      ++length;
    }
    index_.records.push_back({line.Number(), {at.offset, 0, at.input_line, at.column}, {at.offset, length, at.input_line, at.column},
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
  std::map<std::size_t, SourceSpan> definitions_;  // by label slot, where a line defines it

 private:
  ProgramIndex& index_;
  Machine machine_;
  const std::string& source_;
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

std::size_t ReadableText::Original(std::size_t offset) const {
  std::size_t original = offset;
  for (const auto& [at, length] : removed) {
    if (at <= offset) original += length;
  }
  return original;
}

namespace {

// Runs the conversion of `text` by `settings`, told to `observer`; the conversion as it ends.
std::unique_ptr<Conversion> Convert(const std::string& text, const DocumentSettings& settings, LineObserver* observer) {
  ConversionRules rules;
  rules.machine = settings.machine;
  rules.labels = settings.labels;
  rules.first_line = settings.first_line;
  rules.step = settings.step;
  rules.as_typed = settings.as_typed;
  return ConvertText(text, rules, observer);
}

// lintora's message without its line ("line 4: ") and its line feed.
std::string Reason(const std::string& message) { return PartsOf(message).text; }

// Shifts every place of `index` from the readable text's to the original's.
void ToOriginal(const ReadableText& readable, ProgramIndex& index) {
  if (readable.removed.empty()) return;
  auto span = [&](SourceSpan& s) { s.offset = readable.Original(s.offset); };
  for (ProgramLine& l : index.lines.lines) span(l.at), span(l.statement);
  for (LineName& n : index.lines.names) span(n.at);
  for (ComputedName& c : index.lines.computed) span(c.at);
  for (ProgramLine& l : index.records) span(l.at), span(l.statement);
  for (LabelUse& use : index.labels) {
    span(use.defined);
    for (SourceSpan& s : use.named) span(s);
  }
  for (KeywordSpan& k : index.keywords) k.offset = readable.Original(k.offset);
  for (KindOfText& p : index.pieces) p.offset = readable.Original(p.offset);
}

}  // namespace

namespace {

// Keeps each line's number and body.
class BodyKeeper : public LineObserver {
 public:
  explicit BodyKeeper(std::vector<std::string>& lines) : lines_(lines) {}
  void Before(const LineInHand&) override {}
  void After(const LineInHand& line) override {
    lines_.push_back(std::to_string(line.Number()) + " " +
                     std::string(reinterpret_cast<const char*>(line.body), static_cast<std::size_t>(line.size)));
  }

 private:
  std::vector<std::string>& lines_;
};

}  // namespace

bool StoredLines(const std::string& text, const DocumentSettings& settings, std::vector<std::string>& lines) {
  lines.clear();
  BodyKeeper keeper(lines);
  try {
    Convert(text, settings, &keeper);
    return true;
  } catch (const FatalError&) {
    return false;
  }
}

ReadableText ReadAround(const std::string& text, const DocumentSettings& settings) {
  constexpr int kMostRefused = 100;  // past this many, the rest is not read
  ReadableText readable{text, {}, {}};
  for (int tries = 0; tries <= kMostRefused; ++tries) {
    try {
      Convert(readable.text, settings, nullptr);
      return readable;
    } catch (const FatalError& error) {
      const LineCount line = static_cast<LineCount>(error.problem().line);
      // The physical line's bytes, its line end kept.
      std::size_t from = 0;
      for (LineCount l = 1; l < line && from < readable.text.size(); ++l) {
        from = readable.text.find('\n', from);
        from = from == std::string::npos ? readable.text.size() : from + 1;
      }
      std::size_t to = readable.text.find('\n', from);
      if (to == std::string::npos) to = readable.text.size();
      if (to > from && readable.text[to - 1] == '\r') --to;
      // A refusal of the program from here on (too big, too many labels,
      // numbers past the last) is one error: the lines after it are not read.
      const std::string& id = error.problem().id;
      if (id == "program-too-big" || id == "too-many-labels" || id == "numbers-past-9999") to = readable.text.size();
      if (line < 1 || tries == kMostRefused) {
        // Nothing more can be read around: the whole text is refused.
        readable.refused.push_back({line < 1 ? 1 : line, Reason(error.what()), "", 0});
        readable.text.clear();
        readable.removed.assign(1, {0, text.size()});
        return readable;
      }
      readable.refused.push_back({line, Reason(error.what()), error.problem().id == "undefined-label" ? error.problem().name : "", 0});
      if (to == from) {
        // An empty line refused: nothing to take out; read no further.
        readable.text.clear();
        readable.removed.assign(1, {0, text.size()});
        return readable;
      }
      // Places already recorded after `from` move back by the bytes taken out.
      readable.removed.push_back({from, to - from});
      for (auto& r : readable.removed) {
        if (&r != &readable.removed.back() && r.first > from) r.first -= to - from;
      }
      readable.text.erase(from, to - from);
    }
  }
  return readable;
}

ProgramIndex IndexProgram(const ReadableText& readable, const DocumentSettings& settings) {
  ProgramIndex index;
  const std::string& text = readable.text;
  try {
    if (!settings.labels) {
      index.lines = ReadProgramLines(text, settings.machine, settings.as_typed);
      index.records = index.lines.lines;
    }
    LabelGatherer labels(index, settings.machine, text);
    KeywordGatherer keywords(index, settings.machine);
    const std::unique_ptr<Conversion> conversion =
        Convert(text, settings, settings.labels ? static_cast<LineObserver*>(&labels) : &keywords);
    if (settings.labels) {
      const LabelTable& table = conversion->labels;
      for (int k = 0; k < table.defined; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        LabelUse use{std::string(table.labels[slot].data(), table.label_lengths[slot]), table.label_lines[slot], {}, {}};
        const auto defined = labels.definitions_.find(slot);
        if (defined != labels.definitions_.end()) {
          use.defined = defined->second;
        } else {
          // A label-only line: `@name` on the physical line it was read from.
          std::size_t start = 0;
          for (LineCount line = 1; line < table.label_input_lines[slot] && start < text.size(); ++line) {
            start = text.find('\n', start);
            start = start == std::string::npos ? text.size() : start + 1;
          }
          const std::size_t found = text.find("@" + use.name, start);
          if (found != std::string::npos) {
            use.defined = {found + 1, use.name.size(), table.label_input_lines[slot], static_cast<int>(found - start) + 2};
          }
        }
        if (slot < labels.named_.size()) use.named = labels.named_[slot];
        index.labels.push_back(std::move(use));
      }
    }
    index.read = true;
  } catch (const FatalError&) {
    index = ProgramIndex{};
  }
  ToOriginal(readable, index);
  return index;
}

}  // namespace lintora
