// The lines of a numbered program and the line numbers its statements name,
// where each stands in the source, as the conversion reads them; and the
// source renumbered, every reference with its line, the rest byte for byte.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/machine.h"
#include "source/lines.h"

namespace lintora {

/// A place in the source: its first byte, its bytes, and its line and column.
struct SourceSpan {
  std::uint64_t offset;
  std::size_t length;
  LineCount input_line;
  int column;
};

/// A line of the program: its number where it is written, and its statement text.
struct ProgramLine {
  int number;
  SourceSpan at;           ///< the digits of its number
  SourceSpan statement;    ///< its statement text, on the physical line it begins on
  int address;             ///< where its record stands in memory
  int size;                ///< the bytes of its record
};

/// A line number a statement names (GOTO 100, THEN 100, ON A GOSUB 10,20, LIST 10-30).
struct LineName {
  int number;
  SourceSpan at;    ///< its digits
  int keyword;      ///< the code of the keyword it follows (IF for IF's comma)
  int line;         ///< the number of the line it stands in
};

/// A keyword whose line is computed (GOTO A*10): where it stands and what follows it.
struct ComputedName {
  SourceSpan at;     ///< the keyword
  std::string text;  ///< the keyword and its statement, as written
  int line;          ///< the number of the line it stands in
};

/// A numbered program's lines and what its statements name.
struct ProgramLines {
  std::vector<ProgramLine> lines;
  std::vector<LineName> names;
  std::vector<ComputedName> computed;
  /// GO TO and a number: typed in it is GOTO, but lintora stores the name GO
  /// and TO, no jump, so its number is left as it is (`text` as written).
  std::vector<ComputedName> spaced_gotos;
  /// Why a number cannot be renumbered where it is written (its digits split
  /// over a continued line), or "".
  std::string cannot_follow;
};

/// Reads `source` as lintora converts it for `machine` (numbered; lintora's
/// own mode, or with `as_typed` as the machine types it in). Ends the run
/// with lintora's message where lintora refuses the source.
ProgramLines ReadProgramLines(const std::string& source, Machine machine, bool as_typed = false);

/// The same for the source read from `fd`, which is kept in `source`: the
/// whole input once it is read, so that a line lintora refuses ends the run
/// before the rest of the input is read (a line of 200 MB is refused after
/// its first block).
ProgramLines ReadProgramLinesFrom(int fd, Machine machine, std::string& source);

/// The new number of each line, by its old number.
using Renumbering = std::map<int, int>;

/// Numbers the lines from `first` by `step`, in the order of the source.
/// Ends the run where a number would pass lintora's last line, 9999.
Renumbering NumberFrom(const ProgramLines& program, int first, int step);

/// `source` with each line's number and each line number named renumbered
/// by `renumbering`, every other byte as it stands. A computed reference
/// ends the run, named, unless `leave_computed`; so does a name of a line the
/// program does not have. The result is read again: it must convert, and
/// name the same lines.
std::string Renumbered(const std::string& source, Machine machine, const ProgramLines& program,
                       const Renumbering& renumbering, bool leave_computed, bool as_typed = false);

}  // namespace lintora
