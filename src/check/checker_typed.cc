// The checker's rules as typed: what typing a line in does that its writer
// may not mean, read from the line as typing stores it.
#include "check/checker.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "base/chars.h"
#include "check/grammar_findings.h"
#include "grammar/grammar.h"
#include "tokenizer/keywords.h"
#include "tokenizer/line_references.h"
#include "tokenizer/machine_rules.h"
#include "tokenizer/machine_tokenizer.h"
#include "tokenizer/reading.h"

namespace lintora {
namespace {

constexpr int kThenCode = CodeOf("then");
constexpr int kFirstNonStatement = CodeOf("tab(");  // from here on no keyword begins a statement

// The Laser's own words, whose codes are others on the Colour Genie.
constexpr const char* kLaserOnlyWords[] = {"copy", "color", "crun", "mode", "point"};

// True when `word` (upper case) is `spelling` (lower case) in any letter case.
bool SameWord(const std::string& word, const char* spelling) {
  if (word.size() != std::strlen(spelling)) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ToLower(static_cast<unsigned char>(word[i])) != static_cast<unsigned char>(spelling[i])) return false;
  }
  return true;
}

// What the Laser does with the letters of `word`, a word its table leaves
// blank, typed in at body byte `at` and followed by `after`: as the grammar
// reads them.
std::string BlankedTyped(const std::string& word, const LineGrammar& grammar, int at, const char* after) {
  std::string told = word + " is not in the Laser's keyword table: typed in, it stays letters";
  if (const Stop* stop = grammar.StopNear(at)) {
    return told + ", and the statement stops: " + StopMessage(*stop, Machine::kLaser);
  }
  if (!grammar.Reads(at)) return told + ", which the machine reads as a name";
  const bool string = word.back() == '$';
  // The name goes on across blanks, letters and digits: DEF FND(X) is DEFFND(X).
  while (*after == ' ' || (!string && (IsLetter(static_cast<unsigned char>(*after)) || IsDigit(static_cast<unsigned char>(*after))))) {
    ++after;
  }
  std::string name = word.substr(0, 2);
  if (string) name += '$';
  const bool element = *after == '(';
  return told + ": the machine reads them as " + (element ? "an element of the array " : "the variable ") + name +
         (string ? " (an empty string" : " (0") + " until the program gives it a value), not as " + word;
}

}  // namespace

void Checker::ReportTyped(Kind kind, const LineInHand& line, int at, std::string message, std::string machine_error) {
  const SourcePosition p = line.At(at);
  if (!kinds_[static_cast<std::size_t>(kind)]) {
    // Not looked for, and not to be told again as a syntax error.
    if (SaysTheMachineStops(kind)) typed_silenced_.push_back({kind, p.input_line, p.column, "", false});
    return;
  }
  findings_.push_back({kind, p.input_line, p.column, std::move(message), false});
  findings_.back().machine_error = std::move(machine_error);
}

