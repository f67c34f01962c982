// lintora-run: the program on the machine's own ROM in MAME, in a window to
// play or headless, with where the machine stopped named at its source line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "run/screen.h"
#include "run/systems.h"

namespace lintora {

/// What to run, and how.
struct RunRequest {
  std::string input;              ///< the file: a source, a .vz, or a .cas/.wav tape
  std::string shown;              ///< its name in messages
  const std::string* text = nullptr;  ///< a source held in memory (an editor's document) in place of the file
  ConversionRules rules;          ///< how a source is converted
  bool machine_given = false;     ///< -t was given: it decides over a .vz's load address
  std::string system;             ///< --set; empty for the machine's default
  std::string rompath;            ///< --rompath; empty for LINTORA_ROMPATH, else MAME's own
  std::string mame;               ///< --mame; empty to look on the PATH, then /usr/games/mame
  bool headless = false;
  double seconds = 30;
  std::vector<std::string> answers;  ///< --type, in order
  std::string screen_png;         ///< --screen-png; empty for none
};

/// How a run ended.
enum class RunEnd {
  kReady,    ///< back at READY with no error
  kStopped,  ///< stopped with an error or BREAK
  kInput,    ///< waiting at an INPUT with nothing left to type
  kRunning,  ///< still running when its seconds were up
  kClosed,   ///< a window: the person closed MAME
};

/// What a run gives as data.
struct RunReport {
  RunEnd end = RunEnd::kReady;
  int status = 0;                   ///< the exit status: 0 READY (or MAME closed), 1 any other end
  std::string system;               ///< the MAME system it ran on
  std::vector<std::string> screen;  ///< the screen's rows as text (headless), inverse characters marked {c}
  ScreenCells cells;                ///< the screen as the machine left it (headless)
  std::string message;              ///< the machine's message, "?SYNTAX ERROR", "BREAK"; empty for none
  int basic_line = -1;              ///< the BASIC line the machine names or was on; -1 for none
  long long input_line = 0;         ///< where that line stands in the source; 0 when unknown (a .vz)
  int column = 0;
  std::string what;                 ///< what happened, "the machine stopped with ?SYNTAX ERROR in line 230"
  std::string diagnostic;           ///< the one line of what happened, line feed included
};

/// Runs the request. Ends the run with a FatalError of status 2 when it
/// cannot run: no MAME, a ROM missing, a program the conversion refuses or
/// too big for the system.
RunReport RunOnMachine(const RunRequest& request, std::FILE* err);

/// The whole run for a command line: the screen on `out`, the line of what
/// happened and every message on `err`. Returns the exit status (0, 1), or
/// ends the run with a FatalError of status 2.
int RunLintoraRun(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace lintora
