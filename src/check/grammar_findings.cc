#include "check/grammar_findings.h"

#include <algorithm>
#include <vector>

#include "tokenizer/machine_rules.h"

namespace lintora {
namespace {


std::string Condition(Branch branch) {
  switch (branch) {
    case Branch::kWhenTrue:
      return " (when IF's condition holds)";
    case Branch::kWhenFalse:
      return " (when IF's condition fails)";
    case Branch::kAlways:
      break;
  }
  return "";
}

}  // namespace

Kind StopKind(const Stop& stop) {
  switch (stop.error) {
    case MachineError::kSyntax:
    case MachineError::kMissingOperand:
      return Kind::kSyntax;
    case MachineError::kTypeMismatch:
      return Kind::kType;
    case MachineError::kNextWithoutFor:
    case MachineError::kReturnWithoutGosub:
      return Kind::kFlow;
    case MachineError::kUndefinedLine:
      return Kind::kUndefinedLine;
    case MachineError::kFunctionCode:
    case MachineError::kOverflow:
    case MachineError::kDivisionByZero:
      break;
  }
  return Kind::kValue;
}

std::string StopMessage(const Stop& stop, Machine machine) {
  const std::string error = MachineErrorText(stop.error, machine);
  if (StopKind(stop) == Kind::kValue || StopKind(stop) == Kind::kUndefinedLine) return stop.reason + ": the machine stops with " + error + Condition(stop.branch);
  return error + ": " + stop.reason + Condition(stop.branch);
}

std::string DiskMessage(const DiskCommand& command) {
  return command.word +
         " is a command of the Laser's disk unit: without the disk unit the machine stops here with ?SYNTAX ERROR; "
         "with it, the unit's DOS runs it";
}

int BodyAt(const int* text_at, int size, int at) {
  // The last body byte whose text begins at or before `at`.
  const int* end = text_at + size;
  const int* found = std::upper_bound(text_at, end, at);
  return found == text_at ? 0 : static_cast<int>(found - text_at) - 1;
}

void GrammarWatch::Line(const LineGrammar& grammar, const std::function<SourcePosition(int)>& place) {
  for (const Stop& stop : grammar.stops) {
    if (!DecidedByLine(stop) && !stop.after_stop) held_.push_back({stop, place(stop.at)});
  }
  const LineFacts& facts = grammar.facts;
  for (const NamedVariable& v : facts.for_variables) for_variables_.push_back(v.key);
  for (const NamedVariable& v : facts.next_variables) next_variables_.push_back({v.key, place(v.at)});
  for (const int at : facts.bare_nexts) bare_nexts_.push_back(place(at));
  for (const int at : facts.returns) returns_.push_back(place(at));
  for (const NamedVariable& v : facts.read_variables) read_variables_.push_back(v.key);
  for (const DataItem& item : facts.data_items) data_items_.push_back({item, place(item.at)});
  gosub_ = gosub_ || facts.gosub;
  defstr_ = defstr_ || facts.defstr;
  // A part left unread may hold what the program is said to lack.
  for (const int code : facts.unread_keywords) {
    if (code == CodeOf("for")) unread_for_ = true;
    if (code == CodeOf("gosub")) gosub_ = true;
    if (code == CodeOf("read")) unread_read_ = true;
    if (code == CodeOf("defstr")) defstr_ = true;
  }
}

void GrammarWatch::Finish(const KindSet& kinds, std::vector<lintora::Finding>& findings) const {
  auto add = [&](Kind kind, const SourcePosition& at, std::string message, MachineError error) {
    if (!kinds[static_cast<std::size_t>(kind)]) return;
    findings.push_back({kind, at.input_line, at.column, std::move(message), false});
    findings.back().machine_error = MachineErrorText(error, machine_);
  };
  for (const Held& h : held_) {
    if (h.stop.once_read && data_items_.empty()) continue;  // READ stops with ?OUT OF DATA first
    if (h.stop.names_numbers && defstr_) continue;          // DEFSTR may make the name a string
    add(StopKind(h.stop), h.at, StopMessage(h.stop, machine_), h.stop.error);
  }
  const std::string nf = MachineErrorText(MachineError::kNextWithoutFor, machine_);
  for (const Placed& next : unread_for_ ? std::vector<Placed>() : next_variables_) {
    if (std::find(for_variables_.begin(), for_variables_.end(), next.key) != for_variables_.end()) continue;
    add(Kind::kFlow, next.at,
        "NEXT " + VariableName(next.key) + ": the program has no FOR " + VariableName(next.key) +
            "; the machine stops with " + nf,
        MachineError::kNextWithoutFor);
  }
  if (for_variables_.empty() && !unread_for_) {
    for (const SourcePosition& at : bare_nexts_) {
      add(Kind::kFlow, at, "NEXT: the program has no FOR; the machine stops with " + nf, MachineError::kNextWithoutFor);
    }
  }
  if (!gosub_) {
    for (const SourcePosition& at : returns_) {
      add(Kind::kFlow, at,
          "RETURN: the program has no GOSUB; the machine stops with " +
              MachineErrorText(MachineError::kReturnWithoutGosub, machine_),
          MachineError::kReturnWithoutGosub);
    }
  }
  if (read_variables_.empty()) return;
  // The READ of a part left unread may read strings.
  // Whichever READ reaches an item reads it into a number when every READ does.
  const bool numbers = !unread_read_ && std::all_of(read_variables_.begin(), read_variables_.end(), [&](const VariableKey& key) {
    return key.suffix != '$' && (key.suffix != '\0' || !defstr_ || machine_ != Machine::kGenie);
  });
  const std::string sn = MachineErrorText(MachineError::kSyntax, machine_);
  for (std::size_t i = 0; i < data_items_.size(); ++i) {
    const DataItem& item = data_items_[i].item;
    if (item.unknown) continue;
    std::string why;
    if (!item.readable) {
      why = "this DATA item has more after its closing quote";
    } else if (numbers && !item.number) {
      why = "every READ of the program reads a number, and this DATA item is none";
    }
    if (why.empty()) continue;
    // The first READ to run reads the first item.
    if (i == 0) {
      add(Kind::kSyntax, data_items_[i].at, sn + ": " + why + "; READ stops on it", MachineError::kSyntax);
    } else {
      add(Kind::kFlow, data_items_[i].at, why + ": READ stops on it with " + sn + ", if it reads this far",
          MachineError::kSyntax);
    }
  }
}

}  // namespace lintora
