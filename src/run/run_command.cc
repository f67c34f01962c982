/*
 * Runs one program in MAME: RunLintoraRun turns the command line into a RunRequest, and
 * RunOnMachine prepares the input, picks a system, writes MAME's files into a temporary folder,
 * runs MAME and reads back what its script wrote. The Prepare functions fill one Prepared, holding
 * either .vz bytes or a tape, and later steps branch on which it is. What prevents a run throws
 * FatalError with status 2, while a program that stops with an error is a result, which Judge
 * turns into a report with status 1. Line places gathered during conversion let Judge point into
 * the source.
 */
#include "run/run_command.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/chars.h"
#include "base/escape.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "base/paths.h"
#include "base/platform.h"
#include "cli/arguments.h"
#include "files/file_store.h"
#include "files/output_file.h"
#include "files/vz_layout.h"
#include "files/vz_reader.h"
#include "files/whole_file.h"
#include "run/mame_script.h"
#include "run/process.h"
#include "run/screen.h"
#include "tape/tape.h"

namespace lintora {
namespace {

constexpr const char* kProgram = "lintora-run";
constexpr int kCannotRun = 2;
#if defined(_WIN32)
constexpr const char* kMameName = "mame.exe";
// Null where there is no such place, so FindMame tests it before each use.
constexpr const char* kDebianMame = nullptr;
#else
constexpr const char* kMameName = "mame";
constexpr const char* kDebianMame = "/usr/games/mame";  // Debian's place, off most users' PATH
#endif

const char* const kRunUsage =
    "usage: lintora-run [-t 1|2] [-l] [-s FIRST] [-i STEP] [--as-typed] [--set SYSTEM]\n"
    "                   [--rompath DIR] [--mame PATH] [--headless] [--seconds N]\n"
    "                   [--type TEXT]... [--screen-png FILE] FILE\n"
    "  Runs a program on the machine's own ROM in MAME: FILE is a BASIC source\n"
    "  (converted as lintora converts it, nothing written beside it), a .vz file,\n"
    "  or a tape (.cas, .wav) loaded with CLOAD. MAME opens in a window with\n"
    "  sound, the program running; lintora-run ends when MAME is closed.\n"
    "  -t  machine: 1 Laser (default), 2 Colour Genie; for a .vz its load address\n"
    "  -l  labels mode; -s first line number (default 10), -i step (default 2)\n"
    "  --as-typed  store each line as the machine stores it typed in\n"
    "  --set SYSTEM  the MAME system: laser310 (default), vz300, laser210, vz200\n"
    "      for the Laser; cgenie for the Colour Genie\n"
    "  --rompath DIR  where the ROM sets are (one folder each); else\n"
    "      LINTORA_ROMPATH, else MAME's own rompath\n"
    "  --mame PATH  MAME's program; else mame on the PATH, else /usr/games/mame\n"
    "  --headless  no window, no sound, as fast as the machine goes: runs until\n"
    "      READY, an error or BREAK, an INPUT with nothing left to type, or N\n"
    "      machine seconds (--seconds, default 30); then prints the screen and\n"
    "      one line of what happened, as FILE:LINE:COLUMN: error: ... [run]\n"
    "  --type TEXT  answers the program's next INPUT with TEXT and RETURN\n"
    "      (repeatable, in order)\n"
    "  --screen-png FILE  headless: saves the last screen as MAME draws it\n"
    "  -h, --help  show this help (on Windows /? too); --version  show the version\n"
    "  Exit status: 0 back at READY with no error (or MAME closed); 1 stopped\n"
    "  with an error or BREAK, waiting for input, or still running; 2 could not\n"
    "  run (no MAME, a ROM missing, a program refused or too big).\n";

// Throws instead of exiting, so that the destructor of a TemporaryFolder further up still removes
// the files when a caller catches the error.
[[noreturn]] void CannotRun(const std::string& message) {
  throw FatalError(std::string(kProgram) + ": " + message + "\n", kCannotRun);
}

// The extension of the file name, in lower case.
std::string LowerExtension(const std::string& path) {
  std::string ext = ExtensionOf(path);
  for (char& c : ext) c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
  return ext;
}

// Where a BASIC line begins in the source: its number, or in labels mode its
// label or first statement.
struct SourcePlace {
  long long input_line;
  int column;
};

// Gathers the place of each line the conversion stores.
class LineMap : public LineObserver {
 public:
  LineMap(const std::string& source, bool as_typed, std::map<int, SourcePlace>& places)
      : source_(source), as_typed_(as_typed), places_(places) {}
  void Before(const LineInHand& line) override {
    const SourcePosition start = line.At(-line.BytesBefore());
    std::uint64_t at = start.offset;
    while (at < source_.size() && (source_[at] == ' ' || source_[at] == '\t')) ++at;
    // The column moves past leading blanks: a line that starts at column 1 with two spaces is
    // placed at column 3. Assigning, not inserting, means that a line number met again takes the
    // later place.
    places_[line.Number()] = {static_cast<long long>(start.input_line), start.column + static_cast<int>(at - start.offset)};
  }
  void After(const LineInHand& line) override {
    // Takes back whatever place the number has, an earlier line's too, so Judge cannot point at a
    // line the program no longer holds.
    if (as_typed_ && line.size == 1) places_.erase(line.Number());  // a number alone deletes its line
  }

