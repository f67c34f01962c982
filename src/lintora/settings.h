// Settings: the converter's options, set at start-up and read-only afterwards.
#pragma once

#include <array>
#include <string>

#include "base/limits.h"
#include "base/machine.h"

namespace lintora {

/// The command line's choices, with their defaults.
struct Settings {
  std::string input_path;                              ///< input path; empty means standard input
  std::string output_path = "out.vz";                  ///< output path; "-" means standard output
  std::array<char, kVzNameLength + 1> vz_name{  ///< name in the VZ header, zero-padded
      'o', 'u', 't', '.', 'v', 'z'};
  int machine_tag = 1;        ///< 1 = Laser 100/200, any other value = Colour Genie
  bool labels_mode = false;  ///< -l: labels mode
  int first_line = 10;    ///< first generated line number, 0 to 9999
  int line_step = 2;          ///< step between generated line numbers, 1 to 9990
  bool as_typed = false;     ///< --as-typed: each line stored as the machine stores it typed in
};

/// The machine the settings choose.
inline Machine MachineOf(const Settings& settings) { return MachineOfTag(settings.machine_tag); }

}  // namespace lintora
