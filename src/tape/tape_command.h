// lintora-tape: writes a .vz program as a cassette image, as audio, or as a
// .vz file with the common magic.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/machine.h"
#include "files/file_store.h"
#include "tape/tape.h"

namespace lintora {

/// The whole run for a command line; returns the exit status, or ends the run
/// with a FatalError.
int RunLintoraTape(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

/// What a tape run gives as data besides its file.
struct TapeResult {
  Machine machine = Machine::kUnknown;  ///< the machine the tape is for; unknown for a .vz file
  std::string name;                     ///< the name on the tape
  std::string load_command;             ///< what to type on the machine, such as CLOAD "GAME"
};

/// The same with its files in memory: the input read from `files`, the
/// output written to them; with `result`, the last tape's facts kept there.
int RunLintoraTape(int argc, const char* const* argv, std::FILE* out, std::FILE* err, FileStore& files,
                   TapeResult* result = nullptr);

/// A tape made of a .vz file.
struct Tape {
  std::vector<unsigned char> bytes;  ///< the .cas or .vz file
  bool wav = false;                  ///< audio of `program`, made as it is written
  TapeProgram program;
  Machine machine = Machine::kLaser;
  std::string load_command;          ///< what to type on the machine, such as CLOAD "GAME"
  std::string first_character_only;  ///< the Colour Genie's name character, when the name was longer
};

/// Makes the tape of `format` ("cas", "wav" or "vz") from the file's bytes,
/// naming it `shown` in messages (warnings go to `err`), as lintora-tape does.
Tape MakeTape(const std::vector<unsigned char>& file, const std::string& shown, const std::string& format,
              Machine machine, const std::string* name, std::FILE* err);

/// Writes the tape's file to `sink`: the audio as it is made.
void WriteTape(const Tape& tape, const ByteSink& sink);

/// The messages lintora-tape gives once the tape is written to `output`.
void ReportTape(const Tape& tape, const std::string& format, const std::string& output, std::FILE* err);

}  // namespace lintora