 private:
  // The source and the map are held by reference and must outlive this object; in PrepareSource
  // both belong to its caller.
  const std::string& source_;
  bool as_typed_;
  std::map<int, SourcePlace>& places_;
};

// A lintora message ("line 3: missing line number") as a compiler's error at that line.
std::string AsSourceError(const std::string& shown, long long reached, const std::string& message) {
  // The line named in the message wins, then the line the conversion had reached, then 1, so the
  // result has a positive line in every case. The column is fixed at 1, as the message gives none:
  // "a.bas:3:1: error: missing line number".
  const MessageParts parts = PartsOf(message);
  const long long line = parts.line > 0 ? parts.line : reached > 0 ? reached : 1;
  return shown + ":" + std::to_string(line) + ":1: error: " + parts.text + "\n";
}

// The program to run, made ready for MAME.
struct Prepared {
  Machine machine = Machine::kLaser;
  // Empty for a tape; RunOnMachine tells the two kinds of input apart by this.
  std::vector<unsigned char> vz;      ///< a .vz file (source and .vz inputs)
  bool machine_code = false;          ///< a .vz of type 0xF1
  std::string tape_path;              ///< a tape to play; empty for none
  std::vector<unsigned char> tape_wav;  ///< a Laser .cas made audio, for MAME, which refuses Laser .cas files
  // Playing time, from which RunOnMachine works out how long the script may wait for the tape.
  double tape_seconds = 0;
  bool from_source = false;
  std::map<int, SourcePlace> places;  ///< a source's lines
};

// The source converted in memory, as lintora converts it.
void PrepareSource(const RunRequest& r, const std::string& source, Prepared& p, std::FILE* err) {
  std::unique_ptr<Conversion> conversion(new Conversion);  // default-initialised: the big buffers need no zeroing
  conversion->rules = r.rules;
  conversion->warnings = Warnings(err);
  LineMap map(source, r.rules.as_typed, p.places);
  conversion->observer = &map;
  conversion->source.in.AttachBytes(reinterpret_cast<const unsigned char*>(source.data()), source.size());
  // A conversion error is thrown again in the form of a compiler message and with status 2, its
  // problem value kept.
  try {
    RunPasses(*conversion);
  } catch (const FatalError& error) {
    // The line the conversion had reached, for a message that names none.
    throw FatalError(AsSourceError(r.shown, conversion->source.input_line, error.what()), kCannotRun, error.problem());
  }
  p.machine = r.rules.machine;
  p.from_source = true;
  // The name stored in the .vz file is the file name without folders and extension, cut to
  // kVzNameLength bytes.
  std::string name = StemOf(r.shown.substr(NameStart(r.shown)));
  if (name.size() > kVzNameLength) name.resize(kVzNameLength);
  p.vz = VzFileBytes(conversion->image, name.c_str());  // as lintora writes it
}

// Takes the file by value so that the bytes can be moved into p at the end. The checks go from the
// header to the type to the machine, and p.vz is filled only when all have passed.
void PrepareVz(const RunRequest& r, std::vector<unsigned char> file, Prepared& p) {
  VzHeader header;
  if (!ReadVzHeader(file, header)) CannotRun(r.shown + ": file too short for a .vz header");
  if (header.type != kVzBasicType && header.type != kVzMachineCodeType) {
    char type[8];
    std::snprintf(type, sizeof type, "0x%02X", header.type);
    CannotRun(r.shown + ": neither a BASIC nor a machine-code file (type " + type + ")");
  }
  // With -t the load address is not consulted, so -t is the way to run a file whose address fits
  // neither machine.
  p.machine = r.machine_given ? r.rules.machine : header.machine;
  if (p.machine == Machine::kUnknown) {
    char address[8];
    std::snprintf(address, sizeof address, "0x%04X", header.load_address);
    CannotRun(r.shown + ": load address " + address + " belongs to neither machine: choose one with -t 1 or -t 2");
  }
  p.machine_code = header.type == kVzMachineCodeType;
  // RunOnMachine puts a Laser image into MAME with -dump, but a Genie image goes another way,
  // which is not offered for machine code.
  if (p.machine_code && p.machine == Machine::kGenie) {
    CannotRun(r.shown + ": a machine-code .vz runs here on the Laser only, through MAME's snapshot loader");
  }
  p.vz = std::move(file);
}

// Reads a little-endian number of `size` bytes at `at`.
long long LittleEndian(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
  // Works from the highest byte down: the bytes E9 7A give 0x7A * 256 + 0xE9 = 0x7AE9, or 31465.
  // Bounds are not checked, so the caller must know that `at` + `size` lies within the bytes.
  long long value = 0;
  for (int i = size - 1; i >= 0; --i) value = value * 256 + bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// A Laser .cas file's program: the stream after its leader and five sync bytes.
bool LaserCasProgram(const std::vector<unsigned char>& file, TapeProgram& program) {
  // Returns false at the first thing that does not fit. `program` may be partly filled by then, so
  // its contents count only after true.
  std::size_t at = 0;
  while (at < file.size() && file[at] == kLaserLeader) ++at;
  // One leader byte is enough, and there is no upper limit to them.
  if (at == 0) return false;
  for (int i = 0; i < kLaserSyncBytes; ++i, ++at) {
    if (at >= file.size() || file[at] != kLaserSync) return false;
  }
  if (at >= file.size()) return false;
  program.machine = Machine::kLaser;
  program.type = file[at++];
  while (at < file.size() && file[at] != 0) program.name += static_cast<char>(file[at++]);
  // Steps over the zero that ends the name. If the file ended inside the name, `at` is now past
  // the end and the next check refuses the file.
  ++at;
  if (at + 4 > file.size()) return false;
  program.start = static_cast<int>(LittleEndian(file, at, 2));
  const long long end = LittleEndian(file, at + 2, 2);
  at += 4;
  // The end address is exclusive: start 31465 and end 31565 mean 100 data bytes. An end equal to
  // the start is accepted as an empty program, one below it is refused, and bytes after the data
  // are ignored.
  if (end < program.start || at + static_cast<std::size_t>(end - program.start) > file.size()) return false;
  program.data.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + static_cast<std::size_t>(end - program.start)));
  return true;
}

void PrepareTape(const RunRequest& r, const std::vector<unsigned char>& file, bool wav, Prepared& p) {
  // A known --set decides the machine, before -t. A name that is not known counts as none here and
  // is reported later by ChooseSystem.
  const RunSystem* named = r.system.empty() ? nullptr : FindRunSystem(r.system);
  p.machine = named != nullptr ? named->machine : r.rules.machine;
  if (wav) {
    // 44 bytes are the plain WAV header; the length test also makes the read of the byte rate at
    // offset 28 stay inside the file.
    if (file.size() < 44 || std::memcmp(file.data(), "RIFF", 4) != 0) CannotRun(r.shown + ": not a WAV file");
    const long long byte_rate = LittleEndian(file, 28, 4);
    if (byte_rate <= 0) CannotRun(r.shown + ": not a WAV file");
    // The header is counted as sound too, which hardly matters: 441,044 bytes at 44,100 bytes a
    // second come to just over 10 seconds.
    p.tape_seconds = static_cast<double>(file.size()) / static_cast<double>(byte_rate);
    p.tape_path = r.input;
    return;
  }
  TapeProgram program;
  const bool laser_cas = LaserCasProgram(file, program);
  // With neither -t nor a known --set the contents decide: a stream that parses as a Laser tape is
  // one, anything else is taken for the Colour Genie.
  if (!r.machine_given && named == nullptr) p.machine = laser_cas ? Machine::kLaser : Machine::kGenie;
  if (p.machine == Machine::kLaser) {
    if (!laser_cas) CannotRun(r.shown + ": no Laser cassette stream (leader, sync, name, addresses) in it");
    WriteWav(program, [&](const unsigned char* bytes, std::size_t size) { p.tape_wav.insert(p.tape_wav.end(), bytes, bytes + size); });
    p.tape_seconds = static_cast<double>(p.tape_wav.size()) / (kWavRate * 2.0);
  } else {
    // Eight bits a byte: a file of 6,000 bytes takes 6,000 * 8 / 1,200 = 40 seconds, 43 with the
    // fixed 3.
    p.tape_seconds = 3.0 + static_cast<double>(file.size()) * 8 / 1200;  // MAME plays it at 1,200 bit/s
    p.tape_path = r.input;
  }
}

// The system the program runs on; ends the run when --set names none, or one of the other machine.
const RunSystem& ChooseSystem(const RunRequest& r, Machine machine) {
  if (r.system.empty()) return DefaultRunSystem(machine);
  const RunSystem* s = FindRunSystem(r.system);
  if (s == nullptr) {
    CannotRun("--set " + Printable(r.system) + ": no such system (laser310, vz300, laser210, vz200, cgenie)");
  }
  // RunLintoraRun sets the machine from --set when -t is missing, and tapes follow --set, so with
  // its requests this catches a .vz file whose load address is the other machine's, or a -t that
  // contradicts --set.
  if (s->machine != machine) {
    CannotRun("--set " + r.system + " is a " + MachineName(s->machine) + ", and the program is for the " +
              MachineName(machine) + (machine == Machine::kGenie ? " (--set cgenie)" : " (--set laser310)"));
  }
  return *s;
}

// MAME's program: --mame, else mame on the PATH, else Debian's place.
std::string FindMame(const RunRequest& r) {
#if defined(_WIN32)
  const std::string install = "; install MAME (mamedev.org) and put its folder on the PATH, or give its program with --mame PATH";
#else
  const std::string install = "; install MAME (Debian's package mame: apt install mame) or give its program with --mame PATH";
#endif
  // A path given with --mame is final: when it is no program the run ends, instead of quietly
  // using another MAME from the PATH.
  if (!r.mame.empty()) {
    if (!IsProgram(r.mame)) {
      const bool exists = platform::OpenForReading(r.mame) >= 0 || platform::IsFolder(r.mame);
      CannotRun("MAME not found: --mame " + Printable(r.mame) + (exists ? " is no program" : ": no such file") + install);
    }
    return r.mame;
  }
  std::string found = FindOnPath(kMameName);
  if (!found.empty()) return found;
  if (kDebianMame != nullptr && IsProgram(kDebianMame)) return kDebianMame;
  std::string looked = std::string("MAME not found: no ") + kMameName + " in a folder of the PATH";
  if (kDebianMame != nullptr) looked += std::string(" nor ") + kDebianMame;
  CannotRun(looked + install);
}

// The ROM path MAME is given, and how a person would name where it looked.
struct RomPath {
  std::string path;   ///< empty: MAME's own
  std::string where;  ///< "--rompath DIR", "LINTORA_ROMPATH=DIR", "MAME's own rompath"
};

RomPath ChooseRomPath(const RunRequest& r) {
  // The first source that is not empty wins, and a LINTORA_ROMPATH set to nothing counts as unset.
  // An empty path in the result makes RunOnMachine leave out -rompath, so MAME uses its own
  // setting.
  if (!r.rompath.empty()) return {r.rompath, "--rompath " + r.rompath};
  const char* env = std::getenv("LINTORA_ROMPATH");
  if (env != nullptr && *env != '\0') return {env, std::string("LINTORA_ROMPATH=") + env};
  return {{}, "MAME's own rompath"};
}

// The last lines of MAME's messages, the harmless ones left out.
std::string MameSaid(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    // ALSA is matched only at the start of a line, the other two phrases anywhere in it.
    if (!line.empty() && line.find("XDG_RUNTIME_DIR") == std::string::npos && line.rfind("ALSA", 0) != 0 &&
        line.find("Average speed") == std::string::npos) {
      lines.push_back(line);
    }
    start = end + 1;
  }
  std::string said;
  // Keeps at most the last four lines: of seven it starts at index 3. They are joined with " / "
  // so that the message stays on one line.
  for (std::size_t i = lines.size() > 4 ? lines.size() - 4 : 0; i < lines.size(); ++i) said += (said.empty() ? "" : " / ") + lines[i];
  return Printable(said);
}

