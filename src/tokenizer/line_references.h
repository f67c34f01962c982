// Line references: where a program line names other lines by number (GOTO,
// GOSUB, THEN, ELSE, ON ... GOTO, RESTORE, RUN, LIST and the like), for
// listing an old program as labels-mode source.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/machine.h"
#include "tokenizer/keywords.h"

namespace lintora {

/// One line number written after a keyword that takes one.
struct LineReference {
  std::size_t at;      ///< its first digit in the body
  std::size_t length;  ///< its digits
  int target;          ///< the line number it names
};

/// A keyword whose line is not a number (GOTO A*10): no label can stand there.
struct ComputedReference {
  std::size_t at;       ///< the keyword in the body
  std::string keyword;  ///< as the machine spells it
};

/// The line references of a body, outside strings, comments and DATA text,
/// in order; the computed ones go to `computed`.
std::vector<LineReference> LineReferences(const unsigned char* body, std::size_t size, Machine machine,
                                          std::vector<ComputedReference>& computed);

}  // namespace lintora
