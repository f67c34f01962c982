/*
 * Gives the tests their temporary files, their hex text, a conversion inside the test process and
 * ways to run a built program and collect what it wrote. Convert runs the passes directly and
 * turns the image back into readable records, while RunProgram and RunOnTerminal start a separate
 * process and return its status and output. RunProgram sends output to files in the working
 * folder, which CollectOutput reads and then removes once the program has ended. The remaining
 * functions hold expected texts and tell whether MAME is there to run a machine.
 */
#include "support/support.h"

#include "lintora/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <random>

#include "base/platform.h"
#include "run/process.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace lintora::testing {

// Tries random names until one is new: create_directory returns false for a folder that already
// exists, and taking that one over would let the destructor delete someone else's files. Other
// failures throw from create_directory itself.
TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::filesystem::temp_directory_path() / ("lintora-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("no temporary folder");
}

// The stream is open for writing and for reading back, in binary so that Windows leaves line ends
// alone. It owns the descriptor, and Drain closes both.
std::FILE* TempStream() {
  const int fd = platform::TemporaryFile();
  if (fd < 0) throw std::runtime_error("no temporary file");
#if defined(_WIN32)
  return ::_fdopen(fd, "w+b");
#else
  return ::fdopen(fd, "w+b");
#endif
}

// Index 0 is the read end and index 1 the write end, and the caller closes both.
bool MakePipe(int fds[2]) {
#if defined(_WIN32)
  return ::_pipe(fds, 65536, _O_BINARY) == 0;
#else
  return ::pipe(fds) == 0;
#endif
}

TempDir::~TempDir() {
  // The overload with an error code does not throw for a file that cannot be removed, which in a
  // destructor would end the program. Such a folder is left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
  std::string out;
  // A blank, two digits and the closing NUL.
  char cell[4];
  for (std::size_t i = 0; i < size; ++i) {
    // The blank goes before each byte but the first, so the bytes 0A FF give `0A FF` with none at
    // either end.
    std::snprintf(cell, sizeof cell, i == 0 ? "%02X" : " %02X", bytes[i]);
    out += cell;
  }
  return out;
}

