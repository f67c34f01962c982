// The as-typed checker: what typing a program in does that its writer may
// not mean, for sources converted with --as-typed, which stores every line
// as typing stores it and so needs no fix.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/limits.h"
#include "base/machine.h"
#include "check/checker.h"
#include "check/grammar_findings.h"
#include "convert/conversion.h"
#include "tokenizer/reading.h"
#include "tokenizer/statement.h"

namespace lintora {

/// The number of characters the Laser's line editor takes; keys typed beyond are lost.
inline constexpr int kLaserLineEditor = 64;

/// Finds, line by line, names that typing reads as keywords (SCORE as SC OR
/// E, TOP=1 as TO P=1), lines longer than the Laser's line editor takes, the
/// other machine's words, the Laser's blanked words (letters when typed),
/// lines that replace, delete or go before another, references to lines that
/// are not there, and a program too big for a machine's memory. It makes no
/// edits.
class TypedChecker : public ProgramChecker {
 public:
  TypedChecker(Machine machine, bool numbered, KindSet kinds)
      : machine_(machine), numbered_(numbered), kinds_(kinds), typed_(std::make_unique<StatementBuffers>()) {}

  void Before(const LineInHand& line) override;
  void After(const LineInHand& line) override;
  void Finish(const ProgramDone& program) override;
  std::vector<Finding> Findings() const override;
  std::vector<Edit> Edits() const override { return {}; }

 private:
  void Report(Kind kind, const LineInHand& line, int at, std::string message);

  struct TypedLine {
    int number;
    SourcePosition at;  ///< where its statement text begins
  };

  Machine machine_;
  bool numbered_;
  KindSet kinds_;
  std::size_t first_finding_ = 0;  ///< the first of the line in hand
  std::vector<Finding> findings_;
  std::vector<Finding> findings_silenced_;  ///< of the line in hand, of kinds not looked for
  std::vector<TypedLine> lines_;        ///< where each line of the program was typed
  MemoryWatch memory_{machine_};
  GrammarWatch grammar_{machine_};
  std::unique_ptr<StatementBuffers> typed_;  ///< the line in hand as typing stores it, with its text positions
  StoredReading stored_;                     ///< that line as the machine reads it
  LineGrammar grammar_reading_;              ///< and its statements as the machine runs them
};

}  // namespace lintora
