#include "renumber/program_lines.h"

#include <algorithm>
#include <memory>
#include <set>

#include "base/chars.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "base/platform.h"
#include "convert/conversion.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"
#include "tokenizer/reading.h"

namespace lintora {
namespace {

constexpr int kToCode = CodeOf("to");

SourceSpan SpanAt(const SourcePosition& p, std::size_t length) { return {p.offset, length, p.input_line, p.column}; }

// The digits at `offset` of the source.
std::size_t DigitsAt(const std::string& source, std::uint64_t offset) {
  std::size_t n = 0;
  while (offset + n < source.size() && IsDigit(static_cast<unsigned char>(source[offset + n]))) ++n;
  return n;
}

// Gathers, line by line, the numbers and the names of lines.
class LineGatherer : public LineObserver {
 public:
  LineGatherer(const std::string& source, Machine machine, ProgramLines& program)
      : source_(source), machine_(machine), program_(program) {}

  void Before(const LineInHand&) override {}

  void After(const LineInHand& line) override {
    // The number: the first digits of the logical line.
    const SourcePosition start = line.At(-line.BytesBefore());
    std::uint64_t at = start.offset;
    // The conversion passes over every C blank before it (a form feed, a lone CR).
    while (at < source_.size() && IsBlank(static_cast<unsigned char>(source_[at]))) ++at;
    const SourcePosition number_at{start.input_line, start.column + static_cast<int>(at - start.offset), at};
    const SourcePosition text_at = line.At(0);
    std::size_t text_length = 0;
    while (text_at.offset + text_length < source_.size() && source_[text_at.offset + text_length] != '\n' &&
           source_[text_at.offset + text_length] != '\r') {
      ++text_length;
    }
    program_.lines.push_back({line.Number(), SpanAt(number_at, DigitsAt(source_, at)), SpanAt(text_at, text_length),
                              line.record_address, line.size + 4});
    if (ValueOf(at, program_.lines.back().at.length) != line.Number()) CannotFollow(line.Number(), number_at.input_line);

    // The names of lines, as the machine reads the body.
    const std::vector<int> text_positions(line.text_at, line.text_at + line.size);
    ReadStored(line.body, static_cast<std::size_t>(line.size - 1), machine_, reading_);
    const auto text = reinterpret_cast<const unsigned char*>(line.Text());
    auto name = [&](const Token& t, int keyword) {
      // Its text: the digits, and any blanks the conversion read past between them.
      const TextSpan span = SpanInText(t, text_positions, text);
      const SourcePosition p = line.At(span.from);
      const std::uint64_t end = line.At(span.to - 1).offset + 1;
      std::size_t length = end > p.offset ? end - p.offset : 0;
      for (std::size_t k = 0; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(source_[p.offset + k]);
        if (!IsDigit(c) && c != ' ') length = 0;  // not one run of digits and blanks
      }
      if (length == 0) length = DigitsAt(source_, p.offset);
      program_.names.push_back({t.value, SpanAt(p, length), keyword, line.Number()});
      if (ValueOf(p.offset, length) != t.value) CannotFollow(line.Number(), p.input_line);
    };
    for (const Token& t : reading_.tokens) {
      if (t.kind == TokenKind::kLineNumber) name(t, line.body[t.keyword]);
    }
    const std::vector<Token>& tokens = reading_.tokens;
    for (std::size_t k = 0; k + 2 < tokens.size(); ++k) {
      const Token& go = tokens[k];
      if (go.kind != TokenKind::kName || go.length != 2 || line.body[go.at] != 'G' || line.body[go.at + 1] != 'O' ||
          tokens[k + 1].kind != TokenKind::kKeyword || tokens[k + 1].value != kToCode ||
          tokens[k + 2].kind != TokenKind::kNumber) {
        continue;
      }
      const SourcePosition from = line.At(SpanInText(go, text_positions, text).from);
      const std::uint64_t to = line.At(SpanInText(tokens[k + 2], text_positions, text).to - 1).offset + 1;
      const std::size_t length = to > from.offset ? static_cast<std::size_t>(to - from.offset) : 0;
      program_.spaced_gotos.push_back({SpanAt(from, length), source_.substr(from.offset, length), line.Number()});
    }
    for (const int keyword : reading_.computed) {
      const SourcePosition p = line.At(line.text_at[keyword]);
      std::size_t length = 0;
      while (p.offset + length < source_.size() && source_[p.offset + length] != ':' && source_[p.offset + length] != '\n' &&
             source_[p.offset + length] != '\r') {
        ++length;
      }
      std::string written = source_.substr(p.offset, length);
      while (!written.empty() && written.back() == ' ') written.pop_back();
      program_.computed.push_back({SpanAt(p, written.size()), written, line.Number()});
    }
  }

 private:
  // The number the digits (and blanks) at `at` write; -1 past the largest line token.
  int ValueOf(std::uint64_t at, std::size_t length) const {
    long long value = 0;
    for (std::size_t k = 0; k < length; ++k) {
      const unsigned char c = static_cast<unsigned char>(source_[at + k]);
      if (IsDigit(c)) value = std::min<long long>(value * 10 + (c - '0'), kLargestLineToken);
    }
    return length == 0 ? -1 : static_cast<int>(value);
  }
  void CannotFollow(int number, LineCount input_line) {
    if (!program_.cannot_follow.empty()) return;
    program_.cannot_follow = "line " + std::to_string(number) + " (input line " + std::to_string(input_line) +
                             "): a line number is written over a continued line, which renumbering cannot follow";
  }

