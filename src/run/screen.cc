/*
 * Turns a copy of the machine's screen memory into rows of text, then finds in those rows why
 * BASIC stopped. ScreenText draws each cell by the rules of its machine and trims blanks.
 * ReadMachineStop takes such rows, drawn without reverse video, and looks above the last READY. It
 * relies on that trimming, since it compares whole rows and their lengths.
 */
#include "run/screen.h"

#include "base/escape.h"

namespace lintora {
namespace {

constexpr unsigned char kLaserBlockBit = 0x80;
constexpr unsigned char kLaserNormalBit = 0x40;  // clear: an inverse character
constexpr unsigned char kLaserCursor = 0x20;     // an inverse blank

std::string LaserCell(unsigned char cell, bool cursor, PersonStyle style) {
  if ((cell & kLaserBlockBit) != 0) return LaserBlockCell(cell);
  const std::string c = VideoCharacter(cell);
  // The cursor's inverse blank is drawn plain; elsewhere the same cell value is marked as inverse.
  if ((cell & kLaserNormalBit) != 0 || (cursor && cell == kLaserCursor)) return c;
  return style.reverse_video ? "\x1b[7m" + c + "\x1b[27m" : "{" + c + "}";
}

std::string GenieCell(unsigned char cell) {
  // A literal '{' goes to StandIn as well, so it can't be taken for the start of a {XX} mark.
  if (cell >= 0x20 && cell < 0x7F && cell != '{') return std::string(1, static_cast<char>(cell));
  return StandIn(cell);
}

// The digits that end `text` after `words`, as the line's number; -1 when
// `text` is not `words` followed by a number.
int NumberAfter(const std::string& text, const std::string& words) {
  if (text.size() <= words.size() || text.compare(0, words.size(), words) != 0) return -1;
  long long value = 0;
  for (std::size_t i = words.size(); i < text.size(); ++i) {
    // Tested before the next digit is added, so the value stays at or below 655359 and fits the
    // int returned.
    if (text[i] < '0' || text[i] > '9' || value > 65535) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return static_cast<int>(value);
}

// A row as the machine's message: an error with or without its line, or BREAK.
MachineStop AsStop(const std::string& row, Machine machine) {
  const bool laser = machine != Machine::kGenie;
  const std::string error = laser ? " ERROR" : " Error";
  const std::string in = laser ? " IN " : " in ";
  const std::string stop = laser ? "BREAK" : "Break";
  MachineStop s;
  if (row.rfind(stop + in, 0) == 0) {
    s.basic_line = NumberAfter(row, stop + in);
    if (s.basic_line >= 0) {
      s.stopped = true;
      s.message = stop;
    }
    return s;
  }
  if (row.size() < 2 || row[0] != '?') return s;
  const std::size_t at = row.find(error);
  if (at == std::string::npos) return s;
  const std::string message = row.substr(0, at + error.size());
  if (row.size() == message.size()) {
    s.stopped = true;
    s.message = message;
    return s;
  }
  // "?SYNTAX ERROR IN 230" has " ERROR" at 7, so the message is its first 13 characters and " IN "
  // must follow before 230. Anything else there gives -1 and no stop.
  s.basic_line = NumberAfter(row, message + in);
  if (s.basic_line >= 0) {
    s.stopped = true;
    s.message = message;
  }
  return s;
}

}  // namespace

std::vector<std::string> ScreenText(const ScreenCells& screen, PersonStyle style) {
  std::vector<std::string> rows;
  const std::size_t columns = static_cast<std::size_t>(screen.columns);
  // Cells short of a whole row at the end are left out.
  for (std::size_t start = 0; start + columns <= screen.cells.size(); start += columns) {
    std::string row;
    for (std::size_t i = start; i < start + columns; ++i) {
      const unsigned char cell = screen.cells[i];
      const bool cursor = static_cast<long long>(i) == screen.cursor;
      row += screen.machine == Machine::kGenie ? GenieCell(cell) : LaserCell(cell, cursor, style);
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

MachineStop ReadMachineStop(const std::vector<std::string>& rows, Machine machine, int columns) {
  // The last READY on the screen, and the message on the row or rows above it.
  for (std::size_t r = rows.size(); r-- > 0;) {
    // Searching from the bottom keeps an older READY and its message from being read.
    if (rows[r] != "READY") continue;
    if (r == 0) return {};
    MachineStop s = AsStop(rows[r - 1], machine);
    // Only a row filled to its last column can run on into the next.
    if (!s.stopped && r >= 2 && static_cast<int>(rows[r - 2].size()) == columns) {
      s = AsStop(rows[r - 2] + rows[r - 1], machine);
    }
    return s;
  }
  return {};
}

}  // namespace lintora
