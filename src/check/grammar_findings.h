// What the machines' grammar finds in a program, as the findings both
// checkers make: a line's stops, and what the program as a whole decides
// (READ and its DATA, NEXT and its FOR, RETURN and GOSUB).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/machine.h"
#include "check/finding.h"
#include "grammar/grammar.h"
#include "source/lines.h"

namespace lintora {

/// The kind of finding a stop makes.
Kind StopKind(const Stop& stop);

/// The message of a stop's finding: the machine's error and why.
std::string StopMessage(const Stop& stop, Machine machine);

/// The disk finding's message for `command`.
std::string DiskMessage(const DiskCommand& command);

/// The body byte made from text position `at`, given each body byte's text
/// position (`text_at`, `size` of them and the end after them).
int BodyAt(const int* text_at, int size, int at);

/// True for a kind whose finding already says that the machine stops where
/// it stands: a syntax finding there would tell it twice.
constexpr bool SaysTheMachineStops(Kind kind) {
  return kind == Kind::kElse || kind == Kind::kApostrophe || kind == Kind::kQuestion || kind == Kind::kExponent ||
         kind == Kind::kBlanked;
}

/// True for a stop that the line alone decides; the others wait for the whole program.
inline bool DecidedByLine(const Stop& stop) { return !stop.once_read && !stop.names_numbers && !stop.after_stop; }

/// Gathers, line by line, what the program as a whole decides of its
/// statements, and gives those findings once it is complete.
class GrammarWatch {
 public:
  explicit GrammarWatch(Machine machine) : machine_(machine) {}
  /// Takes a line's facts and the stops the program decides; `place` gives
  /// where a body byte of the line stands in the source.
  void Line(const LineGrammar& grammar, const std::function<SourcePosition(int)>& place);
  /// Adds the findings of the complete program, of the kinds in `kinds`.
  void Finish(const KindSet& kinds, std::vector<Finding>& findings) const;

 private:
  struct Held {
    Stop stop;
    SourcePosition at;
  };
  struct Placed {
    VariableKey key;
    SourcePosition at;
  };
  struct PlacedItem {
    DataItem item;
    SourcePosition at;
  };
  Machine machine_;
  std::vector<Held> held_;
  std::vector<VariableKey> for_variables_;
  std::vector<Placed> next_variables_;
  std::vector<SourcePosition> bare_nexts_;
  std::vector<SourcePosition> returns_;
  std::vector<VariableKey> read_variables_;
  std::vector<PlacedItem> data_items_;
  bool gosub_ = false;   ///< or a part left unread holds GOSUB
  bool defstr_ = false;  ///< or a part left unread holds DEFSTR
  bool unread_for_ = false;
  bool unread_read_ = false;
};

}  // namespace lintora
