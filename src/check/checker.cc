// The checker: its reading of each line as the conversion runs, the rules run
// over it, and the findings and edits it keeps.
#include "check/checker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "check/checker_reading.h"
#include "source/labels.h"

namespace lintora {

using namespace checking;  // NOLINT: the checker's own shared names

Checker::Checker(Machine machine, bool numbered, bool as_typed, KindSet kinds)
    : machine_(machine),
      numbered_(numbered),
      as_typed_(as_typed),
      kinds_(kinds),
      typed_(std::make_unique<StatementBuffers>()),
      line_(std::make_unique<Line>()),
      fixed_line_(std::make_unique<Line>()),
      scratch_(std::make_unique<StatementBuffers>()) {
  scratch_->map_text = true;
  group_of_key_.fill(-1);
}

Checker::~Checker() = default;

void Checker::Report(Kind kind, const Line&, int at, std::string message, std::vector<TextEdit> edits, int through) {
  if (!kinds_[static_cast<std::size_t>(kind)]) {
    // Not looked for, and not to be told again as a syntax error.
    if (SaysTheMachineStops(kind)) silenced_.push_back(at);
    return;
  }
  spots_.push_back({kind, at, std::move(message), std::move(edits), through});
}

void Checker::Before(const LineInHand&) {}

void Checker::After(const LineInHand& line) {
  if (as_typed_) {
    TypedLineDone(line);
  } else {
    StoredLineDone(line);
  }
}

void Checker::Finish(const ProgramDone& program) {
  if (as_typed_) {
    FinishTyped(program);
  } else {
    FinishStored(program);
  }
}

void Checker::Prepare(Line& line, const LineInHand& hand, const char* text, const char* marked_text,
                      const unsigned char* body, const int* text_at, int size) {
  line.hand = &hand;
  line.body = body;
  line.text_at = text_at;
  line.body_size = size - 1;
  line.orig = reinterpret_cast<const unsigned char*>(text);
  line.raw = reinterpret_cast<const unsigned char*>(marked_text);
  line.length = static_cast<int>(std::strlen(text));
  // The second byte of an extended keyword is no code of its own.
  std::memcpy(line.codes.data(), marked_text, static_cast<std::size_t>(line.length) + 1);
  unsigned char* codes = line.codes.data();
  for (auto* prefix = static_cast<unsigned char*>(std::memchr(codes, kExtendedPrefix, static_cast<std::size_t>(line.length)));
       prefix != nullptr && prefix + 1 < codes + line.length;) {
    unsigned char* next = prefix + 1;
    if (IsExtendedSecond(*next)) *next++ = kPlaceholder;
    prefix = static_cast<unsigned char*>(std::memchr(next, kExtendedPrefix, static_cast<std::size_t>(codes + line.length - next)));
  }
  line.marked = line.codes.data();
  line.MarkLetters();
  line.written = nullptr;
  line.origin = nullptr;
}

void Checker::Analyze(Line& line, int size) {
  // The comment keyword reads 0x00 until it is written back, and 0x93 after.
  const auto length = static_cast<std::size_t>(line.length);
  const void* nul = std::memchr(line.marked, 0, length);
  const void* rem = std::memchr(line.marked, kRemCode, nul == nullptr ? length : static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - line.marked));
  const void* comment = rem != nullptr ? rem : nul;
  line.end = comment == nullptr ? line.length : static_cast<int>(static_cast<const unsigned char*>(comment) - line.marked);
  // Strings, then the text after DATA, then the comment.
  // A string runs from a quote to the next, both quotes in it.
  bool in_string = false;
  for (int i = 0; i < line.end;) {
    const void* quote = std::memchr(line.orig + i, '"', static_cast<std::size_t>(line.end - i));
    const int stop = quote == nullptr ? line.end : static_cast<int>(static_cast<const unsigned char*>(quote) - line.orig);
    std::fill(line.zone.begin() + i, line.zone.begin() + stop, in_string ? kString : kCode);
    if (stop == line.end) break;
    line.zone[static_cast<std::size_t>(stop)] = kString;
    in_string = !in_string;
    i = stop + 1;
  }
  std::fill(line.zone.begin() + line.end, line.zone.begin() + line.length, kComment);
  if (!numbered_) {
    // A label reference becomes a line number: the machine never sees its name.
    for (int i = 0; i < line.end; ++i) {
      if (line.orig[i] != '@' || line.zone[static_cast<std::size_t>(i)] == kComment || (i > 0 && line.orig[i - 1] == '\\')) {
        continue;
      }
      // The reference is as long as the name of the label it names.
      const LabelTable& labels = *line.hand->Labels();
      const int slot = FindReference(labels, reinterpret_cast<const char*>(line.orig) + i + 1);
      int j = i + 1;
      if (slot >= 0) {
        j = std::min(line.end, i + 1 + labels.label_lengths[static_cast<std::size_t>(slot)]);
      } else {
        while (j < line.end && line.orig[j] != ' ' && line.orig[j] != ':' && !IsControl(line.orig[j])) ++j;
      }
      for (int k = i; k < j; ++k) line.zone[static_cast<std::size_t>(k)] = kLabel;
      i = j - 1;
    }
  }
  for (int i = 0; (i = NextByteOf(line.orig, i, line.end, '\'', '\'', false, line.marked, kData)) < line.end; ++i) {
    if (line.marked[i] != kData && line.orig[i] != '\'') continue;
    if (line.zone[static_cast<std::size_t>(i)] != kCode) continue;
    if (line.marked[i] == kData) {
      int j = i + 4;
      bool quoted = false;
      while (j < line.end && (quoted || line.orig[j] != ':')) {
        if (line.orig[j] == '"') quoted = !quoted;
        line.zone[static_cast<std::size_t>(j)] = kDataText;
        ++j;
      }
      CheckData(line, i + 4, j);
      i = j - 1;
    } else if (line.orig[i] == '\'') {
      // The machine takes the rest of the line for a comment.
      const int before = line.Before(i);
      const bool after_colon = before >= 0 && line.marked[before] == ':';
      const bool blank_next = i + 1 >= line.length || line.orig[i + 1] == ' ';
      Report(Kind::kApostrophe, line, i,
             "' is stored as a bare code, not as :REM' as typing stores it; the machine stops with ?SYNTAX ERROR "
             "here",
             {line.Change(i, 1, std::string(after_colon ? "REM" : ":REM") + (blank_next ? "" : " "))});
      for (int k = i; k < line.length; ++k) line.zone[static_cast<std::size_t>(k)] = kComment;
      line.end = i;
      break;
    }
  }
  if (size == 1) {
    // Nothing but the terminator: typed in, a line number alone deletes its line.
    const std::string number = std::to_string(line.hand->Number());
    Report(Kind::kOrder, line, 0,
           numbered_ ? "line " + number + " holds only its number: typed in, it deletes line " + number +
                           "; lintora stores an empty line " + number + ", so the program runs on through it"
                     : "a line of blanks: lintora stores an empty line " + number +
                           ", which typing cannot give (a line number alone deletes its line)");
  }
  ReadStored(line.body, static_cast<std::size_t>(line.body_size), machine_, line.stored);
  ReadGrammar(line.body, static_cast<std::size_t>(line.body_size), line.stored, machine_, line.grammar);
  typed_made_ = false;
  silenced_.clear();
  CheckBytes(line);
  CheckStrings(line);
  CheckEscapes(line);
  CheckMarks(line);
  CheckMachineTokens(line);
  if (machine_ == Machine::kLaser) CheckExtendedNamesOnLaser(line);
  CheckGrammar(line);
}

