// The machines' grammar: a stored line read statement by statement as the
// machine's BASIC runs it, from its reading (the tokens of its body), giving
// where the machine would stop on it for a reason the text already shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/machine.h"
#include "tokenizer/reading.h"

namespace lintora {

/// The largest line number the machines take; a larger one named is a syntax error.
inline constexpr int kLargestMachineLine = 65529;

/// An error the machine stops with for a reason the text shows.
enum class MachineError : std::uint8_t {
  kSyntax,          ///< ?SYNTAX ERROR, ?SN Error
  kMissingOperand,  ///< ?MISSING OPERAND ERROR, ?MO Error
  kTypeMismatch,    ///< ?TYPE MISMATCH ERROR, ?TM Error
  kFunctionCode,    ///< ?FUNCTION CODE ERROR, ?FC Error
  kOverflow,        ///< ?OVERFLOW ERROR, ?OV Error
  kDivisionByZero,  ///< ?DIVISION BY ZERO ERROR, ?/0 Error
  kNextWithoutFor,  ///< ?NEXT WITHOUT FOR ERROR, ?NF Error
  kReturnWithoutGosub,  ///< ?RET'N WITHOUT GOSUB ERROR, ?RG Error
  kUndefinedLine,       ///< ?UNDEF'D STATEMENT ERROR, ?UL Error
};

/// The error as the machine prints it, without " IN n": "?SYNTAX ERROR" on
/// the Laser, "?SN Error" on the Colour Genie.
std::string MachineErrorText(MachineError error, Machine machine);

/// When a statement runs: always when the line does, or only on one side of an IF.
enum class Branch : std::uint8_t {
  kAlways,
  kWhenTrue,   ///< in the THEN part of an IF whose condition the text does not fix
  kWhenFalse,  ///< in the ELSE part of such an IF
};

/// Where the machine stops on a line, or would, for a reason the text shows.
struct Stop {
  MachineError error;
  int at;      ///< the body byte the machine is reading (the body's size: its end)
  int length;  ///< of what stands there (0 at the end)
  std::string reason;  ///< what stands there and what the machine wants instead, or why
  Branch branch = Branch::kAlways;
  /// A syntax error after READ's names: only when READ has read (the program holds DATA).
  bool once_read = false;
  /// A type that an unsuffixed name gives: only where no DEFSTR makes names strings.
  bool names_numbers = false;
  /// After another stop on the same way: the machine never gets here, but the
  /// statement would not run either.
  bool after_stop = false;
};

/// A name as the machine keeps it: its first two characters and its type.
struct VariableKey {
  char first = 0;
  char second = 0;  ///< 0 for a one-letter name
  char suffix = 0;  ///< '$', '%', '!', '#' or 0
  bool operator==(const VariableKey&) const = default;
};

/// "I", "AB$".
std::string VariableName(const VariableKey& key);

/// A name where a statement names it.
struct NamedVariable {
  VariableKey key;
  int at;
  int length;
};

/// A DATA item as READ takes it.
struct DataItem {
  int at;
  int length;
  bool number;        ///< READ takes it into a number
  bool readable;      ///< READ takes it at all (not "AB"CD)
  bool unknown;       ///< holds a byte whose reading is not known (a keyword code)
};

/// What the statements of a line do that the program as a whole tells of.
/// NEXT and RETURN are kept only where they run whenever the line runs.
struct LineFacts {
  std::vector<NamedVariable> for_variables;
  std::vector<NamedVariable> next_variables;  ///< the names after NEXT
  std::vector<int> bare_nexts;                ///< NEXT with no name
  std::vector<int> returns;
  /// Some of the line was left unread (what the machine does there is not
  /// known), and the keywords that stand there: the program may hold a FOR,
  /// a GOSUB, a READ or a DEFSTR there.
  bool unread = false;
  std::vector<int> unread_keywords;
  /// The names given a value: by '=', FOR, INPUT, READ or DIM, and every
  /// name of a part left unread.
  std::vector<VariableKey> set_names;
  bool gosub = false;  ///< GOSUB, or ON ... GOSUB
  bool defstr = false;
  std::vector<NamedVariable> read_variables;  ///< in the order READ takes them
  std::vector<DataItem> data_items;
  /// Line numbers the machine goes to that the reading holds as plain
  /// numbers: after the comma that stands for THEN (IF A,30). Each as its
  /// first body byte and its bytes.
  std::vector<std::pair<int, int>> plain_jumps;
};

/// A command of the Laser's disk unit, as letters at a statement's start:
/// without the disk unit the machine stops on it with ?SYNTAX ERROR, with it
/// the unit's DOS runs it.
struct DiskCommand {
  int at;
  int length;
  std::string word;  ///< "ERA", "IN#"
};

/// A line as the machine reads it.
struct LineGrammar {
  std::vector<Stop> stops;   ///< in the order of the body; one for each way through the line, and those after it
  std::vector<int> statement_ends;  ///< the body positions of ':', THEN and ELSE that part statements
  std::vector<int> statements_read;  ///< where each statement read begins: the others are never reached, or not known
  std::vector<DiskCommand> disk_commands;
  LineFacts facts;
  /// True when the statement of body byte `at` was read.
  bool Reads(int at) const;
  /// The body byte whose statement `at` stands in: past ':', THEN and ELSE,
  /// which belong to the statement after them.
  int StatementOf(int at) const;
  /// True when `a` and `b` stand in one statement (no ':', THEN or ELSE between).
  bool OneStatement(int a, int b) const;
  /// The syntax or type stop in the statement of body byte `at`, or nullptr.
  const Stop* StopNear(int at) const;
};

/// Reads the `size` bytes of a body (`reading` its reading) as `machine` runs them.
LineGrammar ReadGrammar(const unsigned char* body, std::size_t size, const StoredReading& reading, Machine machine);

/// The same into `grammar`, whose room is kept from one line to the next.
void ReadGrammar(const unsigned char* body, std::size_t size, const StoredReading& reading, Machine machine,
                 LineGrammar& grammar);

}  // namespace lintora
