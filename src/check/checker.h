// The checker: finds, line by line as the conversion runs, where a converted
// program will not behave as the same text typed in on the machine, and the
// edits of the source that make lintora store what typing would store.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/limits.h"
#include "base/machine.h"
#include "check/finding.h"
#include "check/grammar_findings.h"
#include "check/kinds.h"
#include "convert/conversion.h"
#include "tokenizer/machine_tokenizer.h"
#include "tokenizer/reading.h"

namespace lintora {

/// Where a program grows past the memories of its machine, line by line,
/// and the one memory finding that makes, for both checkers.
class MemoryWatch {
 public:
  explicit MemoryWatch(Machine machine) : machine_(machine) {}
  /// The program now ends at `last_byte` (its end link's), as of physical line `line`.
  void Reached(int last_byte, LineCount line) {
    for (std::size_t m = 0; m < std::size(kMemorySizes); ++m) {
      if (kMemorySizes[m].machine == machine_ && last_byte > kMemorySizes[m].top && past_top_[m] == 0) {
        past_top_[m] = line;
      }
    }
  }
  /// The finding of a program whose last byte is `last_byte`, at the first
  /// line that passed a memory's top; false when it fits every memory.
  bool Finding(int last_byte, lintora::Finding& finding) const;

 private:
  Machine machine_;
  std::array<LineCount, std::size(kMemorySizes)> past_top_{};  ///< where the program first passed each top, 0 for none
};

/// True when `a` stands before `b` in the source.
inline bool StandsBefore(const Finding& a, const Finding& b) {
  return a.input_line != b.input_line ? a.input_line < b.input_line : a.column < b.column;
}

/// Findings in the order of the source.
std::vector<Finding> InSourceOrder(std::vector<Finding> findings);

/// Why a fixable finding is not fixed when the fixes are dropped.
inline constexpr const char* kFixesTooBig =
    "; not fixed: with all the fixes the program would be too big for lintora's 32 KB image";

/// The number of characters the Laser's line editor takes; keys typed beyond are lost.
inline constexpr int kLaserLineEditor = 64;

/// The checker: watches a conversion's lines (as its observer) and then the
/// whole program, and finds where it will not behave as the same text typed
/// in. Its rules read each line as the conversion's mode reads it:
/// - in lintora's own mode, where lintora stores a line otherwise than typing
///   it in would, and the edits that make it store what typing stores;
/// - as typed (--as-typed, which stores every line as typing stores it and
///   so needs no fix), what typing does that the writer may not mean: names
///   typing reads as keywords (SCORE as SC OR E, TOP=1 as TO P=1), lines
///   longer than the Laser's line editor takes, the other machine's words,
///   the Laser's blanked words, lines that replace, delete or go before
///   another;
/// and in both, where the machine stops, references to lines that are not
/// there and a program too big for a machine's memory.
class Checker : public LineObserver {
 public:
  Checker(Machine machine, bool numbered, bool as_typed, KindSet kinds);
  ~Checker() override;
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  /// From now on each line's findings go to `sink` in the order of the
  /// source once the line is done, instead of being kept: Findings() then
  /// gives the program-wide ones alone.
  void SendLineFindings(std::function<void(Finding&&)> sink) { line_sink_ = std::move(sink); }

  /// True when Finish found that all the fixes together would make the
  /// program too big, and dropped them: the fixable findings handed to the
  /// sink are then not fixed, for that reason.
  bool FixesDropped() const { return fixes_dropped_; }

  void Before(const LineInHand& line) override;
  void After(const LineInHand& line) override;
  /// The program-wide findings, once the conversion is complete.
  void Finish(const ProgramDone& program);
  /// Every finding so far, in the order of the source.
  std::vector<Finding> Findings() const;
  /// The edits of every fixable finding, in the order of the source, none
  /// overlapping another.
  std::vector<Edit> Edits() const;

