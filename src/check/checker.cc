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
#include "check/label_traps.h"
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

void Checker::Report(Kind kind, int at, std::string message, std::vector<TextEdit> edits, int through) {
  if (!kinds_[static_cast<std::size_t>(kind)]) {
    // Not looked for, and not to be told again as a syntax error.
    if (SaysTheMachineStops(kind)) silenced_.push_back(at);
    return;
  }
  spots_.push_back({kind, at, std::move(message), std::move(edits), through});
}

void Checker::ReportStop(Kind kind, int at, MachineError error, std::string message, std::vector<TextEdit> edits,
                         int through) {
  const std::size_t before = spots_.size();
  Report(kind, at, std::move(message), std::move(edits), through);
  if (spots_.size() > before) spots_.back().machine_error = ErrorText(error);
}

void Checker::Before(const LineInHand& line) {
  // The line after a line number alone, right below it: its line end ends where this line begins.
  if (!lone_numbers_.empty() && !lone_numbers_.back().line_end_known) {
    LoneNumber& lone = lone_numbers_.back();
    const SourcePosition start = line.At(-line.BytesBefore());
    if (start.input_line == lone.at.input_line + 1) lone.to = start.offset - static_cast<std::uint64_t>(start.column - 1);
    lone.line_end_known = true;
  }
  // The labels, all defined once the first line is read for its statement:
  // in lintora's own mode, those that lintora's marking keeps any reference
  // from naming, told at their definitions.
  if (labels_told_ || numbered_ || as_typed_ || line.Labels() == nullptr) return;
  labels_told_ = true;
  if (!kinds_[static_cast<std::size_t>(Kind::kLabel)]) return;
  const LabelTable& table = *line.Labels();
  for (int slot = 0; slot < table.defined; ++slot) {
    const auto k = static_cast<std::size_t>(slot);
    const std::string why = UnnameableLabel(table.labels[k].data(), table.label_lengths[k], machine_);
    if (why.empty()) continue;
    findings_.push_back({Kind::kLabel, table.label_input_lines[k], 1,
                         "no reference can name the label @" + std::string(table.labels[k].data(), table.label_lengths[k]) +
                             ": " + why,
                         false});
  }
}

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
  line.length = static_cast<int>(std::strlen(text));
  unsigned char* marks = line.marks.data();
  MarkedCodes(text, marked_text, line.length, marks);
  // The byte after a 0xFF is stored as an extended keyword's second, no code of its own.
  for (auto* prefix = static_cast<unsigned char*>(std::memchr(marks, kExtendedPrefix, static_cast<std::size_t>(line.length)));
       prefix != nullptr && prefix + 1 < marks + line.length;) {
    unsigned char* next = prefix + 1;
    if (IsExtendedSecond(*next)) *next++ = 0;
    prefix = static_cast<unsigned char*>(std::memchr(next, kExtendedPrefix, static_cast<std::size_t>(marks + line.length - next)));
  }
  line.MarkLetters();
  line.written = nullptr;
  line.origin = nullptr;
}

void Checker::ReadZones(Line& line) {
  const int length = line.length;
  const StoredReading& stored = line.stored;
  ZonesInText(stored, line.body, line.text_at, line.orig, length, !numbered_, line.zone.data());
  line.end = length;
  // The comment begins where the conversion began to keep the text as it
  // stands (the comment keyword's code, wherever the machine reads it), or
  // at an apostrophe of code, which typed in begins one: its code, or the
  // character lintora keeps where a letter or digit stands beside it.
  const auto size = static_cast<std::size_t>(line.body_size);
  for (const void* at = std::memchr(line.body, kRemCode, size); at != nullptr;) {
    const auto k = static_cast<std::size_t>(static_cast<const unsigned char*>(at) - line.body);
    // The second byte of an extended keyword, which the conversion passes as it stands, begins no comment.
    const bool extended_second = k > 0 && line.body[k - 1] == kExtendedPrefix && IsExtendedSecond(kRemCode);
    if (!extended_second) {
      line.end = std::min(line.text_at[k], length);
      break;
    }
    at = std::memchr(line.body + k + 1, kRemCode, size - k - 1);
  }
  // Only a line that holds an apostrophe, its code or the character, need be looked through.
  if (std::memchr(line.body, kApostropheCode, size) != nullptr || std::memchr(line.body, '\'', size) != nullptr) {
    for (const Token& t : stored.tokens) {
      if (line.text_at[t.at] >= line.end) break;
      if (stored.zones[static_cast<std::size_t>(t.at)] == Zone::kCode &&
          ((t.kind == TokenKind::kKeyword && t.value == kApostropheCode) ||
           (t.kind == TokenKind::kOther && line.body[t.at] == '\''))) {
        line.end = line.text_at[t.at];
        break;
      }
    }
  }
  std::fill(line.zone.begin() + line.end, line.zone.begin() + length, kComment);
}

