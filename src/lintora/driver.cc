#include "lintora/driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/escape.h"
#include "base/fatal.h"
#include "base/paths.h"
#include "base/platform.h"
#include "cli/arguments.h"
#include "files/output_file.h"
#include "lintora/options.h"

namespace lintora {
namespace {

#if defined(_WIN32)
constexpr bool kWindowsHelp = true;  // a Windows user types /? for help
#else
constexpr bool kWindowsHelp = false;
#endif

// The logo, in code page 437: box corners and sides around three rows of
// half-block lettering ("VZ CG").
constexpr unsigned char kLogo[5][18] = {
    {0xC9, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD,
     0xCD, 0xCD, 0xBB},
    {0xBA, 0xDB, ' ', 0xDB, ' ', 0xDF, 0xDF, 0xDB, ' ', ' ', 0xDC, 0xDF, 0xDF, ' ', 0xDC, 0xDF,
     0xDF, 0xBA},
    {0xBA, 0xDB, ' ', 0xDB, ' ', 0xDC, 0xDF, ' ', ' ', ' ', 0xDB, ' ', ' ', ' ', 0xDB, ' ', 0xDC,
     0xBA},
    {0xBA, ' ', 0xDF, ' ', ' ', 0xDB, 0xDC, 0xDC, ' ', ' ', 0xDF, 0xDC, 0xDC, ' ', 0xDF, 0xDC,
     0xDB, 0xBA},
    {0xC8, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD,
     0xCD, 0xCD, 0xBC},
};

// The UTF-8 form of a code page 437 byte of the logo.
const char* Utf8Of(unsigned char c) {
  switch (c) {
    case 0xC9: return "\u2554";
    case 0xCD: return "\u2550";
    case 0xBB: return "\u2557";
    case 0xBA: return "\u2551";
    case 0xC8: return "\u255A";
    case 0xBC: return "\u255D";
    case 0xDB: return "\u2588";
    case 0xDC: return "\u2584";
    case 0xDF: return "\u2580";
    default: return " ";
  }
}

// A name as it is written to `err`: its control bytes escaped when that is a
// terminal, which would act on them; unchanged for a file or a pipe.
std::string ShownOn(std::FILE* err, const std::string& name) {
  return err == stderr && platform::IsTerminal(platform::kStandardError) ? Printable(name) : name;
}

}  // namespace

void PrintBanner(std::FILE* err, bool utf8) {
  // Composed first and written at once: standard error is unbuffered.
  static constexpr char kTitle[] = "Laser100/200 and  Colour Genie text converter\n\n";
  char banner[5 * (18 * 3 + 1) + sizeof kTitle];
  std::size_t n = 0;
  for (const auto& row : kLogo) {
    for (unsigned char c : row) {
      if (utf8 && c >= 0x80) {
        const char* code = Utf8Of(c);
        const std::size_t size = std::strlen(code);
        std::memcpy(banner + n, code, size);
        n += size;
      } else {
        banner[n++] = static_cast<char>(c);
      }
    }
    banner[n++] = '\n';
  }
  std::memcpy(banner + n, kTitle, sizeof kTitle - 1);
  n += sizeof kTitle - 1;
  std::fwrite(banner, 1, n, err);
}

void Announce(const Run& run, std::FILE* err) {
  std::fputs("Started.\n\n", err);
  const int load_address = LoadAddress(run.settings.rules.machine);
  const bool laser = run.settings.rules.machine == Machine::kLaser;
  std::fprintf(err, laser ? "Laser 100-200: @%i\n" : "Colour Genie: @%i\n", load_address);
  std::fprintf(err, laser ? "Laser VZ name set to %s\n\n" : "Colour Genie name set to %s\n\n",
               ShownOn(err, run.settings.output.vz_name.data()).c_str());
}

void OpenInput(Run& run, const FileStore& files) {
  run.input = files.OpenInput(run.settings.input_path);
  if (run.input.error != 0) Fatal("Could not open input file.\n");
  if (run.input.bytes != nullptr) {
    run.conversion.source.in.AttachBytes(reinterpret_cast<const unsigned char*>(run.input.bytes->data()),
                                         run.input.bytes->size());
  } else {
    run.conversion.source.in.Attach(run.input.fd);
  }
}

void CloseInput(Run& run, const FileStore& files) {
  files.CloseInput(run.input);
  run.conversion.source.in.Attach(-1);
}

void Convert(Run& run) {
  run.conversion.rules = run.settings.rules;
  RunPasses(run.conversion);
}

void Finish(Run& run, std::FILE* err, FileStore& files) {
  // The .vz file never replaces the source it was made of, whatever path
  // names it (standard input redirected from it included).
  const std::string& path = run.settings.output.path;
  if (files.WouldReplace(path, run.settings.input_path, run.input)) Fatal("Couldn't open output file.\n");
  CloseInput(run, files);
  OutputFile output;
  files.OpenOutput(output, path);
  if (!WriteVzFile(output.stream(), run.conversion.image, run.settings.output.vz_name.data())) {
    Fatal("Couldn't write output file.\n");
  }
  output.Commit();
  std::fprintf(err, "%s: Success!\n", ShownOn(err, run.settings.output.path).c_str());
}

namespace {

// Converts by the run's settings: announced, read, converted, written.
int ConvertBySettings(Run& run, std::FILE* err, FileStore& files, std::vector<Warning>* warnings) {
  Announce(run, err);
  run.conversion.warnings = Warnings(err, warnings);
  OpenInput(run, files);
  try {
    Convert(run);
    Finish(run, err, files);
  } catch (...) {
    CloseInput(run, files);  // a refusal leaves no descriptor open, for a caller that goes on
    throw;
  }
  return 0;
}

}  // namespace

int RunLintora(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  DiskFiles disk;
  const bool utf8_banner = err == stderr && platform::TerminalShowsUtf8(platform::kStandardError);
  if (DroppedOnLintora(argc, argv)) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) paths.emplace_back(argv[i]);
    return RunLintoraDropped(paths, out, err, disk, utf8_banner);
  }
  return RunLintora(argc, argv, out, err, disk, nullptr, utf8_banner);
}