 private:
  struct Line;
  /// One change of a statement text: `erase` bytes at position `at` give way to `insert`.
  struct TextEdit {
    int at;
    std::size_t erase;
    std::string insert;
  };
  /// A finding of one reading of a line, at a position of its statement text,
  /// with the edits of that text that mend it.
  struct Spot {
    Kind kind;
    int at;
    std::string message;
    std::vector<TextEdit> edits;
    int through = -1;  ///< where the text ends that a finding saying the machine stops there covers; -1 for none
    std::string machine_error = {};  ///< the machine's error where it stops there; "" for none
  };
  // The findings from `first` on are those of the line just done: put in
  // the order of the source, and handed to the sink when there is one.
  void LineDone(std::size_t first);

  // lintora's own mode: the line as lintora stores it, its rules, its fixes.
  void StoredLineDone(const LineInHand& hand);
  void FinishStored(const ProgramDone& program);
  void Report(Kind kind, int at, std::string message, std::vector<TextEdit> edits = {},
              int through = -1);
  /// The same, where the machine stops there with `error`.
  void ReportStop(Kind kind, int at, MachineError error, std::string message, std::vector<TextEdit> edits = {},
                  int through = -1);
  /// The machine's error as it prints it.
  std::string ErrorText(MachineError error) const { return MachineErrorText(error, machine_); }
  void Prepare(Line& line, const LineInHand& hand, const char* text, const char* marked, const unsigned char* body,
               const int* text_at, int size);
  // What each byte of the line's text is to the machine, from the reading of its body.
  void ReadZones(Line& line);
  void Analyze(Line& line, int size);
  void CheckBytes(const Line& line);
  void CheckStrings(const Line& line);
  void CheckEscapes(const Line& line);
  void CheckMarks(const Line& line);
  void CheckData(const Line& line);
  void CheckMachineTokens(const Line& line);
  // Where the machine stops on what lintora stores of the line.
  void CheckGrammar(const Line& line);
  // The line's text as typing stores it, read as the machine runs it; each
  // body byte's text position in `typed_text_at_`.
  const LineGrammar& TypedGrammar(const Line& line);
  void CheckExtendedNamesOnLaser(const Line& line);
  void CollectNames(const Line& line, unsigned reading);
  // The references of the line, from its body as the machine reads it.
  void CollectReferences(const Line& line);
  // The program-wide findings of Finish, and the fixes it drops when together they do not fit.
  void ReportUndefinedLines(const ProgramDone& program);
  void ReportSharedVariables();
  void DropFixes();
  // Fixes the line until no fix is left; empty when that text converts and
  // fits, else why it is not fixed.
  std::string FixLine(const LineInHand& hand, const std::vector<Spot>& first, int& fixed_size,
                      const std::string* from = nullptr);
  /// `text` with `edits` (positions of `text`) made.
  static std::string WithEdits(const std::string& text, std::vector<TextEdit> edits);
  /// Whether the line's text `from` with the waiting `blanks` made leaves
  /// nothing more to fix or to wait for, and gives the names `set_before` a
  /// value as `from` does.
  bool WaitingFixesSettle(const LineInHand& hand, const std::string& from, const std::vector<TextEdit>& blanks,
                          const std::vector<VariableKey>& set_before);
  // Empty when `text` converts as a line of the program and fits, else why not;
  // the marked text is left in `scratch_`.
  std::string ConvertFixed(const LineInHand& hand, const std::string& text, int& fixed_size);
  // The edits of the source that make the line in hand read as the fixed text.
  bool SourceEdits(std::vector<Edit>& edits) const;

  struct Reference {
    int number;
    LineCount input_line;
    int column;
    int code;           ///< of the keyword before the number
    int label;          ///< the slot of the label named, in labels mode; -1 for none
  };
  struct Name {
    std::string name;
    LineCount input_line;
    int column;
    int number;        ///< the BASIC line it stands in
    unsigned reading;  ///< kAsWritten, kAsFixed or both: the texts that hold it
  };
  static constexpr unsigned kAsWritten = 1;
  static constexpr unsigned kAsFixed = 2;

  // As typed: the line as the conversion typed it, and its rules.
  void ReadTypedLine(const LineInHand& line);
  void TypedLineDone(const LineInHand& line);
  void FinishTyped(const ProgramDone& program);
  void ReportTyped(Kind kind, const LineInHand& line, int at, std::string message, std::string machine_error = "");