std::string Hex(const std::string& bytes) {
  // The bytes have to be unsigned: where char is signed, FF would reach the format as -1 and print
  // as FFFFFFFF.
  return Hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string TypedImage(const std::string& name) {
  std::istringstream lines(ReadFile(kTypedFixtures + name + ".typed.hex"));
  std::string hex;
  for (std::string line; std::getline(lines, line);) {
    // Lines starting with `#` are notes. The added blank keeps the last cell of one line apart
    // from the first of the next, which Unhex would otherwise read as one number.
    if (!line.empty() && line[0] != '#') hex += line + " ";
  }
  return Unhex(hex);
}

std::vector<std::pair<std::string, int>> ExamplesAndTypedFixtures(const std::vector<std::string>& examples) {
  std::vector<std::pair<std::string, int>> sources;
  for (const std::string& name : examples) {
    // An example is listed twice, once for each machine tag, whereas a fixture below gets a single
    // tag from its name.
    for (int machine_tag : {1, 2}) sources.emplace_back(std::string(LINTORA_EXAMPLES) + "/" + name, machine_tag);
  }
  for (const auto& entry : std::filesystem::directory_iterator(kTypedFixtures)) {
    if (entry.path().extension() == ".bas") {
      // rfind with position 0 tests for a prefix: a name that begins with `cg_` gets tag 2 and
      // other names get 1. The folder is listed in no fixed order, so callers cannot count on one.
      sources.emplace_back(entry.path().string(), entry.path().filename().string().rfind("cg_", 0) == 0 ? 2 : 1);
    }
  }
  return sources;
}

// Cells are split at white space, so line breaks in the hex do not matter. A cell that does not
// start with a hex number makes stoi throw.
std::string Unhex(const std::string& hex) {
  std::string out;
  std::istringstream in(hex);
  std::string cell;
  while (in >> cell) out += static_cast<char>(std::stoi(cell, nullptr, 16));
  return out;
}

// Returns the whole stream from its start and closes it, so the caller must not use it afterwards.
std::string Drain(std::FILE* stream) {
  std::rewind(stream);
  std::string text;
  // The character is held in an int so that the byte FF is not taken for EOF.
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  std::fclose(stream);
  return text;
}

int OpenBytes(const std::string& bytes) {
  const int fd = platform::TemporaryFile();
  if (fd < 0) throw std::runtime_error("no temporary file");
  if (!platform::WriteAll(fd, bytes.data(), bytes.size())) throw std::runtime_error("write failed");
  // Writing leaves the position at the end; without going back, the first read would find no
  // input. The caller closes the descriptor.
  platform::Rewind(fd, 0);
  return fd;
}

std::filesystem::path Utf8Path(const std::string& utf8) {
  // Going through char8_t makes the path read the bytes as UTF-8. From plain char, Windows would
  // take them in the process's code page.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

int EntriesIn(const std::filesystem::path& dir) {
  int n = 0;
  // Counts files and folders directly in `dir`, without going into subfolders.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(Utf8Path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// What the finished program wrote; its files are removed.
void CollectOutput(RunResult& result, const std::string& out_path, const std::string& err_path,
                   const std::string& in_path) {
  // Both files are read before they are removed. The input file exists only for Stdin::kFile, and
  // removing a missing file is no error. Afterwards the folder holds nothing of the runner's own.
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  std::filesystem::remove(in_path);
}

}  // namespace

#if defined(_WIN32)
namespace {

// A child gets just the handles marked inheritable, even when they are named in its startup
// information.
HANDLE Inheritable(HANDLE handle) {
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

HANDLE CreateFor(const std::string& path, bool write) {
  // TRUE makes the new handle inheritable, which the child needs for its standard streams.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return ::CreateFileW(platform::Wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

RunResult RunProgram(const char* binary, const std::filesystem::path& dir, const std::vector<std::string>& args,
                     Stdin mode, const std::string& input) {
  const std::string out_path = (dir / ".stdout").string();
  const std::string err_path = (dir / ".stderr").string();
  const std::string in_path = (dir / ".stdin").string();
  if (mode == Stdin::kFile) WriteFile(in_path, input);
  HANDLE in = INVALID_HANDLE_VALUE, pipe_write = INVALID_HANDLE_VALUE;
  if (mode == Stdin::kPipe) {
    // Both ends start out inheritable, so the write end is marked as not inheritable right after.
    // A child holding a copy of it would never see its input end.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!::CreatePipe(&in, &pipe_write, &sa, 0)) throw std::runtime_error("pipe failed");
    ::SetHandleInformation(pipe_write, HANDLE_FLAG_INHERIT, 0);
  } else {
    in = CreateFor(mode == Stdin::kFile ? in_path : "NUL", false);
  }
  HANDLE out = CreateFor(out_path, true), err = CreateFor(err_path, true);
  // Windows takes one command string instead of a list of arguments, so the binary and the
  // arguments each pass through CommandLineWord before being joined with blanks.
  std::wstring command = CommandLineWord(platform::Wide(binary));
  for (const auto& a : args) command += L" " + CommandLineWord(platform::Wide(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = Inheritable(in);
  si.hStdOutput = Inheritable(out);
  si.hStdError = Inheritable(err);
  PROCESS_INFORMATION pi{};
  const std::wstring cwd = platform::Wide(dir.string());
  // Under Wine a process now and then fails to start when the machine is busy
  // (ERROR_INTERNAL_ERROR, before any of its code has run); it is started again.
  bool started = false;
  DWORD error = 0;
  for (int attempt = 0; attempt < 10 && !started; ++attempt) {
    // CreateProcessW may write into the command string, hence data() of a string that is not
    // const.
    started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, cwd.c_str(), &si, &pi);
    // Taken at once, because a later system call may replace the last error.
    if (!started) error = ::GetLastError();
    if (!started && error != ERROR_INTERNAL_ERROR) break;
  }
  if (!started) {
    throw std::runtime_error("CreateProcess failed: error " + std::to_string(error) + ": " + binary);
  }
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  // Output goes to files and not to pipes, so the child cannot get stuck on a full output while
  // this process is still writing its input. Closing the write end afterwards is what ends the
  // child's input.
  if (mode == Stdin::kPipe) {
    DWORD written = 0;
    if (!input.empty()) ::WriteFile(pipe_write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    ::CloseHandle(pipe_write);
  }
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);
  RunResult result;
  result.status = static_cast<int>(code);
  CollectOutput(result, out_path, err_path, in_path);
  return result;
}
#else
namespace {

// Runs the binary in place of this (child) process; exits 127 when it cannot.
[[noreturn]] void Exec(const char* binary, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // execv finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  ::execv(binary, argv.data());
  // Reached when execv has failed. Unlike exit, _exit skips the exit handlers and does not flush
  // stream buffers copied from the test process, whose text would otherwise come out twice.
  _exit(127);
}

}  // namespace

RunResult RunProgram(const char* binary, const std::filesystem::path& dir, const std::vector<std::string>& args,
                     Stdin mode, const std::string& input) {
  // These paths are opened by the child after it has changed to `dir`, so `dir` has to be
  // absolute. A relative `binary` would likewise be looked up from there.
  const std::string out_path = (dir / ".stdout").string();
  const std::string err_path = (dir / ".stderr").string();
  const std::string in_path = (dir / ".stdin").string();
  if (mode == Stdin::kFile) WriteFile(in_path, input);
  int pipe_fds[2] = {-1, -1};
  if (mode == Stdin::kPipe && ::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");

  pid_t child = ::fork();
  if (child == 0) {
    // The child leaves with 126 when it cannot enter the folder, which the caller sees as a status
    // different from the 127 of Exec.
    if (::chdir(dir.c_str()) != 0) _exit(126);
    int in_fd = mode == Stdin::kFile   ? ::open(in_path.c_str(), O_RDONLY)
                : mode == Stdin::kPipe ? pipe_fds[0]
                                       : ::open("/dev/null", O_RDONLY);
    ::dup2(in_fd, 0);
    // If the child kept its own copy of the write end, reading standard input would never come to
    // an end.
    if (mode == Stdin::kPipe) ::close(pipe_fds[1]);
    ::dup2(::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    Exec(binary, args);
  }
  if (mode == Stdin::kPipe) {
    ::close(pipe_fds[0]);
    std::size_t done = 0;
    // A write may take just part of the data, so it goes on from `done`. It stops on an error, and
    // the status and output then tell what the program made of its input.
    while (done < input.size()) {
      ssize_t n = ::write(pipe_fds[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(pipe_fds[1]);
  }
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  RunResult result;
  // A program ended by a signal gets 128 plus the signal's number, as in a shell: signal 11 gives
  // 139.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  CollectOutput(result, out_path, err_path, in_path);
  return result;
}

// Runs the program with a pseudo-terminal as its standard output and error, and with an empty
// standard input. Both streams arrive mixed in `out`, and `err` stays empty.
RunResult RunOnTerminal(const char* binary, const std::filesystem::path& dir, const std::vector<std::string>& args) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no terminal");
  // ptsname returns a buffer that a later call may reuse, so the name is copied before the fork.
  const std::string slave_path = ::ptsname(master);
  pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int slave = ::open(slave_path.c_str(), O_RDWR);
    if (slave < 0 || ::chdir(dir.c_str()) != 0) _exit(126);
    struct termios raw;
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);  // the bytes as the program writes them, no CR added
    ::tcsetattr(slave, TCSANOW, &raw);
    ::dup2(::open("/dev/null", O_RDONLY), 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close(slave);
    ::close(master);
    Exec(binary, args);
  }
  RunResult result;
  char block[4096];
  // Reads until the terminal is gone and waits for the child only then. In the other order, a
  // program that fills the terminal's buffer would block while this process waits for it to end.
  for (;;) {
    const ssize_t n = ::read(master, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program and its terminal are gone
    result.out.append(block, static_cast<std::size_t>(n));
  }
  ::close(master);
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}
#endif

// Converts `input` inside this process and returns the records as `number: bytes|`, or the error
// text in their place when a pass fails. Warnings follow in both cases.
std::string Convert(const std::string& input, const ConversionRules& rules) {
  auto conversion = std::make_unique<Conversion>();
  conversion->rules = rules;
  const int fd = OpenBytes(input);
  conversion->source.in.Attach(fd);
  conversion->warnings = TempStream();
  std::string result = FatalMessage([&] { RunPasses(*conversion); });
  platform::Close(fd);
  // Also closes the stream, so nothing may write a warning after this.
  const std::string warnings = Drain(conversion->warnings.file());
  // FatalMessage gives this text when nothing was raised. The image is walked in that case alone,
  // since a failed pass may leave it half built.
  if (result == "(no error)") {
    result.clear();
    const unsigned char* p = conversion->image.bytes.data();
    const unsigned char* end = p + conversion->image.length;
    while (p < end) {
      // A record starts with its link and its line number, two bytes each with the low byte first.
      // The link is the address of the next record in the machine's memory, so the load address is
      // taken off to get an offset into the image.
      const int link = p[0] | p[1] << 8;
      const unsigned char* next = conversion->image.bytes.data() + (link - conversion->image.load_address);
      result += std::to_string(p[2] | p[3] << 8) + ":";
      // Five bytes of a record are not text: link, number and the closing byte. A record holding
      // just 41 is 6 bytes long and prints one cell, and one of 5 bytes prints its number alone.
      if (next - p > 5) result += " " + Hex(p + 4, static_cast<std::size_t>(next - p - 5));
      result += "|";
      p = next;
    }
  }
  if (!warnings.empty()) result += "warnings:" + warnings;
  return result;
}

std::string Banner() {
  // Written as hex because many of these bytes lie outside ASCII, and the program's output is
  // compared byte for byte.
  return Unhex(
             "C9 CD CD CD CD CD CD CD CD CD CD CD CD CD CD CD CD BB 0A "
             "BA DB 20 DB 20 DF DF DB 20 20 DC DF DF 20 DC DF DF BA 0A "
             "BA DB 20 DB 20 DC DF 20 20 20 DB 20 20 20 DB 20 DC BA 0A "
             "BA 20 DF 20 20 DB DC DC 20 20 DF DC DC 20 DF DC DB BA 0A "
             "C8 CD CD CD CD CD CD CD CD CD CD CD CD CD CD CD CD BC 0A") +
         "Laser100/200 and  Colour Genie text converter\n\n";
}

std::string Usage() {
  return
    "\nusage: lintora [-h] [-i incr] [-l] [-n vzname] [-o output-file] [-s line] [input-file]\n"
    "\n"
    " \n"
    "        -h      show this help information.\n"
    "        -i      in labels mode, set line number increment. (default = 2).\n"
    "        -l      use labels rather than line numbers.\n"
    "        -n      set the vz file name (16 characters).\n"
    "        -o      specify output file (default `out.vz').\n"
    "        -s      in labels mode, set starting line number (default = 10).\n"
    "        -t      machine type (default = 1:laser; 2:Colour Genie).\n";
}

std::string LaserPreamble() {
  return Banner() + "Started.\n\nLaser 100-200: @31465\nLaser VZ name set to out.vz\n\n";
}

// Wraps `image` into the complete file expected for the default name. The three zero bytes after
// it are added here, so `image` must not bring them along.
std::string LaserFile(const std::string& image) {
  return Unhex("55 5A 46 30 6F 75 74 2E 76 7A 00 00 00 00 00 00 00 00 00 00 00 F0 E9 7A") + image +
         std::string(3, '\0');
}

// Returns the reason why a machine run is not possible, or an empty string when it is. With an
// empty `system`, finding MAME is enough and the ROM folder is not looked at.
std::string MissingForMachineRun(const std::string& system) {
#if defined(_WIN32)
  const bool mame = !FindOnPath("mame.exe").empty();
#else
  // The fixed path is tried as well, because a PATH need not include /usr/games.
  const bool mame = !FindOnPath("mame").empty() || IsProgram("/usr/games/mame");
#endif
  if (!mame) return "MAME (Debian's package mame) is not installed";
  if (system.empty()) return {};
  const char* roms = std::getenv("LINTORA_ROMPATH");
  if (roms == nullptr || *roms == '\0') return "LINTORA_ROMPATH does not name the folder of the ROM sets";
  // Tests for a folder named after the system, not for what is in it.
  if (!std::filesystem::is_directory(std::filesystem::path(roms) / system)) {
    return "no ROM set " + system + " in LINTORA_ROMPATH (" + std::string(roms) + ")";
  }
  return {};
}

}  // namespace lintora::testing
