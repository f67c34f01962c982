/*
 * Turns counts by kind into the phrase that ends a check's summary, with errors counted apart from
 * warnings.
 */
#include "check/check_report.h"

#include "check/kinds.h"

namespace lintora {

std::string WarningCount(const std::map<std::string_view, long long>& by_kind) {
  long long total = 0, errors = 0;
  for (const auto& [name, n] : by_kind) {
    total += n;
    Kind kind;
    // A name KindOf does not know counts as a warning.
    if (KindOf(name, kind) && IsError(kind)) errors += n;
  }
  if (total == 0) return "no warnings";
  const long long warnings = total - errors;
  std::string text;
  // With syntax 1 and type 2, both errors, the result is "3 errors (syntax 1, type 2)".
  if (errors > 0) text = std::to_string(errors) + (errors == 1 ? " error" : " errors") + (warnings > 0 ? " and " : "");
  if (warnings > 0 || errors == 0) text += std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
  text += " (";
  bool first = true;
  // The map's order lists the kinds by name.
  for (const auto& [kind, n] : by_kind) {
    text += (first ? "" : ", ") + std::string(kind) + " " + std::to_string(n);
    first = false;
  }
  return text + ")";
}

}  // namespace lintora
