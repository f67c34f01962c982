// Which machine and mode a document is for: from a header comment of the
// kind the examples carry (`# lintora -t 2 -l --as-typed` on a first line),
// else from the editor's settings, else the Laser and lintora's own mode.
#pragma once

#include <string>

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

/// The settings of a document whose text is `text`: `editor`'s, with what a
/// header comment among its first lines (those that begin with #) says.
DocumentSettings SettingsOf(const std::string& text, DocumentSettings editor);

}  // namespace lintora
