// Settings: the converter's options, set at start-up and read-only afterwards.
#pragma once

#include <array>
#include <string>

#include "base/limits.h"
#include "base/machine.h"
#include "convert/conversion.h"

namespace lintora {

/// Where the .vz file goes and the name in its header.
struct OutputSettings {
  std::string path = "out.vz";                      ///< "-" means standard output
  std::array<char, kVzNameLength + 1> vz_name{      ///< name in the VZ header, zero-padded
      'o', 'u', 't', '.', 'v', 'z'};
};

/// The command line's choices, with their defaults: the input, how it is
/// converted, and the output.
struct Settings {
  std::string input_path;  ///< empty means standard input
  ConversionRules rules;
  OutputSettings output;
};

}  // namespace lintora
