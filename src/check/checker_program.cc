// The checker's program-wide findings: the names that are one variable to the
// machine, the line numbers named but not there, and the memory.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "check/checker_reading.h"
#include "source/labels.h"
#include "tokenizer/reading.h"

namespace lintora {

using namespace checking;  // NOLINT: the checker's own shared names

void Checker::CollectNames(const Line& line, unsigned reading) {
  // The names of the stored line as the machine reads them: a blank the
  // text holds inside one (SC ALE) is not stored, and the machine reads SCALE.
  const std::vector<Token>& tokens = line.stored.tokens;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    if (t.kind != TokenKind::kName || line.stored.zones[static_cast<std::size_t>(t.at)] != Zone::kCode) continue;
    const int i = line.TextOf(t.at);
    if (i >= line.end) break;  // in what typing makes a comment
    // A function's name after FN is no variable.
    if (k > 0 && tokens[k - 1].kind == TokenKind::kKeyword && tokens[k - 1].value == kFn) continue;
    const unsigned char* letters = line.body + t.at;
    std::size_t length = static_cast<std::size_t>(t.length);
    const char suffix = IsTypeSuffix(letters[length - 1]) ? static_cast<char>(letters[--length]) : '\0';
    const auto upper = [](unsigned char c) { return static_cast<char>(ToUpper(c)); };
    const int key = NameKey(upper(letters[0]), length > 1 ? upper(letters[1]) : '\0', suffix);
    auto& group_at = group_of_key_[static_cast<std::size_t>(key)];
    if (group_at < 0) {
      group_at = static_cast<std::int16_t>(name_groups_.size());
      name_groups_.push_back({key, {}});
    }
    auto& seen = name_groups_[static_cast<std::size_t>(group_at)].names;
    const std::size_t size = length + (suffix != '\0' ? 1 : 0);
    const auto known = std::find_if(seen.begin(), seen.end(), [&](const Name& n) {
      if (n.name.size() != size || (suffix != '\0' && n.name.back() != suffix)) return false;
      for (std::size_t c = 0; c < length; ++c) {
        if (n.name[c] != upper(letters[c])) return false;
      }
      return true;
    });
    if (known != seen.end()) {
      known->reading |= reading;
    } else {
      std::string name(size, suffix);
      for (std::size_t c = 0; c < length; ++c) name[c] = upper(letters[c]);
      const SourcePosition p = line.At(i);
      seen.push_back({std::move(name), p.input_line, p.column, line.hand->Number(), reading});
    }
  }
}

void Checker::CollectReferences(const Line& line) {
  if (!numbered_) {
    // A label reference names the line its label marks.
    const LabelTable& labels = *line.hand->Labels();
    for (int i = 0; i < line.end; ++i) {
      if (line.zone[static_cast<std::size_t>(i)] != kLabel || line.orig[i] != '@') continue;
      const int slot = FindReference(labels, reinterpret_cast<const char*>(line.orig) + i + 1);
      if (slot < 0) continue;
      const auto k = static_cast<std::size_t>(slot);
      const SourcePosition p = line.At(i);
      references_.push_back({labels.label_lines[k], p.input_line, p.column, 0, slot});
    }
    return;
  }
  // The line numbers of the body as the machine reads it, each at its keyword.
  for (const Token& t : line.stored.tokens) {
    if (t.kind != TokenKind::kLineNumber) continue;
    const SourcePosition p = line.At(line.text_at[t.keyword]);
    references_.push_back({t.value, p.input_line, p.column, line.body[t.keyword], -1});
  }
}

void Checker::FinishStored(const ProgramDone& program) {
  if (kinds_[static_cast<std::size_t>(Kind::kUndefinedLine)]) ReportUndefinedLines(program);
  // A glued name the program never gives a value is the keywords the machine reads.
  for (GluedName& g : glued_names_) {
    const bool set = std::find(set_names_.begin(), set_names_.end(), g.key) != set_names_.end();
    if (!set) {
      g.finding.message = std::move(g.fixed_message);
      g.finding.fixable = true;
      for (Edit& e : g.edits) {
        growth_ += static_cast<int>(e.insert.size());
        edits_.push_back(std::move(e));
      }
    }
    findings_.push_back(std::move(g.finding));
  }
  // A line number alone that no statement names is removed, as typing it in does.
  std::uint64_t removed_to = 0;  // past the last removal, which may hold the line end before the next
  for (LoneNumber& lone : lone_numbers_) {
    const bool named = std::any_of(references_.begin(), references_.end(),
                                   [&](const Reference& r) { return r.number == lone.number; });
    if (named) lone.message += "; not fixed: a statement names line " + std::to_string(lone.number);
    findings_.push_back({Kind::kOrder, lone.at.input_line, lone.at.column, std::move(lone.message), !named});
    // The last line goes with the line end before it.
    const std::uint64_t from = std::max(lone.line_end_known ? lone.from : lone.previous_end, removed_to);
    if (!named) {
      edits_.push_back({from, static_cast<std::size_t>(lone.to - from), ""});
      removed_to = lone.to;
    }
  }
  if (kinds_[static_cast<std::size_t>(Kind::kVariables)]) ReportSharedVariables();
  grammar_.Finish(kinds_, findings_);
  Finding memory;
  if (kinds_[static_cast<std::size_t>(Kind::kMemory)] &&
      memory_.Finding(program.end_address + 2 - 1, memory)) {
    findings_.push_back(memory);
  }
  if (program.image_length + growth_ >= kFileBufSize) DropFixes();
}