// The ROM files MAME reported missing: "NAME NOT FOUND (tried in ...)".
std::vector<std::string> MissingRoms(const std::string& log) {
  std::vector<std::string> missing;
  std::size_t at = 0;
  // For each hit the name is what stands between the start of that line and the words, without
  // leading blanks: "rom.u12 NOT FOUND (tried in ...)" gives "rom.u12".
  while ((at = log.find(" NOT FOUND", at)) != std::string::npos) {
    std::size_t start = log.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    std::string name = log.substr(start, at - start);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (!name.empty()) missing.push_back(name);
    // 10 is the length of " NOT FOUND"; without this step the search would find the same place for
    // ever.
    at += 10;
  }
  return missing;
}

// A file that cannot be opened gives an empty text and no error. RunOnMachine relies on it: a log
// that is not there names no missing ROMs, and an empty picture is reported as not saved.
std::string ReadText(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  std::fclose(f);
  return text;
}

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const bool written = f != nullptr && std::fwrite(data, 1, size, f) == size;
  // The result of fclose counts as part of the write, since buffered bytes may reach the disk only
  // there and MAME must not be given a file cut short.
  if (f != nullptr && std::fclose(f) != 0) CannotRun(path + ": cannot write: " + std::strerror(errno));
  if (!written) CannotRun(path + ": cannot write: " + std::strerror(errno));
}

