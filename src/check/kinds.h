// Kinds of finding: every way a converted line can behave otherwise on the
// machine than the same line typed in, one row each, named for -W, for the
// brackets of a finding and for searching; the usage text and the manual
// page list them in the rows' order.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace lintora {

/// A kind of finding.
enum class Kind {
  kElse, kApostrophe, kQuestion, kData, kDataSign, kExponent, kGlued, kLowercase, kGenieWord, kLaserWord, kBlanked, kDisk,
  kUndefinedLine, kVariables, kMemory, kLineLength, kOrder, kPercent, kBackslash, kBytes,
  kSyntax, kType, kValue, kFlow, kLabel,
};

/// One kind: its name and what it finds.
struct KindRow {
  Kind kind;
  std::string_view name;
  std::string_view summary;
  std::string_view mode = "";  ///< the mode it belongs to, when only one: "--as-typed"
  bool error = false;          ///< the machine surely stops where it is found: an error, not a warning
};

inline constexpr KindRow kKindRows[] = {
    {Kind::kElse, "else", "ELSE not after ':'"},
    {Kind::kApostrophe, "apostrophe", "' as a statement"},
    {Kind::kQuestion, "question", "? for PRINT"},
    {Kind::kData, "data", "DATA text with blanks, keywords or operators"},
    {Kind::kDataSign, "data-sign", "a signed number in DATA"},
    {Kind::kExponent, "exponent", "^ (Laser) or [ (Colour Genie) next to a letter; ^ in a Colour Genie string"},
    {Kind::kGlued, "glued", "a keyword the machine finds inside letters"},
    {Kind::kLowercase, "lowercase", "lower case in a string on the Colour Genie"},
    {Kind::kGenieWord, "genie-word", "a Colour Genie word in a Laser program"},
    {Kind::kLaserWord, "laser-word", "a Laser word in a Colour Genie program"},
    {Kind::kBlanked, "blanked", "a code the Laser's table leaves blank"},
    {Kind::kDisk, "disk", "a command of the Laser's disk unit, which runs only with it"},
    {Kind::kUndefinedLine, "undefined-line", "a line number named but not in the program"},
    {Kind::kVariables, "variables", "names that are one variable to the machine"},
    {Kind::kMemory, "memory", "a program too big for a machine's memory"},
    {Kind::kLineLength, "line-length", "more than the machine's line editor takes", "--as-typed"},
    {Kind::kOrder, "order", "a line that replaces, deletes or goes before another when typed in"},
    {Kind::kPercent, "percent", "% and the character after it, one escape in lintora's text"},
    {Kind::kBackslash, "backslash", "a backslash in a string that lintora takes for an escape"},
    {Kind::kBytes, "bytes", "a NUL, a lone CR or a byte above 0x7F, which no typing gives"},
    {Kind::kSyntax, "syntax", "a statement the machine stops on with a syntax error", "", true},
    {Kind::kType, "type", "a string where the machine wants a number, or a number for a string", "", true},
    {Kind::kValue, "value", "a value written in a statement that the machine refuses there"},
    {Kind::kFlow, "flow", "NEXT without its FOR, RETURN without GOSUB, DATA that READ cannot read"},
    {Kind::kLabel, "label", "a label that no reference can name, in labels mode"},
};
inline constexpr std::size_t kKinds = std::size(kKindRows);

namespace detail {
constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kKinds; ++i) {
    if (kKindRows[i].kind != static_cast<Kind>(i)) return false;
  }
  return true;
}
}  // namespace detail
static_assert(detail::RowsInOrder() && kKinds == static_cast<std::size_t>(Kind::kLabel) + 1,
              "a row for each kind, in the order of the enumeration");

/// The name of a kind.
constexpr std::string_view KindName(Kind kind) { return kKindRows[static_cast<std::size_t>(kind)].name; }

/// True for a kind whose findings are errors: the machine surely stops there.
constexpr bool IsError(Kind kind) { return kKindRows[static_cast<std::size_t>(kind)].error; }

/// The kind of a name; false when no kind has it.
constexpr bool KindOf(std::string_view name, Kind& kind) {
  for (const KindRow& row : kKindRows) {
    if (row.name == name) {
      kind = row.kind;
      return true;
    }
  }
  return false;
}

/// The kinds' names as the usage text lists them: after `indent`, as many
/// a line as fit in `width` columns, a mode-bound kind followed by its mode.
inline std::string KindList(std::size_t indent, std::size_t width) {
  std::string text, line;
  for (const KindRow& row : kKindRows) {
    std::string word(row.name);
    if (!row.mode.empty()) word += " (with " + std::string(row.mode) + ")";
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      text += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text + std::string(indent, ' ') + line + "\n";
}

}  // namespace lintora
