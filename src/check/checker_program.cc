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
  // A name begins a run of letters; its digits are part of it.
  line.ForEachLetterRun(line.end, [&](int i) {
    if (line.zone[static_cast<std::size_t>(i)] != kCode) return;
    const unsigned char before = i > 0 ? line.marks[i - 1] : ' ';
    int j = i;
    while (j < line.end && (IsLetter(line.marks[j]) || IsDigit(line.marks[j]))) ++j;
    // Not a name: part of a number (1E5), a label reference, a function name after FN.
    if (IsLetter(before) || IsDigit(before) || before == '.' || before == '@') return;
    const int previous = line.Before(i);
    if (previous >= 0 && line.marks[previous] == kFn) return;
    const int at = j + 1 < line.end && line.marks[j] == '\\' ? j + 1 : j;  // \% stores the %
    const char suffix = at < line.end && IsTypeSuffix(line.marks[at]) ? static_cast<char>(line.marks[at]) : '\0';
    // The name as the machine lists it: its letters and digits in capitals, and its suffix.
    const unsigned char* letters = line.orig + i;
    const auto length = static_cast<std::size_t>(j - i);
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
      for (std::size_t k = 0; k < length; ++k) {
        if (n.name[k] != upper(letters[k])) return false;
      }
      return true;
    });
    if (known != seen.end()) {
      known->reading |= reading;
    } else {
      std::string name(size, suffix);
      for (std::size_t k = 0; k < length; ++k) name[k] = upper(letters[k]);
      const SourcePosition p = line.At(i);
      seen.push_back({std::move(name), p.input_line, p.column, line.hand->Number(), reading});
    }
  });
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