std::string Seconds(double seconds) {
  char text[32];
  // %g drops needless zeros: 30.0 becomes "30" and 2.5 stays "2.5".
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// "FILE:LINE:COL: " where the line is in the source, else "FILE: ".
std::string Where(const RunRequest& r, const Prepared& p, int basic_line, RunReport& report) {
  // A negative number means that no BASIC line is known. For .vz files and tapes `places` is
  // empty, so they get the file name alone. When a place is found it is also stored in the report,
  // beside being put into the text.
  if (basic_line >= 0) {
    const auto found = p.places.find(basic_line);
    if (found != p.places.end()) {
      report.input_line = found->second.input_line;
      report.column = found->second.column;
      return r.shown + ":" + std::to_string(report.input_line) + ":" + std::to_string(report.column) + ": ";
    }
  }
  return r.shown + ": ";
}

// Tells what happened from the script's outcome.
void Judge(const RunRequest& r, const Prepared& p, const ScriptOutcome& outcome, RunReport& report) {
  // The cells stay in the report, because RunLintoraRun may draw them again in reverse video;
  // `cells` is only a reference to them.
  const ScreenCells& cells = report.cells = {p.machine, LayoutOf(p.machine).columns, outcome.screen, outcome.cursor};
  report.screen = ScreenText(cells, {});
  const std::string in_line = " in line ";
  std::string severity = "warning: ";
  if (outcome.what == "ready") {
    // Being back at READY is not yet success: a program that stopped with an error ends there too,
    // so the screen text is searched for the message of a stop.
    const MachineStop stop = ReadMachineStop(report.screen, p.machine, cells.columns);
    if (!stop.stopped) {
      report.end = RunEnd::kReady;
      report.status = 0;
      report.what = "the machine is back at READY with no error";
      report.diagnostic = r.shown + ": " + report.what + " [run]\n";
      return;
    }
    report.end = RunEnd::kStopped;
    report.message = stop.message;
    report.basic_line = stop.basic_line;
    report.what = "the machine stopped with " + stop.message +
                  (stop.basic_line >= 0 ? in_line + std::to_string(stop.basic_line) : "");
    severity = "error: ";
  } else {
    report.basic_line = outcome.current_line;
    const std::string line = outcome.current_line >= 0 ? in_line + std::to_string(outcome.current_line) : "";
    if (outcome.what == "input") {
      report.end = RunEnd::kInput;
      report.what = "the program waits for input" + line + ", with nothing left to type (--type)";
    } else {
      // Every outcome other than "ready" and "input" lands here as still running, which is why the
      // caller must deal with "failed" first.
      report.end = RunEnd::kRunning;
      report.what = "the program was still running" + line + " after " + Seconds(r.seconds) +
                    (r.seconds == 1 ? " machine second" : " machine seconds") + " (--seconds)";
    }
  }
  report.status = 1;
  report.diagnostic = Where(r, p, report.basic_line, report) + severity + report.what + " [run]\n";
}

}  // namespace