void Checker::Analyze(Line& line, int size) {
  line_glued_.clear();  // of the last reading of the line in hand, as written or fixed
  ReadStored(line.body, static_cast<std::size_t>(line.body_size), machine_, line.stored);
  ReadZones(line);
  ReadGrammar(line.body, static_cast<std::size_t>(line.body_size), line.stored, machine_, line.grammar);
  CheckData(line);
  if (line.end < line.length && line.orig[line.end] == '\'') {
    // An apostrophe: typed in, it is :REM' and the rest of the line a comment.
    const int i = line.end;
    const bool bare_code = line.marks[i] == kApostropheCode;
    const int before = line.Before(i);
    const bool after_colon = before >= 0 && line.marks[before] == ':';
    const bool blank_next = i + 1 >= line.length || line.orig[i + 1] == ' ';
    ReportStop(Kind::kApostrophe, i, MachineError::kSyntax,
           std::string(bare_code ? "' is stored as a bare code" : "' is stored as the character '") +
               ", not as :REM' as typing stores it; the machine stops with " + ErrorText(MachineError::kSyntax) + " here",
           {line.Change(i, 1, std::string(after_colon ? "REM" : ":REM") + (blank_next ? "" : " "))});
  }
  if (size == 1 && numbered_ && &line == line_.get() && kinds_[static_cast<std::size_t>(Kind::kOrder)]) {
    // Nothing but the terminator: typed in, a line number alone deletes its
    // line. Told with the program's findings, which show whether a statement names it.
    const LineInHand& hand = *line.hand;
    const std::string number = std::to_string(hand.Number());
    const SourcePosition start = hand.At(-hand.BytesBefore());
    lone_numbers_.push_back({hand.Number(), line.At(0), start.offset - static_cast<std::uint64_t>(start.column - 1),
                             hand.TextEnd(), false,
                             "line " + number + " holds only its number: typed in, it deletes line " + number +
                                 "; lintora stores an empty line " + number + ", so the program runs on through it",
                             0});
    LoneNumber& lone = lone_numbers_.back();
    lone.previous_end = last_text_end_.input_line + 1 == start.input_line ? last_text_end_.offset : lone.from;
  } else if (size == 1 && !numbered_) {
    const std::string number = std::to_string(line.hand->Number());
    Report(Kind::kOrder, 0,
           "a line of blanks: lintora stores an empty line " + number +
               ", which typing cannot give (a line number alone deletes its line)");
  }
  if (&line == line_.get()) last_text_end_ = line.At(line.length);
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

std::string Checker::WithEdits(const std::string& text, std::vector<TextEdit> edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) { return a.at < b.at; });
  std::string made;
  std::size_t at = 0;
  for (const TextEdit& e : edits) {
    const auto to = static_cast<std::size_t>(e.at);
    if (to < at || to > text.size()) continue;
    made.append(text, at, to - at);
    made += e.insert;
    at = std::min(text.size(), to + e.erase);
  }
  made.append(text, at);
  return made;
}

