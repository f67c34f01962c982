// The checker: finds, line by line as the conversion runs, where a converted
// program will not behave as the same text typed in on the machine, and the
// edits of the source that make lintora store what typing would store.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/limits.h"
#include "base/machine.h"
#include "check/kinds.h"
#include "convert/conversion.h"
#include "tokenizer/machine_tokenizer.h"

namespace lintora {

/// One finding, at a byte of the source.
struct Finding {
  Kind kind;
  LineCount input_line;  ///< physical line, from 1
  int column;      ///< byte of that line, from 1
  std::string message;
  bool fixable = false;  ///< an edit of the source mends it
};

/// One change of the source: `erase` bytes at `offset` give way to `insert`.
struct Edit {
  std::uint64_t offset;
  std::size_t erase;
  std::string insert;
  int at = 0;  ///< position in the statement text
};

/// The kinds that are looked for.
using KindSet = std::bitset<kKinds>;

/// The one memory finding of a program on `machine`, whose last byte
/// (its end link's) is `last_byte`, at the first line that passed each
/// memory's top (`past_top`, by kMemorySizes, 0 for none); false when it
/// fits every memory.
bool MemoryFinding(Machine machine, const std::array<LineCount, 4>& past_top, int last_byte, Finding& finding);

/// Findings in the order of the source.
std::vector<Finding> InSourceOrder(std::vector<Finding> findings);

/// Watches a conversion's lines (as its observer) and then the whole program.
class ProgramChecker : public LineObserver {
 public:
  /// The program-wide findings, once the conversion is complete.
  virtual void Finish(const Conversion& conversion) = 0;

  /// Every finding so far, in the order of the source.
  virtual std::vector<Finding> Findings() const = 0;

  /// The edits of every fixable finding, in the order of the source, none
  /// overlapping another.
  virtual std::vector<Edit> Edits() const = 0;
};

/// Finds where lintora's conversion stores a line otherwise than typing it
/// in would, and the edits that make it store what typing stores.
class Checker : public ProgramChecker {
 public:
  Checker(Machine machine, bool numbered, KindSet kinds);
  ~Checker() override;
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  void Before(const Conversion& conversion, const char* text) override;
  void After(const Conversion& conversion, const char* marked, const unsigned char* body, int size) override;
  void Finish(const Conversion& conversion) override;
  std::vector<Finding> Findings() const override;
  std::vector<Edit> Edits() const override;

 private:
  struct Line;
  void Report(Kind kind, const Line& line, int at, std::string message, std::vector<Edit> edits = {});
  void CheckStrings(const Line& line);
  void CheckEscapes(const Line& line);
  void CheckMarks(const Line& line);
  void CheckData(const Line& line, int at, int end);
  void CheckMachineTokens(const Line& line);
  void CheckExtendedNamesOnLaser(const Line& line);
  void CollectNames(const Line& line);
  void CollectReferences(const Line& line);
  // Empty when the line with its fixes converts, else why it does not.
  std::string FixRefused(const Line& line, std::size_t first_edit, int size);

  struct Reference {
    int number;
    LineCount input_line;
    int column;
    std::string word;
  };
  struct Name {
    std::string name;
    LineCount input_line;
    int column;
    int number;  ///< the BASIC line it stands in
  };

  Machine machine_;
  bool numbered_;
  KindSet kinds_;
  std::array<char, kBufSize> original_{};  ///< the statement text before marking
  int text_at_ = 0;                        ///< where it begins in `buf`
  std::vector<Finding> findings_;
  std::vector<Edit> edits_;
  std::vector<MachineToken> tokens_;
  std::bitset<kMaxLineNumber + 1> lines_;  ///< the program's line numbers
  std::vector<Reference> references_;
  std::map<std::string, std::vector<Name>> names_;  ///< by what the machine sees of a name
  std::array<LineCount, 4> past_top_{};                 ///< physical line where the program first passed each memory top
  std::unique_ptr<Line> line_;                      ///< the line in hand
  std::unique_ptr<StatementBuffers> scratch_;       ///< for converting a fixed line
  int growth_ = 0;                                  ///< bytes the fixes add to the program image
};

}  // namespace lintora