// The input, the system and the program's size are checked before MAME is looked for, so a faulty
// program is reported even where MAME is not installed.
RunReport RunOnMachine(const RunRequest& r, std::FILE* err) {
  // 1. The program, as a .vz file or a tape.
  Prepared p;
  const std::string ext = LowerExtension(r.input);
  DiskFiles disk;
  // A file that cannot be read is a program that cannot run.
  auto read = [&]() {
    // Called only in the branches that need the file. The error is thrown again just to give it
    // status 2, whatever status it came with.
    try {
      return disk.ReadWhole(r.input, kProgram);
    } catch (const FatalError& error) {
      throw FatalError(error.what(), kCannotRun, error.problem());
    }
  };
  // Source text handed over in memory goes first, whatever the extension of r.input. At the other
  // end, an extension that is not vz, cas or wav, or none at all, means BASIC source.
  if (r.text != nullptr) {
    PrepareSource(r, *r.text, p, err);
  } else if (ext == "vz") {
    PrepareVz(r, read(), p);
  } else if (ext == "cas" || ext == "wav") {
    PrepareTape(r, read(), ext == "wav", p);
  } else {
    const std::vector<unsigned char> bytes = read();
    PrepareSource(r, std::string(bytes.begin(), bytes.end()), p, err);
  }

  // 2. The system, and room for the program on it.
  const RunSystem& system = ChooseSystem(r, p.machine);
  RunReport report;
  report.system = system.name;
  int load_address = 0, end_address = 0;
  if (!p.vz.empty()) {
    // The load address is the last two bytes of the header. The end address is one past the
    // program: a load address of 31465 with 1,000 bytes after the header ends at 32465.
    load_address = static_cast<int>(LittleEndian(p.vz, kVzHeaderSize - 2, 2));
    const int size = static_cast<int>(p.vz.size()) - kVzHeaderSize;
    end_address = load_address + size;
    // Machine code is not held to this limit, which is about the room for BASIC. Systems of the
    // same machine are then searched for one that is big enough, to be named in the message.
    if (!p.machine_code && size > system.basic_room) {
      const RunSystem* bigger = SystemWithRoomFor(p.machine, size);
      CannotRun(r.shown + ": the program takes " + std::to_string(size) + " bytes, and " + system.name + " (" +
                system.model + ") has room for " + std::to_string(system.basic_room) + " bytes of BASIC" +
                (bigger != nullptr ? std::string(": run it on ") + bigger->name + " (--set " + bigger->name + ")"
                                   : std::string(": no system of the ") + MachineName(p.machine) + " here holds it"));
    }
  }

  // 3. MAME, its ROMs, and the files it is given.
  const std::string mame = FindMame(r);
  const RomPath rompath = ChooseRomPath(r);
  // Holds every file made for MAME, its log and the script's result. Being a local object it goes
  // on return and on an exception alike, so whatever is needed later must be read before this
  // function ends.
  TemporaryFolder folder(kProgram);
  ScriptPlan plan;
  plan.machine = p.machine;
  plan.headless = r.headless;
  plan.seconds = r.seconds;
  plan.answers = r.answers;
  if (p.machine == Machine::kLaser) {
    for (std::string& a : plan.answers) {
      for (char& c : a) c = static_cast<char>(ToUpper(static_cast<unsigned char>(c)));  // its keyboard types upper case only
    }
  }
  plan.result_path = folder.Path("result.txt");
  // The request for a picture counts only in a headless run; the same flag later decides whether
  // the picture is fetched.
  plan.screen_png = r.headless && !r.screen_png.empty();
  plan.load_address = load_address;
  plan.end_address = end_address;
  plan.type_run = !p.machine_code;
  std::vector<std::string> args = {system.name, "-skip_gameinfo", "-nomouse"};
  if (!rompath.path.empty()) args.insert(args.end(), {"-rompath", rompath.path});
  if (!p.vz.empty()) {
    const std::string vz_path = folder.Path("program.vz");
    WriteBytes(vz_path, p.vz.data(), p.vz.size());
    plan.image_path = vz_path;
    // The Laser takes the image as a snapshot on MAME's command line. The Colour Genie gets no
    // such option, and the image path and addresses in the plan are what the script has to go by.
    if (p.machine == Machine::kLaser) {
      plan.loading = Loading::kSnapshot;
      args.insert(args.end(), {"-dump", vz_path});
    } else {
      plan.loading = Loading::kMemory;
    }
  } else {
    plan.loading = Loading::kTape;
    std::string tape = p.tape_path;
    // A Laser .cas was turned into audio in memory and has no file yet, so it is written out here;
    // other tapes are played from where they are.
    if (!p.tape_wav.empty()) {
      tape = folder.Path("tape.wav");
      WriteBytes(tape, p.tape_wav.data(), p.tape_wav.size());
    }
    args.insert(args.end(), {"-cass", tape});
    // Half as much again as the playing time, and 10 seconds more: a tape of 43 seconds gets 10 +
    // 64.5 = 74.5.
    plan.tape_seconds = 10 + p.tape_seconds * 1.5;
  }
  if (r.headless) {
    const double bound = 2 * kStartSeconds + plan.tape_seconds + r.seconds + 10;  // should the script never end it
    // The settings and memory folders lie in the temporary folder, so a headless run does not
    // touch the user's own. The snapshot folder and name here must match the path png/screen.png
    // that is read back below.
    args.insert(args.end(), {"-video", "none", "-sound", "none", "-nothrottle", "-seconds_to_run",
                             std::to_string(static_cast<long long>(bound)), "-snapshot_directory", folder.Path("png"),
                             "-snapname", "screen", "-cfg_directory", folder.Path("cfg"), "-nvram_directory",
                             folder.Path("nvram")});
  } else {
    args.push_back("-window");
  }
  const std::string script_path = folder.Path("run.lua");
  const std::string script = MameScript(plan);
  WriteBytes(script_path, script.data(), script.size());
  args.insert(args.end(), {"-autoboot_script", script_path});

  // 4. The run.
  std::string error;
  const int status = RunProgram(mame, args, folder.Path("mame.log"), error);
  // Checked before the status, since a MAME ended by a signal would otherwise be reported as a
  // failure. The folder is removed by hand because DieOf ends the process without running
  // destructors.
  if (InterruptingSignal() != 0) {
    folder.Remove();
    DieOf(InterruptingSignal());
  }
  if (status < 0) CannotRun("cannot start MAME (" + Printable(mame) + "): " + error);
  const std::string log = ReadText(folder.Path("mame.log"));
  // Comes before any look at the status or the result, so that missing ROMs get a message that
  // names them instead of a general one about how MAME ended.
  const std::vector<std::string> missing = MissingRoms(log);
  if (!missing.empty()) {
    RomPath looked = rompath;
    if (looked.path.empty()) {
      // MAME's own rompath, as its configuration gives it.
      std::string ignored;
      // A second, short run of MAME, only to make the message more exact. If it fails or prints no
      // rompath, the general wording stays.
      RunProgram(mame, {"-showconfig"}, folder.Path("config.log"), ignored);
      const std::string config = ReadText(folder.Path("config.log"));
      const std::size_t at = config.find("\nrompath ");
      if (at != std::string::npos) {
        // 9 is the length of the text searched for, its line break included; the blanks that pad
        // the value are skipped. The line break keeps the search to lines that begin with rompath.
        std::size_t start = config.find_first_not_of(' ', at + 9);
        const std::size_t end = config.find('\n', start);
        looked.where = "MAME's own rompath (" + config.substr(start, end - start) + ")";
      }
    }
    std::string files;
    for (const std::string& m : missing) files += (files.empty() ? "" : ", ") + m;
    CannotRun(std::string("the ROMs of ") + system.name + " (" + system.model + ") are missing: MAME did not find " +
              Printable(files) + " in a folder " + system.name + " of " + Printable(looked.where) +
              "; put the machine's ROM set there, or give its folder with --rompath DIR or LINTORA_ROMPATH");
  }
  if (!r.headless) {
    // With a window the user decides when to stop, so the script's result is not read and the
    // report carries no screen; only MAME's own status counts.
    if (status != 0) CannotRun("MAME ended with status " + std::to_string(status) + ": " + MameSaid(log));
    report.end = RunEnd::kClosed;
    report.status = 0;
    return report;
  }
  ScriptOutcome outcome;
  // The result file, not MAME's status, shows whether the program was run; the status is only
  // quoted in the message.
  if (!ReadScriptOutcome(ReadText(plan.result_path), outcome)) {
    CannotRun("MAME ended (status " + std::to_string(status) + ") before the program was run: " + MameSaid(log));
  }
  if (outcome.what == "failed") CannotRun("on " + std::string(system.name) + ", " + outcome.detail);
  Judge(r, p, outcome, report);
  if (plan.screen_png) {
    // Read and checked before the output file is opened, so a picture that was not made leaves a
    // file of that name as it was.
    const std::string png = ReadText(folder.Path("png") + "/screen.png");
    if (png.empty()) CannotRun("MAME saved no picture of the screen for --screen-png");
    OutputFile output(kProgram);
    output.Open(r.screen_png);
    output.Write(png.data(), png.size());
    output.Commit();
  }
  return report;
}