  Machine machine_;
  bool numbered_;
  bool as_typed_;
  KindSet kinds_;
  std::function<void(Finding&&)> line_sink_;
  bool fixes_dropped_ = false;
  bool labels_told_ = false;  ///< the labels no reference can name are told
  std::vector<Finding> findings_;
  std::vector<Edit> edits_;
  std::vector<Spot> spots_;                ///< of the reading in hand
  std::vector<Spot> first_spots_;          ///< of the line as written, while its fixed readings are looked at
  std::vector<MachineToken> tokens_;
  std::bitset<kMaxLineNumber + 1> lines_;  ///< the program's line numbers
  std::vector<Reference> references_;
  /// What the machine sees of a name: its first letter, the letter or digit
  /// after it if any, and its type suffix if any, as one number.
  static constexpr int kNameKeys = 26 * 37 * 5;
  struct NameGroup {
    int key;                  ///< what the machine sees
    std::vector<Name> names;  ///< the names it sees so, in the order first met
  };
  std::vector<NameGroup> name_groups_;
  std::array<std::int16_t, kNameKeys> group_of_key_;  ///< index in `name_groups_`, -1 for none
  MemoryWatch memory_{machine_};
  GrammarWatch grammar_{machine_};
  std::unique_ptr<StatementBuffers> typed_;         ///< the reading in hand as typing stores it
  StoredReading typed_stored_;
  LineGrammar typed_grammar_;
  std::vector<int> typed_text_at_;
  bool typed_made_ = false;                         ///< for the reading in hand
  std::vector<int> silenced_;                       ///< where the reading in hand has a finding of a kind not looked for
  std::unique_ptr<Line> line_;                      ///< the line in hand, as written
  std::unique_ptr<Line> fixed_line_;                ///< the line in hand with its fixes
  std::string fixed_text_;                          ///< the statement text with its fixes
  std::vector<int> origin_;                         ///< each byte's position in the text as written, -1 for an inserted one
  std::unique_ptr<StatementBuffers> scratch_;       ///< for converting a fixed line
  int growth_ = 0;                                  ///< bytes the fixes add to the program image
  /// A line number alone, told once the program shows whether a statement
  /// names it; unnamed, it is fixed by removing its physical line.
  struct LoneNumber {
    int number;
    SourcePosition at;         ///< of its finding
    std::uint64_t from;        ///< the physical line's first byte
    std::uint64_t to;          ///< past its last, and past its line end once the next line shows where that is
    bool line_end_known = false;
    std::string message;
    std::uint64_t previous_end = 0;  ///< where the line above it ends, when it is right above it (else its `from`)
  };
  std::vector<LoneNumber> lone_numbers_;
  /// A glued word that both readings run: the machine's keywords where the
  /// program never gives the name a value, told once the program shows that.
  struct GluedName {
    std::size_t spot;            ///< of the line in hand's spots, while it is read
    VariableKey key;             ///< the name as lintora's file reads it
    std::vector<TextEdit> blanks;
    std::vector<Edit> edits;     ///< the same in the source
    Finding finding;
    std::string fixed_message;   ///< the message once fixed
  };
  std::vector<GluedName> line_glued_;   ///< of the line in hand
  std::vector<std::size_t> waiting_after_fixes_;  ///< the spots of the fixed line that wait
  std::vector<GluedName> glued_names_;  ///< of the program, once their lines are done
  std::vector<VariableKey> set_names_;  ///< the names the program gives a value
  SourcePosition last_text_end_{0, 0, 0};  ///< where the text of the last line checked ends
  // As typed.
  struct TypedLine {
    int number;
    SourcePosition at;  ///< where its statement text begins
  };
  std::vector<TypedLine> typed_lines_;      ///< where each line of the program was typed
  std::size_t first_finding_ = 0;           ///< the first of the line in hand
  std::vector<Finding> typed_silenced_;     ///< of the line in hand, of kinds not looked for
  std::string percent_message_;                     ///< of the last % pair reported
  unsigned percent_key_ = ~0u;                      ///< its character and whether in a string
};

}  // namespace lintora