void Checker::LineDone(std::size_t first) {
  std::vector<Finding>& findings = findings_;
  if (!std::is_sorted(findings.begin() + static_cast<long>(first), findings.end(), StandsBefore)) {
    std::stable_sort(findings.begin() + static_cast<long>(first), findings.end(), StandsBefore);
  }
  if (!line_sink_) return;
  for (std::size_t k = first; k < findings.size(); ++k) line_sink_(std::move(findings[k]));
  findings.resize(first);
}

void Checker::StoredLineDone(const LineInHand& hand) {
  const std::size_t first_finding = findings_.size();
  const int size = hand.size;
  Prepare(*line_, hand, hand.Text(), hand.marked, hand.body, hand.text_at, size);
  spots_.clear();
  Analyze(*line_, size);
  // The spots of the line as written; both lists keep their room from line to line.
  std::vector<Spot>& first = first_spots_;
  first.swap(spots_);
  spots_.clear();
  const bool fixes = std::any_of(first.begin(), first.end(), [](const Spot& s) { return !s.edits.empty(); });
  std::string refused;
  int fixed_size = size;
  std::vector<Edit> source_edits;
  if (fixes) {
    refused = FixLine(hand, first, fixed_size);
    if (refused.empty() && !SourceEdits(source_edits)) {
      refused = "the fix would join the physical lines of the continued line";
    }
  }
  if (!fixes || !refused.empty()) {
    // A fix must never make a line that lintora refuses: this line is only reported, and says why.
    for (Spot& s : first) {
      const SourcePosition p = line_->At(s.at);
      if (!s.edits.empty()) s.message.append("; not fixed: ").append(refused);
      findings_.push_back({s.kind, p.input_line, p.column, std::move(s.message), false});
    }
    CollectNames(*line_, kAsWritten | kAsFixed);
    CollectReferences(*line_);
  } else {
    // What is left after the fixes is what checking the fixed line finds;
    // a finding of the line as written that is not left is fixed.
    growth_ += fixed_size - size;
    for (Edit& e : source_edits) edits_.push_back(std::move(e));
    for (const Spot& s : spots_) {
      const SourcePosition p = fixed_line_->At(s.at);
      findings_.push_back({s.kind, p.input_line, p.column, s.message, false});
    }
    for (Spot& s : first) {
      const bool left = std::any_of(spots_.begin(), spots_.end(), [&](const Spot& f) {
        const int written = f.at < static_cast<int>(origin_.size()) ? origin_[static_cast<std::size_t>(f.at)] : line_->length;
        return f.kind == s.kind && written == s.at;
      });
      if (left) continue;
      const SourcePosition p = line_->At(s.at);
      findings_.push_back({s.kind, p.input_line, p.column, std::move(s.message), true});
    }
    CollectNames(*line_, kAsWritten);
    CollectNames(*fixed_line_, kAsFixed);
    CollectReferences(*fixed_line_);
  }
  spots_.clear();
  // What the whole program decides of the line, from what lintora stores of it.
  const Line& stored = fixes && refused.empty() ? *fixed_line_ : *line_;
  grammar_.Line(stored.grammar, [&](int at) { return stored.At(stored.TextOf(at)); });

  lines_[static_cast<std::size_t>(hand.Number())] = true;
  // This line's record is appended next; the end link follows it.
  const int last_byte = hand.record_address + size + 4 + 2 - 1;
  memory_.Reached(last_byte, line_->At(0).input_line);
  LineDone(first_finding);
}

std::vector<Finding> Checker::Findings() const { return InSourceOrder(findings_); }

}  // namespace lintora
