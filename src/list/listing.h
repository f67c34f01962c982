// Listing: finds the source text that lintora converts back into the same
// bytes as a program line's body.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/machine.h"

namespace lintora {

/// The source text for one line body.
struct ListedLine {
  /// The statement text, without the line number; a last CR is followed by
  /// a backslash and a line feed, which with the listing's own line feed
  /// make the empty continuation line that keeps it.
  std::string text;
  bool exact = false;    ///< converts back to the same bytes
  bool escaped = false;  ///< bytes that convert back are shown as {XX} (for a terminal)
  std::string reason;    ///< when not exact: what does not come back
};

/// What the statement text of a typed line follows, which decides what
/// stands first.
enum class TextStart {
  kAfterNumber,  ///< the line number and one blank, which typing passes over: blanks first stay
  kAfterLabel,   ///< a label, or nothing, in labels mode: blanks first are passed over
};

/// What a listing is to convert back with, and whom it is for.
struct ListOptions {
  /// Text that lintora --as-typed converts back: blanks where they are
  /// stored, keywords as the machine spells them, a backslash escape only
  /// where typing would change a byte; else text for lintora's own rules.
  bool as_typed = false;
  /// For a terminal: every control byte but the tab, and every byte above
  /// 0x7F, shown as {XX}.
  bool terminal = false;
  TextStart start = TextStart::kAfterNumber;  ///< as typed: what the text follows
};

/// Source text for the body that lintora (as `options` says) converts back
/// to the same bytes when any exists (checked by converting it); otherwise
/// the closest text found, with the reason. `room` is the longest statement
/// text the line can carry. Bytes that no line can hold (LF, 0x00, Ctrl-Z)
/// are shown as {XX}, and so, for a terminal, are the bytes a terminal may
/// take for controls. With `text_at`, where in the text each body byte's
/// text begins, as SourceText gives it.
ListedLine ListBody(const unsigned char* body, std::size_t size, Machine machine, std::size_t room,
                    const ListOptions& options = {}, std::vector<std::size_t>* text_at = nullptr);

}  // namespace lintora