int RunLintoraRun(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  // The capitals are only keys for options that have a long name alone. Each needs a case in the
  // switch below except 'P', which falls to the default: a new option without a case would be
  // taken for the path of the picture.
  const Arguments args = ScanArguments(kProgram, argc, argv,
                                       {{'t', nullptr, true}, {'l'}, {'s', nullptr, true}, {'i', nullptr, true},
                                        {'h', "help"}, {'T', "as-typed", false, true}, {'S', "set", true, true},
                                        {'R', "rompath", true, true}, {'M', "mame", true, true},
                                        {'H', "headless", false, true}, {'N', "seconds", true, true},
                                        {'Y', "type", true, true}, {'P', "screen-png", true, true}},
                                       kCannotRun);
  RunRequest r;
  bool help = false;
  for (const FoundOption& option : args.options) {
    const std::string& v = option.value;
    switch (option.letter) {
      // Only noted here, so the remaining options are still gone through and a bad number among
      // them is reported before the help is shown.
      case 'h': help = true; break;
      case 'T': r.rules.as_typed = true; break;
      case 'l': r.rules.labels = true; break;
      case 't':
        r.rules.machine = MachineOption(kProgram, v, kCannotRun);
        r.machine_given = true;
        break;
      case 's': r.rules.first_line = NumberOption(kProgram, v, 0, kMaxLineNumber, "-s", kCannotRun); break;
      case 'i': r.rules.step = NumberOption(kProgram, v, 1, kMaxLineStep, "-i", kCannotRun); break;
      case 'S': r.system = v; break;
      case 'R': r.rompath = v; break;
      case 'M': r.mame = v; break;
      case 'H': r.headless = true; break;
      case 'N': r.seconds = NumberOption(kProgram, v, 1, 86400, "--seconds", kCannotRun); break;
      // Each --type adds an answer, in the order given; of the other options that take a value,
      // the last one given wins.
      case 'Y': r.answers.push_back(v); break;
      default: r.screen_png = v; break;
    }
  }
  // Before the check of the operands, so that -h and --version need no file.
  if (AnswerHelpOrVersion(help, args.version, kRunUsage, kProgram, out)) return 0;
  if (args.operands.size() != 1) CannotRun("give one file to run (lintora-run -h shows the usage)");
  r.input = args.operands[0];
  if (r.input.empty() || r.input == "-") CannotRun("give the file to run by its name: MAME loads it from a file");
  r.shown = Printable(r.input);  // no control byte of a name reaches the terminal
  if (!r.system.empty() && !r.machine_given) {
    const RunSystem* s = FindRunSystem(r.system);
    // A name that is not known is passed over here and refused by ChooseSystem, which lists the
    // valid ones.
    if (s != nullptr) r.rules.machine = s->machine;  // --set cgenie converts for the Colour Genie
  }
  if (!r.screen_png.empty() && !r.headless) CannotRun("--screen-png saves the last screen of a --headless run: give --headless too");
  const RunReport report = RunOnMachine(r, err);
  if (r.headless) {
    // On a terminal inverse characters in reverse video, as lintora-list -u draws them.
    const bool reverse_video = out == stdout && platform::IsTerminal(platform::kStandardOutput) &&
                               platform::TerminalTakesEscapes(platform::kStandardOutput);
    // The report already holds the screen as plain text; it is drawn anew from the cells only for
    // a terminal that takes escapes, so output sent to a file or a pipe has no escape codes in it.
    for (const std::string& row : reverse_video ? ScreenText(report.cells, {true, false}) : report.screen) {
      std::fputs(row.c_str(), out);
      std::fputc('\n', out);
    }
    // Flushed before the diagnostic is written, so that the screen comes first where both streams
    // go to the same terminal.
    std::fflush(out);
    std::fputs(report.diagnostic.c_str(), err);
  }
  return report.status;
}

}  // namespace lintora
