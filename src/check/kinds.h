// Kinds of finding: every way a converted line can behave otherwise on the
// machine than the same line typed in, named for -W and for searching.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace lintora {

/// A kind of finding.
enum class Kind {
  kElse,           ///< ELSE not after ':'
  kApostrophe,     ///< ' as a statement
  kQuestion,       ///< ? for PRINT
  kData,           ///< DATA text with blanks, keywords or operators
  kDataSign,       ///< a signed number in DATA
  kExponent,       ///< ^ (Laser) or [ (Colour Genie) next to a letter
  kGlued,          ///< a keyword the machine finds inside letters
  kLowercase,      ///< lower case in a string on the Colour Genie
  kGenieWord,      ///< a Colour Genie word in a Laser program
  kLaserWord,      ///< a Laser word in a Colour Genie program
  kBlanked,        ///< a code the Laser's table leaves blank
  kUndefinedLine,  ///< a line number named but not in the program
  kVariables,      ///< names that are one variable to the machine
  kMemory,         ///< a program too big for a machine's memory
  kLineLength,     ///< as typed: more than the machine's line editor takes
  kOrder,          ///< a line that replaces, deletes or goes before another (typed in)
  kPercent,        ///< % and the character after it, one escape in lintora's text
  kBackslash,      ///< a backslash in a string that lintora takes for an escape
  kBytes,          ///< a NUL, a lone CR or a byte above 0x7F, which no typing gives
};

/// The name of each kind, as -W and the brackets of a finding give it.
inline constexpr std::string_view kKindNames[] = {
    "else",      "apostrophe", "question",   "data",    "data-sign",      "exponent",  "glued",
    "lowercase", "genie-word", "laser-word", "blanked", "undefined-line", "variables", "memory",
    "line-length", "order",      "percent",    "backslash", "bytes",
};
inline constexpr std::size_t kKinds = std::size(kKindNames);
static_assert(kKinds == static_cast<std::size_t>(Kind::kBytes) + 1);

/// The name of a kind.
constexpr std::string_view KindName(Kind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

/// The kind of a name; false when no kind has it.
constexpr bool KindOf(std::string_view name, Kind& kind) {
  for (std::size_t i = 0; i < kKinds; ++i) {
    if (kKindNames[i] == name) {
      kind = static_cast<Kind>(i);
      return true;
    }
  }
  return false;
}

}  // namespace lintora
