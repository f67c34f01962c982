// MAME's script: the Lua program MAME runs beside the machine, which loads
// the program, types RUN and the answers, watches the machine, and writes down
// where it stopped and its screen.
#pragma once

#include <string>
#include <vector>

#include "base/machine.h"

namespace lintora {

/// How the program reaches the machine's memory.
enum class Loading {
  kSnapshot,  ///< MAME's snapshot loader (-dump), the Laser's
  kMemory,    ///< written into memory by the script, as a snapshot loader does
  kTape,      ///< CLOAD typed at READY and the tape played
};

/// What the script is to do.
struct ScriptPlan {
  Machine machine = Machine::kLaser;
  Loading loading = Loading::kSnapshot;
  std::string image_path;   ///< kSnapshot, kMemory: the .vz file whose program is loaded
  int load_address = 0;     ///< kSnapshot, kMemory: where the program starts
  int end_address = 0;      ///< kSnapshot, kMemory: just past its end link
  double tape_seconds = 0;  ///< kTape: machine seconds the tape may take to load
  bool type_run = true;     ///< RUN typed once the program is in memory
  bool headless = false;    ///< stop and write down what happened; else the person plays on
  double seconds = 30;      ///< headless: machine seconds the program may run
  std::vector<std::string> answers;  ///< typed at the program's INPUTs in order, each with RETURN
  std::string result_path;  ///< headless: where the outcome and the screen go
  bool screen_png = false;  ///< headless: MAME's own drawing of the screen saved at the end
};

/// The machine seconds a run may take before the program is loaded and started.
inline constexpr double kStartSeconds = 20;

/// The Lua program for `plan`.
std::string MameScript(const ScriptPlan& plan);

/// What the script wrote down.
struct ScriptOutcome {
  std::string what;         ///< "ready", "input", "running", or "failed"
  std::string detail;       ///< "failed": why
  int current_line = -1;    ///< the BASIC line the machine was on; -1 in direct mode
  int cursor = -1;          ///< the screen cell of the cursor
  std::vector<unsigned char> screen;
};

/// Reads the script's result file; false when it holds no outcome.
bool ReadScriptOutcome(const std::string& text, ScriptOutcome& outcome);

}  // namespace lintora
