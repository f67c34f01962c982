// Test support: temporary folders, hex dumps, and running the built binary.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "convert/conversion.h"
#include "lintora/settings.h"

namespace lintora::testing {

/// True when the tests run on Windows (under Wine in CI).
#if defined(_WIN32)
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

/// The system's null device, as a path.
#if defined(_WIN32)
inline constexpr const char* kNullDevice = "NUL";
#else
inline constexpr const char* kNullDevice = "/dev/null";
#endif

/// What a run on the machine `system` lacks here (an empty `system`: MAME
/// alone), as a reason to skip the test; empty when MAME and the ROM set are
/// there. MAME is looked for as lintora-run looks for it; the ROM sets only
/// in LINTORA_ROMPATH.
std::string MissingForMachineRun(const std::string& system);

/// A new temporary stream for reading back what is written to it.
std::FILE* TempStream();

/// A pipe: fds[0] reads what fds[1] writes; false when none can be made.
bool MakePipe(int fds[2]);

/// The message of the FatalError that `action` ends with, or "(no error)".
template <typename Action>
std::string FatalMessage(Action&& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "(no error)";
}

/// A fresh folder that is removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The path of `name` inside the folder.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

/// The last `n` characters of `text`, or all of it when it is shorter (so a
/// short output fails the comparison instead of throwing).
inline std::string Tail(const std::string& text, std::size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

/// Bytes as spaced upper-case hex: "F7 7A 0A 00".
std::string Hex(const std::string& bytes);
std::string Hex(const unsigned char* bytes, std::size_t size);

/// The bytes of a spaced hex text.
std::string Unhex(const std::string& hex);

/// The programs typed in on the machines' ROMs: NAME.bas, and in
/// NAME.typed.hex the program image the ROM stored (cg_ for the Colour Genie).
inline const std::string kTypedFixtures = std::string(LINTORA_SOURCE_DIR) + "/tests/fixtures/typed/";

/// The program image the ROM stored for the fixture NAME typed in: the hex
/// bytes of NAME.typed.hex, comment lines left out.
std::string TypedImage(const std::string& name);

/// Paths of sources with the machine tag each converts for: the named
/// examples for both machines, and every typed fixture for its own machine.
std::vector<std::pair<std::string, int>> ExamplesAndTypedFixtures(const std::vector<std::string>& examples);

/// Everything written so far to a temporary stream, which it then closes.
std::string Drain(std::FILE* stream);

/// A seekable descriptor whose contents are `bytes`, read from the start.
int OpenBytes(const std::string& bytes);

/// A UTF-8 path as the system's path (on Windows not through the ANSI code page).
std::filesystem::path Utf8Path(const std::string& utf8);

/// How many files and folders `dir` holds.
int EntriesIn(const std::filesystem::path& dir);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

/// Converts `input` in-process by these rules. Returns the line records
/// as "10: B2 31|12: 8D 31 30|" (line number, body without its 0x00), or the
/// fatal message the run ended with; warnings are appended after "warnings:".
std::string Convert(const std::string& input, const ConversionRules& rules = {});

/// How the binary's standard input is given.
enum class Stdin { kNone, kFile, kPipe };

/// What a run of the binary showed.
struct RunResult {
  int status = -1;  ///< exit status, or 128 + signal
  std::string out;
  std::string err;
};

/// Runs a built program in `dir` with the arguments; `input` feeds standard
/// input as a redirected file or through a pipe.
RunResult RunProgram(const char* binary, const std::filesystem::path& dir, const std::vector<std::string>& args,
                     Stdin mode = Stdin::kNone, const std::string& input = "");

#if !defined(_WIN32)
/// Runs a built program in `dir` with its standard output and error on one
/// new terminal (raw, so the bytes come as written); `out` holds what the
/// terminal got.
RunResult RunOnTerminal(const char* binary, const std::filesystem::path& dir, const std::vector<std::string>& args);
#endif

/// Runs the built lintora, as RunProgram does.
inline RunResult RunLintora(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            Stdin mode = Stdin::kNone, const std::string& input = "") {
  return RunProgram(LINTORA_BINARY, dir, args, mode, input);
}

/// The banner lintora prints when standard error is not a terminal.
std::string Banner();

/// The usage text lintora prints for -h.
std::string Usage();

/// Banner, start and machine messages of a run with the default name.
std::string LaserPreamble();

/// The .vz file of a Laser program image with the default name.
std::string LaserFile(const std::string& image);

}  // namespace lintora::testing
