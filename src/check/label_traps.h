// Labels mode's traps: why a reference names no label, and a label that no
// reference can name, each told with what to write instead.
#pragma once

#include <cstddef>
#include <string>

#include "base/machine.h"
#include "source/labels.h"

namespace lintora {

/// The reference of a statement text that lintora refuses as an undefined label.
struct UndefinedLabel {
  int at = -1;          ///< its '@' in the text; -1 when none is found
  std::string message;  ///< "undefined label @name: ...", naming it and what to write
};

/// The first reference of statement text `text` that names no label of
/// `table`, read as the conversion reads it (lintora's keyword marking, or
/// as typed the machine's), and why: a name that runs on past a ',' (ON X
/// GOTO @a,@b), an @ that begins no name (PRINT @ 64), a keyword lintora
/// reads in the name, or a label that is not defined.
UndefinedLabel FindUndefinedLabel(const LabelTable& table, const char* text, Machine machine, bool as_typed);

/// Empty when a reference can name the label `name` (`length` bytes) in
/// lintora's own mode; else why not: the keyword that lintora's marking
/// reads in it, which ends the name there, and a name to give it instead.
std::string UnnameableLabel(const char* name, std::size_t length, Machine machine);

}  // namespace lintora
