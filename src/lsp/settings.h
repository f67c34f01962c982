// Which machine and mode a document is for: from a header comment of the
// kind the examples carry (`# lintora -t 2 -l --as-typed` among the first
// lines), read by lintora's own option scanner, else from the editor's
// settings, else the Laser and lintora's own mode.
#pragma once

#include <string>

#include "base/limits.h"
#include "base/machine.h"

namespace lintora {

/// How a document is converted and checked.
struct DocumentSettings {
  Machine machine = Machine::kLaser;
  bool labels = false;
  bool as_typed = false;
  int first_line = 10;  ///< labels mode
  int step = 2;         ///< labels mode
  bool inlay_hints = false;
};

/// What the header comment said: where it stands and why lintora would not
/// take it ("" when it would, or when there is none).
struct HeaderComment {
  LineCount line = 0;  ///< its physical line, from 1; 0 for none
  std::string refused;
};

/// The settings of a document whose text is `text`: `editor`'s, with what a
/// header comment says. The header is the first of the lines that begin
/// with # (blank lines before and between them allowed) whose first word
/// is `lintora`: the rest of it is lintora's command line.
DocumentSettings SettingsOf(const std::string& text, DocumentSettings editor, HeaderComment* header = nullptr);

}  // namespace lintora
