// Conversion driver: runs the passes over the input, sends every line through
// the pipeline of stages, and has the .vz file written.
#pragma once

#include <array>
#include <cstdio>

#include "convert/conversion.h"
#include "lintora/settings.h"

namespace lintora {

/// Everything a run keeps from start to finish: the command line's settings
/// and the conversion they ask for.
struct Run {
  Settings settings;
  Conversion conversion;
};

/// Writes the banner: box characters in code page 437, or in UTF-8 when asked.
void PrintBanner(std::FILE* err, bool utf8);

/// Writes the start, machine and name messages.
void Announce(const Run& run, std::FILE* err);

/// Opens `input_path` for reading, or keeps standard input when it is empty.
/// Ends the run when the file cannot be opened.
void OpenInput(Run& run);

/// The conversion rules that the settings give.
ConversionRules RulesOf(const Settings& settings);

/// Converts the opened input by the rules the settings give; the image is
/// complete afterwards. Ends the run on an input error or an input labels
/// mode cannot rewind.
void Convert(Run& run);

/// Closes the input, writes the .vz file to `output_path` and reports success.
void Finish(Run& run, std::FILE* err);

/// The whole conversion for a command line; returns the exit status 0, or
/// ends the run with a FatalError.
int RunLintora(int argc, const char* const* argv);

}  // namespace lintora