void Checker::ReadTypedLine(const LineInHand& line) {
  first_finding_ = findings_.size();
  typed_silenced_.clear();
  // The line as the conversion typed it. In labels mode each reference
  // became a number before the line was typed: typing never saw its name.
  const int size = line.size;
  const unsigned char* body = line.body;
  const char* text = line.Text();
  typed_lines_.push_back({line.Number(), line.At(0)});
  const int length = static_cast<int>(std::strlen(text));
  // The line as typing stores it, read as the machine reads it: where the
  // text is code (not in strings, comments or DATA text), and its keywords
  // where their text stands.
  ReadStored(body, static_cast<std::size_t>(size - 1), machine_, typed_stored_);
  const std::vector<int> text_at(line.text_at, line.text_at + size);
  std::vector<TextZone> zones(static_cast<std::size_t>(length));
  ZonesInText(typed_stored_, body, line.text_at, reinterpret_cast<const unsigned char*>(text), length, !numbered_,
              zones.data());
  const auto code = [&](int i) { return zones[static_cast<std::size_t>(i)] == TextZone::kCode; };
  // A letter of the text that typing saw: not one of a label reference's name.
  const auto letter = [&](int i) {
    return zones[static_cast<std::size_t>(i)] != TextZone::kLabel && IsLetter(static_cast<unsigned char>(text[i]));
  };
  const std::vector<MachineToken> tokens = KeywordsInText(typed_stored_, text_at, reinterpret_cast<const unsigned char*>(text));
  // The same keywords' body bytes, in the same order.
  std::vector<int> body_at;
  for (const Token& t : typed_stored_.tokens) {
    if (t.kind == TokenKind::kKeyword) body_at.push_back(t.at);
  }
  ReadGrammar(body, static_cast<std::size_t>(size - 1), typed_stored_, machine_, typed_grammar_);
  const LineGrammar& grammar = typed_grammar_;

  // Names the machine's tokenizer reads as keywords, where its reading of the
  // statement fails: where it runs, that is what the line means.
  int previous_end = -1;  // where the token before ended
  int previous_code = 0;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const MachineToken& t = tokens[k];
    if (grammar.Reads(body_at[k]) && grammar.StopNear(body_at[k]) == nullptr) {
      previous_end = t.at + t.length;
      previous_code = t.sequence;
      continue;
    }
    if (!code(t.at) || !letter(t.at)) {
      previous_end = t.at + t.length;
      previous_code = t.sequence;
      continue;
    }
    int from = t.at, to = t.at + t.length;
    while (from > 0 && from > previous_end && letter(from - 1)) --from;
    while (to < length && letter(to)) ++to;
    const std::string word = Spelling(t.sequence, machine_);
    if (from < t.at && to > t.at + t.length) {
      // Letters on both sides that no keyword took: a name cut in two.
      // (Letters before it alone are most often a variable: NTHEN.)
      ReportTyped(Kind::kGlued, line, from,
             "typed in, the machine finds " + word + " in " + UpperCased(text + from, to - from) +
                 ", which it reads as " + UpperCased(text + from, t.at - from) + " " + word + " " +
                 UpperCased(text + t.at + t.length, to - t.at - t.length) + "; a name that holds no keyword keeps it a name");
    } else if (to > t.at + t.length && t.sequence >= kFirstNonStatement && t.sequence <= kLastCode) {
      // A keyword that begins no statement, at the start of one, before letters: TOP=1.
      int k = t.at;
      while (k > 0 && text[k - 1] == ' ') --k;
      const bool statement_start = k == 0 || text[k - 1] == ':' ||
                                   (previous_end == k && (previous_code == kThenCode || previous_code == kElseCode));
      if (statement_start) {
        ReportTyped(Kind::kGlued, line, t.at,
               "typed in, the machine reads " + UpperCased(text + t.at, to - t.at) + " as " + word + " " +
                   UpperCased(text + t.at + t.length, to - t.at - t.length) +
                   ", which begins no statement: " + ErrorText(MachineError::kSyntax) +
                   "; a name that holds no keyword keeps it a name",
               ErrorText(MachineError::kSyntax));
      }
    }
    previous_end = t.at + t.length;
    previous_code = t.sequence;
  }

  // Whole words of the other machine, and the Laser's blanked words, which typing leaves letters.
  for (int i = 0; i < length;) {
    if (!code(i) || !letter(i) || (i > 0 && letter(i - 1))) {
      ++i;
      continue;
    }
    int j = i;
    while (j < length && (letter(j) || (text[j] == '$' && zones[static_cast<std::size_t>(j)] != TextZone::kLabel))) ++j;
    const std::string word = UpperCased(text + i, j - i);
    // A word this machine's tokenizer takes whole is its own keyword (the Laser's SOUND).
    const bool own = std::any_of(tokens.begin(), tokens.end(),
                                 [&](const MachineToken& t) { return t.at == i && t.length == j - i; });
    if (own) {
      i = j;
      continue;
    }
    if (machine_ == Machine::kLaser) {
      for (int n = 0; n < kExtendedNames; ++n) {
        if (SameWord(word, MainSpelling(kFirstExtended + n))) {
          ReportTyped(Kind::kGenieWord, line, i,
                 word + " is a Colour Genie keyword: typed on the Laser it is letters, read as a name");
        }
      }
      // The Colour Genie's words at codes where the Laser has its own.
      for (int code = kFirstCode; code <= kLastCode; ++code) {
        const KeywordRow& row = kKeywordRows[code - kFirstCode];
        if (row.laser[0] == '\0' || !IsLetter(static_cast<unsigned char>(row.main[0])) || !SameWord(word, row.main)) {
          continue;
        }
        ReportTyped(Kind::kGenieWord, line, i,
               word + " is a Colour Genie keyword: the Laser has " + UpperCased(row.laser, static_cast<int>(std::strlen(row.laser))) +
                   " at its code, and typed on the Laser it is letters: as a statement it stops with ?SYNTAX ERROR");
      }
      for (const BlankedCode& blanked : kLaserBlanked) {
        const int at = BodyAt(line.text_at, size, i);
        const bool disk = std::any_of(grammar.disk_commands.begin(), grammar.disk_commands.end(),
                                      [&](const DiskCommand& command) { return command.at == at; });
        if (SameWord(word, blanked.word) && !disk) {
          ReportTyped(Kind::kBlanked, line, i, BlankedTyped(word, grammar, at, text + j));
        }
      }
    } else {
      for (const char* laser_word : kLaserOnlyWords) {
        if (SameWord(word, laser_word)) {
          ReportTyped(Kind::kLaserWord, line, i,
                 word + " is the Laser's word: the Colour Genie has another at its code, and typed in there it is "
                        "not this keyword");
        }
      }
    }
    i = j;
  }

  // Where the machine stops on the line as typed, said once for each place.
  const std::size_t line_findings = findings_.size();
  for (const Stop& stop : grammar.stops) {
    if (!DecidedByLine(stop)) continue;
    const int at = std::min(text_at[static_cast<std::size_t>(stop.at)], std::max(length - 1, 0));
    const SourcePosition p = line.At(at);
    const auto same = [&](const Finding& f) {
      return f.input_line == p.input_line && f.column == p.column && SaysTheMachineStops(f.kind);
    };
    const bool told = std::any_of(findings_.begin() + static_cast<long>(first_finding_),
                                  findings_.begin() + static_cast<long>(line_findings), same) ||
                      std::any_of(typed_silenced_.begin(), typed_silenced_.end(), same);
    if (!told) ReportTyped(StopKind(stop), line, at, StopMessage(stop, machine_), ErrorText(stop.error));
  }
  for (const DiskCommand& command : grammar.disk_commands) {
    ReportTyped(Kind::kDisk, line, std::min(text_at[static_cast<std::size_t>(command.at)], std::max(length - 1, 0)),
                DiskMessage(command));
  }
  grammar_.Line(grammar, [&](int at) {
    return line.At(std::min(text_at[static_cast<std::size_t>(at)], std::max(length - 1, 0)));
  });

  // The Laser's line editor takes 64 characters: the line as typed, its number first.
  if (machine_ == Machine::kLaser) {
    const int typed = numbered_ ? line.TypedLength() : static_cast<int>(std::to_string(line.Number()).size()) + 1 + length;
    if (typed > kLaserLineEditor) {
      const int cut = kLaserLineEditor - (typed - length);
      // A cut before the statement text (a number and blanks past 64
      // characters) stands where it falls in a numbered line; in labels mode
      // the typed number is not in the source, and the text's start stands for it.
      const int at = cut < 0 && numbered_ ? cut : std::clamp(cut, 0, std::max(length - 1, 0));
      ReportTyped(Kind::kLineLength, line, at,
             "the line is " + std::to_string(typed) + " characters as typed; the Laser's line editor takes " +
                 std::to_string(kLaserLineEditor) + ", and what is typed beyond is lost");
    }
  }
}