int RunLintora(int argc, const char* const* argv, std::FILE* out, std::FILE* err, FileStore& files,
               std::vector<Warning>* warnings, bool utf8_banner) {
  // Words lintora's own options never are: the usage, and the version.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || (kWindowsHelp && std::strcmp(argv[1], "/?") == 0))) {
    ShowUsage(out);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    PrintVersion("lintora", out);
    return 0;
  }
  std::unique_ptr<Run> run(new Run);  // default-initialised: the big buffers need no zeroing
  PrintBanner(err, utf8_banner);
  ParseOptions(run->settings, argc, argv, out);
  // A file dropped on lintora in Explorer: its .vz beside it, not out.vz in
  // whatever folder Explorer started the program in.
  if (run->settings.output.path == "out.vz" && !run->settings.input_path.empty() && platform::OwnsItsConsole()) {
    run->settings.output.path = StemOf(run->settings.input_path) + ".vz";
  }
  return ConvertBySettings(*run, err, files, warnings);
}

int RunLintoraDropped(const std::vector<std::string>& paths, std::FILE* out, std::FILE* err, FileStore& files,
                      bool utf8_banner) {
  PrintBanner(err, utf8_banner);
  return ForEachFile(paths, err, [&](const std::string& path) {
    std::unique_ptr<Run> run(new Run);
    std::string header;
    try {
      const std::vector<unsigned char> bytes = files.ReadWhole(path, "lintora");
      header.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 65536)));
    } catch (const FatalError&) {
      header.clear();  // the conversion tells why the file cannot be read
    }
    std::fprintf(err, "%s\n", ShownOn(err, path).c_str());
    const std::string line = ApplyHeaderOptions(run->settings, header, out);
    if (!line.empty()) std::fprintf(err, "with the options of its line %s\n", ShownOn(err, line).c_str());
    // Named after the file on the tape unless its options name it.
    if (std::strcmp(run->settings.output.vz_name.data(), OutputSettings().vz_name.data()) == 0) {
      std::string name = NameOf(StemOf(path)).substr(0, kVzNameLength);
      for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      run->settings.output.vz_name.fill('\0');
      std::memcpy(run->settings.output.vz_name.data(), name.data(), name.size());
    }
    run->settings.input_path = path;
    run->settings.output.path = StemOf(path) + ".vz";
    return ConvertBySettings(*run, err, files, nullptr);
  });
}

bool DroppedOnLintora(int argc, const char* const* argv) {
  if (argc < 2 || !platform::OwnsItsConsole()) return false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' || (argv[i][0] == '/' && argv[i][1] == '?')) return false;
  }
  return true;
}

}  // namespace lintora