bool Checker::WaitingFixesSettle(const LineInHand& hand, const std::string& from, const std::vector<TextEdit>& blanks,
                                 const std::vector<VariableKey>& set_before) {
  const std::string expected = WithEdits(from, blanks);
  const std::vector<Spot> spots = {{Kind::kGlued, 0, "", blanks, -1}};
  int size = 0;
  // The program decides each waiting fix by the names it gives a value: the
  // blanks must not change those of their own line (a REM they make, say).
  const auto same_names = [&](const std::vector<VariableKey>& after) {
    const auto within = [](const std::vector<VariableKey>& a, const std::vector<VariableKey>& b) {
      return std::all_of(a.begin(), a.end(), [&](const VariableKey& k) { return std::find(b.begin(), b.end(), k) != b.end(); });
    };
    return within(after, set_before) && within(set_before, after);
  };
  const bool settled = FixLine(hand, spots, size, &from).empty() && fixed_text_ == expected && line_glued_.empty() &&
                       same_names(fixed_line_->grammar.facts.set_names);
  spots_.clear();
  line_glued_.clear();
  return settled;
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
  // Glued names both readings run wait for the program. Made, the blanks are
  // not read again with the line: they wait only where the line with them
  // leaves nothing more to fix, so a second --fix finds what the first wrote.
  waiting_after_fixes_.clear();
  std::vector<std::size_t> waiting;
  if (!fixes && !line_glued_.empty()) {
    std::vector<GluedName> candidates;
    candidates.swap(line_glued_);
    std::vector<TextEdit> blanks;
    for (const GluedName& g : candidates) blanks.insert(blanks.end(), g.blanks.begin(), g.blanks.end());
    if (WaitingFixesSettle(hand, hand.Text(), blanks, line_->grammar.facts.set_names)) {
      for (GluedName& g : candidates) {
        const Spot& s = first[g.spot];
        const SourcePosition p = line_->At(s.at);
        g.finding = {s.kind, p.input_line, p.column, s.message, false};
        g.finding.machine_error = s.machine_error;
        for (const TextEdit& e : g.blanks) g.edits.push_back({line_->At(e.at).offset, e.erase, e.insert});
        waiting.push_back(g.spot);
        glued_names_.push_back(std::move(g));
      }
    }
  }
  std::string refused;
  int fixed_size = size;
  std::vector<Edit> source_edits;
  if (fixes) {
    refused = FixLine(hand, first, fixed_size);
    if (refused.empty() && !SourceEdits(source_edits)) {
      refused = "the fix would join the physical lines of the continued line";
    }
    // The glued names left after the fixes wait for the program too.
    std::vector<GluedName> candidates;
    std::vector<TextEdit> blanks;
    if (refused.empty()) {
      for (GluedName& g : line_glued_) {
        bool placed = true;
        for (const TextEdit& e : g.blanks) {
          const auto at = static_cast<std::size_t>(e.at);
          placed = placed && at < origin_.size() && origin_[at] >= 0;
        }
        if (!placed) continue;
        for (const TextEdit& e : g.blanks) {
          g.edits.push_back({line_->At(origin_[static_cast<std::size_t>(e.at)]).offset, e.erase, e.insert});
        }
        blanks.insert(blanks.end(), g.blanks.begin(), g.blanks.end());
        candidates.push_back(std::move(g));
      }
    }
    line_glued_.clear();
    std::vector<std::size_t> left;
    if (!candidates.empty()) {
      const std::string fixed = fixed_text_;
      const std::vector<VariableKey> set = fixed_line_->grammar.facts.set_names;
      const bool settle = WaitingFixesSettle(hand, fixed, blanks, set);
      // The line's own fixes again, for what is told of the fixed line.
      FixLine(hand, first, fixed_size);
      line_glued_.clear();
      if (settle) {
        for (GluedName& g : candidates) {
          const Spot& s = spots_[g.spot];
          const SourcePosition p = fixed_line_->At(s.at);
          g.finding = {s.kind, p.input_line, p.column, s.message, false};
          g.finding.machine_error = s.machine_error;
          left.push_back(g.spot);
          glued_names_.push_back(std::move(g));
        }
      }
    }
    waiting_after_fixes_ = std::move(left);
  }
  if (!fixes || !refused.empty()) {
    // A fix must never make a line that lintora refuses: this line is only reported, and says why.
    for (std::size_t k = 0; k < first.size(); ++k) {
      Spot& s = first[k];
      if (std::find(waiting.begin(), waiting.end(), k) != waiting.end()) continue;
      const SourcePosition p = line_->At(s.at);
      if (!s.edits.empty()) s.message.append("; not fixed: ").append(refused);
      findings_.push_back({s.kind, p.input_line, p.column, std::move(s.message), false});
      findings_.back().machine_error = s.machine_error;
    }
    CollectNames(*line_, kAsWritten | kAsFixed);
    CollectReferences(*line_);
  } else {
    // What is left after the fixes is what checking the fixed line finds;
    // a finding of the line as written that is not left is fixed.
    growth_ += fixed_size - size;
    for (Edit& e : source_edits) edits_.push_back(std::move(e));
    for (std::size_t k = 0; k < spots_.size(); ++k) {
      const Spot& s = spots_[k];
      if (std::find(waiting_after_fixes_.begin(), waiting_after_fixes_.end(), k) != waiting_after_fixes_.end()) continue;
      const SourcePosition p = fixed_line_->At(s.at);
      findings_.push_back({s.kind, p.input_line, p.column, s.message, false});
      findings_.back().machine_error = s.machine_error;
    }
    for (Spot& s : first) {
      const bool left = std::any_of(spots_.begin(), spots_.end(), [&](const Spot& f) {
        const int written = f.at < static_cast<int>(origin_.size()) ? origin_[static_cast<std::size_t>(f.at)] : line_->length;
        return f.kind == s.kind && written == s.at;
      });
      if (left) continue;
      const SourcePosition p = line_->At(s.at);
      findings_.push_back({s.kind, p.input_line, p.column, std::move(s.message), true});
      findings_.back().machine_error = s.machine_error;
    }
    CollectNames(*line_, kAsWritten);
    CollectNames(*fixed_line_, kAsFixed);
    CollectReferences(*fixed_line_);
  }
  spots_.clear();
  // What the whole program decides of the line, from what lintora stores of it.
  const Line& stored = fixes && refused.empty() ? *fixed_line_ : *line_;
  grammar_.Line(stored.grammar, [&](int at) { return stored.At(stored.TextOf(at)); });
  set_names_.insert(set_names_.end(), stored.grammar.facts.set_names.begin(), stored.grammar.facts.set_names.end());

  lines_[static_cast<std::size_t>(hand.Number())] = true;
  // This line's record is appended next; the end link follows it.
  const int last_byte = hand.record_address + size + 4 + 2 - 1;
  memory_.Reached(last_byte, line_->At(0).input_line);
  LineDone(first_finding);
}

std::vector<Finding> Checker::Findings() const { return InSourceOrder(findings_); }

}  // namespace lintora
