// Screen: the machine's screen memory as text, drawn as lintora-list -u draws
// a line, and the machine's own message of why a program stopped, read from it.
#pragma once

#include <string>
#include <vector>

#include "base/machine.h"
#include "list/machine_view.h"

namespace lintora {

/// The screen's cells as the machine left them, row after row.
struct ScreenCells {
  Machine machine = Machine::kLaser;
  int columns = 32;
  std::vector<unsigned char> cells;
  int cursor = -1;  ///< the cell the cursor stands on; -1 for none
};

/// Each row as text, its trailing blanks dropped, and the rows after the last
/// that holds anything dropped. Laser block cells are Unicode quadrants,
/// inverse characters in reverse video or marked {c} (the blinking cursor
/// drawn as the blank it stands on); the Colour Genie's characters above 0x7F
/// and control codes as {XX}.
std::vector<std::string> ScreenText(const ScreenCells& screen, PersonStyle style);

/// Why BASIC came back to READY, as the machine says it.
struct MachineStop {
  bool stopped = false;   ///< an error or BREAK; false: the program ended without one
  std::string message;    ///< the machine's message without its line, "?SYNTAX ERROR", "?SN Error", "BREAK"
  int basic_line = -1;    ///< the BASIC line it names; -1 for none
};

/// Reads the message the machine printed before READY from the screen's rows
/// (as ScreenText gives them, without reverse video): "?SYNTAX ERROR IN 230"
/// and "BREAK IN 230" on the Laser, "?SN Error in 230" and "Break in 230" on
/// the Colour Genie, a message too long for a row taken from two.
MachineStop ReadMachineStop(const std::vector<std::string>& rows, Machine machine, int columns);

}  // namespace lintora