void Checker::TypedLineDone(const LineInHand& line) {
  ReadTypedLine(line);
  const int number = line.Number();
  const int size = line.size;
  const TypedProgram& program = *line.typed_program;
  const auto found = program.find(number);
  if (size == 1) {
    ReportTyped(Kind::kOrder, line, 0,
           "line " + std::to_string(number) + " holds only its number: typed in, it deletes line " +
               std::to_string(number) + (found == program.end() ? ", which is not there" : ""));
  } else if (found != program.end()) {
    ReportTyped(Kind::kOrder, line, 0,
           "line " + std::to_string(number) + " again: typed in, it replaces the line " + std::to_string(number) +
               " before it");
  } else if (!program.empty() && number < program.rbegin()->first) {
    ReportTyped(Kind::kOrder, line, 0,
           "line " + std::to_string(number) + " after line " + std::to_string(program.rbegin()->first) +
               ": typed in, it goes in its place");
  }
  // The program as typed so far, with this line, and its end link.
  const int old_size = found != program.end() ? 4 + static_cast<int>(found->second.size()) : 0;
  const int new_size = size == 1 ? 0 : 4 + size;
  const int last_byte = LoadAddress(machine_) + line.typed_size - old_size + new_size + 2 - 1;
  memory_.Reached(last_byte, line.At(0).input_line);
  LineDone(first_finding_);
}

void Checker::FinishTyped(const ProgramDone& done) {
  // References to lines that the program, as typed, does not hold.
  if (kinds_[static_cast<std::size_t>(Kind::kUndefinedLine)]) {
    // Each line as the program holds it: its last typed record.
    std::map<int, const TypedLine*> last_typed;
    for (const TypedLine& line : typed_lines_) last_typed[line.number] = &line;
    for (const auto& [number, typed] : last_typed) {
      const TypedLine& line = *typed;
      const auto found = done.typed_program->find(number);
      if (found == done.typed_program->end()) continue;
      std::vector<ComputedReference> computed;
      const auto& body = found->second;
      for (const LineReference& r : LineReferences(body.data(), body.size() - 1, machine_, computed)) {
        // Past the machine's last line, or after RESTORE, which takes none: a syntax error.
        std::size_t keyword = r.at;
        while (keyword > 0 && body[keyword - 1] == ' ') --keyword;
        const bool restore = keyword > 0 && body[keyword - 1] == CodeOf("restore");
        if (done.typed_program->count(r.target) != 0 || r.target > kLargestMachineLine || restore) continue;
        findings_.push_back({Kind::kUndefinedLine, line.at.input_line, line.at.column,
                             "line " + std::to_string(line.number) + " names line " + std::to_string(r.target) +
                                 ": the program has no line " + std::to_string(r.target) +
                                 "; the machine stops with an undefined-line error",
                             false});
      }
    }
  }
  grammar_.Finish(kinds_, findings_);
  Finding memory;
  if (kinds_[static_cast<std::size_t>(Kind::kMemory)] &&
      memory_.Finding(done.end_address + 2 - 1, memory)) {
    findings_.push_back(memory);
  }
}


}  // namespace lintora