void Checker::ReportUndefinedLines(const ProgramDone& program) {
  for (const Reference& r : references_) {
    if (r.number <= kMaxLineNumber && lines_[static_cast<std::size_t>(r.number)]) continue;
    if (r.number > kLargestMachineLine && r.label < 0) continue;  // past the machine's last line: a syntax error
    if (r.code == CodeOf("restore")) continue;  // RESTORE takes no line on either machine: a syntax error
    const std::string number = std::to_string(r.number);
    const auto slot = static_cast<std::size_t>(r.label);
    findings_.push_back({Kind::kUndefinedLine, r.input_line, r.column,
                         r.label < 0
                             ? Spelling(r.code, machine_) + " " + number + ": the program has no line " + number +
                                   "; the machine stops with an undefined-line error"
                             : "@" + std::string(program.labels->labels[slot].data(), program.labels->label_lengths[slot]) +
                                   " is defined after the last line: lintora gives it line " + number +
                                   ", which the program does not have, and the machine stops with an undefined-line "
                                   "error"});
  }
}

void Checker::ReportSharedVariables() {
  // What is left is what the fixed text holds; the rest goes with the fixes.
  auto same = [](const Name& name, const Name& first) {
    return name.name + " is the same variable as " + first.name + " (in line " + std::to_string(first.number) +
           ", input line " + std::to_string(first.input_line) +
           ") to the machine: only the first two characters of a name count";
  };
  // In the order of what the machine sees.
  std::vector<const NameGroup*> groups;
  for (const NameGroup& group : name_groups_) groups.push_back(&group);
  std::sort(groups.begin(), groups.end(), [](const NameGroup* a, const NameGroup* b) { return a->key < b->key; });
  for (const NameGroup* group : groups) {
    const std::vector<Name>& names = group->names;
    const Name* first_fixed = nullptr;
    for (const Name& n : names) {
      if ((n.reading & kAsFixed) == 0) continue;
      if (first_fixed == nullptr) {
        first_fixed = &n;
      } else {
        findings_.push_back({Kind::kVariables, n.input_line, n.column, same(n, *first_fixed), false});
      }
    }
    const Name* first_written = nullptr;
    for (const Name& n : names) {
      if ((n.reading & kAsWritten) == 0) continue;
      if (first_written == nullptr) {
        first_written = &n;
      } else if ((n.reading & kAsFixed) == 0 || &n == first_fixed) {
        findings_.push_back({Kind::kVariables, n.input_line, n.column, same(n, *first_written), true});
      }
    }
  }
}

bool MemoryWatch::Finding(int last_byte, lintora::Finding& finding) const {
  const Machine machine = machine_;
  const auto& past_top = past_top_;
  std::string past, fits;
  LineCount at_line = 0;
  for (std::size_t m = 0; m < std::size(kMemorySizes); ++m) {
    const MemorySize& memory = kMemorySizes[m];
    if (memory.machine != machine) continue;
    char text[80];
    std::snprintf(text, sizeof text, "a %s (RAM to 0x%04X)", memory.model, memory.top);
    if (past_top[m] != 0) {
      past += (past.empty() ? "" : " and of ") + std::string(text);
      if (at_line == 0) at_line = past_top[m];
    } else if (last_byte <= memory.top && fits.empty()) {
      fits = memory.model;
    }
  }
  if (at_line == 0) return false;
  // The end address as lintora-list -v gives it: one past the end link.
  char end[16];
  std::snprintf(end, sizeof end, "0x%04X", last_byte + 1);
  finding = {Kind::kMemory, at_line, 1,
             std::string("the program's end address is ") + end + ", past the memory of " + past +
                 (fits.empty() ? "" : "; it fits a " + fits)};
  return true;
}

std::vector<Finding> InSourceOrder(std::vector<Finding> findings) {
  std::stable_sort(findings.begin(), findings.end(), StandsBefore);
  return findings;
}

}  // namespace lintora
