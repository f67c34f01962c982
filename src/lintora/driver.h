// Conversion driver: runs the passes over the input, sends every line through
// the pipeline of stages, and has the .vz file written.
#pragma once

#include <array>
#include <string>
#include <cstdio>
#include <vector>

#include "base/warnings.h"
#include "convert/conversion.h"
#include "files/file_store.h"
#include "lintora/settings.h"

namespace lintora {

/// Everything a run keeps from start to finish: the command line's settings
/// and the conversion they ask for.
struct Run {
  Settings settings;
  Conversion conversion;
  OpenedInput input;  ///< the source, as the file store opened it
};

/// Writes the banner: box characters in code page 437, or in UTF-8 when asked.
void PrintBanner(std::FILE* err, bool utf8);

/// Writes the start, machine and name messages.
void Announce(const Run& run, std::FILE* err);

/// Opens `input_path` from `files` for reading, or keeps standard input when
/// it is empty. Ends the run when the file cannot be opened.
void OpenInput(Run& run, const FileStore& files);

/// Closes the input OpenInput opened, if it is open and not standard input.
void CloseInput(Run& run, const FileStore& files);

/// Converts the opened input by the settings' rules; the image is
/// complete afterwards. Ends the run on an input error or an input labels
/// mode cannot rewind.
void Convert(Run& run);

/// Closes the input, writes the .vz file to `output.path` in `files` and
/// reports success.
void Finish(Run& run, std::FILE* err, FileStore& files);

/// The whole conversion for a command line, on the file system: the usage on
/// `out`, the messages on `err`; returns the exit status 0, or ends the run
/// with a FatalError.
int RunLintora(int argc, const char* const* argv, std::FILE* out = stdout, std::FILE* err = stderr);

/// The same on `files`; with `warnings` the conversion's warnings are kept
/// there too, and with `utf8_banner` the banner is UTF-8 text (as a terminal
/// that shows UTF-8 gets it, and the page).
int RunLintora(int argc, const char* const* argv, std::FILE* out, std::FILE* err, FileStore& files,
               std::vector<Warning>* warnings = nullptr, bool utf8_banner = false);

/// Converts files dropped on lintora in Explorer (or opened with it), each as
/// if alone: with the options of its own `# lintora ...` line, into NAME.vz
/// beside NAME.bas, named NAME on the tape unless those options name it.
/// Returns the worst status.
int RunLintoraDropped(const std::vector<std::string>& paths, std::FILE* out, std::FILE* err, FileStore& files,
                      bool utf8_banner = false);

/// True when lintora was started from Explorer with files alone: dropped on
/// it, or opened with it (Windows; never elsewhere).
bool DroppedOnLintora(int argc, const char* const* argv);

}  // namespace lintora