  const std::string& source_;
  Machine machine_;
  ProgramLines& program_;
  StoredReading reading_;
};

}  // namespace

namespace {

// Reads the source that `source` holds, or that `kept` (the same string)
// gathers as it is read from `fd`.
ProgramLines ReadLines(const std::string& source, Machine machine, bool as_typed, int fd = -1, std::string* kept = nullptr) {
  ProgramLines program;
  std::unique_ptr<Conversion> conversion(new Conversion);
  conversion->rules.machine = machine;
  conversion->rules.as_typed = as_typed;
  conversion->warnings = Warnings(nullptr);
  LineGatherer gatherer(source, machine, program);
  conversion->observer = &gatherer;
  if (fd >= 0) {
    conversion->source.in.Attach(fd);
    conversion->source.in.KeepBytes(kept);
  } else {
    conversion->source.in.AttachBytes(reinterpret_cast<const unsigned char*>(source.data()), source.size());
  }
  RunPasses(*conversion);
  return program;
}

}  // namespace

ProgramLines ReadProgramLines(const std::string& source, Machine machine, bool as_typed) {
  return ReadLines(source, machine, as_typed);
}

ProgramLines ReadProgramLinesFrom(int fd, Machine machine, std::string& source) {
  source.clear();
  ProgramLines program = ReadLines(source, machine, false, fd, &source);
  // The rest, after a Ctrl-Z that ended the reading: renumbering keeps it.
  char block[kIoBlockSize];
  for (long long n; (n = platform::Read(fd, block, sizeof block)) != 0;) {
    if (n < 0) Fatal("Could not read input file.\n");
    source.append(block, static_cast<std::size_t>(n));
  }
  return program;
}

Renumbering NumberFrom(const ProgramLines& program, int first, int step) {
  Renumbering renumbering;
  long long next = first;
  for (const ProgramLine& line : program.lines) {
    if (next > kMaxLineNumber) {
      // Line numbers as the machine writes them, without separators.
      throw FatalError("numbering from " + std::to_string(first) + " by " + std::to_string(step) + " would number line " +
                       std::to_string(line.number) + " " + std::to_string(next) + ", past lintora's last line, " +
                       std::to_string(kMaxLineNumber));
    }
    renumbering.emplace(line.number, static_cast<int>(next));  // lintora takes each number once, rising
    next += step;
  }
  return renumbering;
}

std::string Renumbered(const std::string& source, Machine machine, const ProgramLines& program,
                       const Renumbering& renumbering, bool leave_computed, bool as_typed) {
  if (!program.cannot_follow.empty()) throw FatalError(program.cannot_follow);
  if (!leave_computed && !program.computed.empty()) {
    const ComputedName& c = program.computed.front();
    throw FatalError("line " + std::to_string(c.line) + " (input line " + std::to_string(c.at.input_line) + "): " +
                     c.text + " goes to a line it computes, which renumbering cannot follow (-c leaves it as it is)");
  }
  struct Change {
    std::uint64_t offset;
    std::size_t length;
    std::string digits;
  };
  std::vector<Change> changes;
  for (const ProgramLine& line : program.lines) {
    changes.push_back({line.at.offset, line.at.length, std::to_string(renumbering.at(line.number))});
  }
  for (const LineName& name : program.names) {
    const auto found = renumbering.find(name.number);
    if (found == renumbering.end()) {
      throw FatalError("line " + std::to_string(name.line) + " (input line " + std::to_string(name.at.input_line) +
                       ") names line " + std::to_string(name.number) + ", which the program does not have");
    }
    changes.push_back({name.at.offset, name.at.length, std::to_string(found->second)});
  }
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.offset < b.offset; });
  std::string result;
  result.reserve(source.size() + changes.size() * 2);
  std::uint64_t at = 0;
  for (const Change& c : changes) {
    if (c.offset < at) continue;  // one place named twice
    result.append(source, at, c.offset - at);
    result += c.digits;
    at = c.offset + c.length;
  }
  result.append(source, at, std::string::npos);

  // The renumbered program converts, and names what the old one named.
  ProgramLines again;
  try {
    again = ReadProgramLines(result, machine, as_typed);
  } catch (const FatalError& error) {
    std::string why = error.what();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    throw FatalError("the renumbered program would not convert (" + why + ")");
  }
  bool same = again.lines.size() == program.lines.size() && again.names.size() == program.names.size();
  for (std::size_t i = 0; same && i < again.lines.size(); ++i) {
    same = again.lines[i].number == renumbering.at(program.lines[i].number);
  }
  for (std::size_t i = 0; same && i < again.names.size(); ++i) {
    same = again.names[i].number == renumbering.at(program.names[i].number);
  }
  if (!same) throw FatalError("the renumbered program would not name the lines the program names");
  return result;
}

}  // namespace lintora
