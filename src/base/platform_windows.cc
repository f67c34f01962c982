// The platform calls on Windows.

#include "base/platform.h"

#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/paths.h"

namespace lintora::platform {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const wchar_t* wide) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

int OpenForReading(const std::string& path) {
  // A serial port or the console would be read until it ended, which it may
  // never do: a device other than the null device is refused.
  if (path.rfind("\\\\.\\", 0) != 0 && IsWindowsDeviceName(path) && !IsNullDevice(path)) {
    errno = kDevice;
    return -1;
  }
  // Shared for deleting too, so that the output may replace its own input; a
  // folder opens, as on POSIX systems, and then cannot be read.
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    errno = error == ERROR_ACCESS_DENIED                                   ? EACCES
            : error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? kInUse
                                                                            : ENOENT;
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

namespace {

// The volume and index of a file, which name it whatever the path.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return ok;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return FileIdentity(a, ia) && FileIdentity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool SameFileAsDescriptor(const std::string& path, int fd) {
  BY_HANDLE_FILE_INFORMATION ip, id;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &id) != 0 &&
         FileIdentity(path, ip) && ip.dwVolumeSerialNumber == id.dwVolumeSerialNumber &&
         ip.nFileIndexHigh == id.nFileIndexHigh && ip.nFileIndexLow == id.nFileIndexLow;
}

long long Read(int fd, void* into, std::size_t size) {
  const unsigned chunk = size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size);
  const long long n = ::_read(fd, into, chunk);
  if (n < 0) {
    // A folder opens, as on POSIX systems; reading it is what fails, and says so.
    BY_HANDLE_FILE_INFORMATION info;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &info) != 0 &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
    }
  }
  return n;
}

long long ReadAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
  const long long here = ::_lseeki64(fd, 0, SEEK_CUR);
  if (::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
  const long long n = Read(fd, into, size);
  ::_lseeki64(fd, here, SEEK_SET);
  return n;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const int n = ::_write(fd, p, size > 0x40000000 ? 0x40000000u : static_cast<unsigned>(size));
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// A pipe or a console cannot be read again.
bool IsDisk(int fd) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK;
}

}  // namespace

long long Position(int fd) { return IsDisk(fd) ? ::_lseeki64(fd, 0, SEEK_CUR) : -1; }

bool Rewind(int fd, std::uint64_t offset) {
  return IsDisk(fd) && ::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) != -1;
}

void Close(int fd) { ::_close(fd); }

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// Standard output and error, when they are a console, write into one pipe
// (so that their order holds), whose bytes a thread shows on the console as
// UTF-8 text through WriteConsoleW.
struct ConsoleRelay {
  HANDLE console = INVALID_HANDLE_VALUE;  // the program's own handle to the console
  HANDLE pipe = INVALID_HANDLE_VALUE;     // the read end
  HANDLE thread = nullptr;
  bool relayed[3] = {false, false, false};  // by descriptor
};
ConsoleRelay relay;

void ShowOnConsole(const char* bytes, std::size_t size) {
  if (size == 0) return;
  const std::wstring wide = Wide(std::string(bytes, size));
  DWORD written = 0;
  ::WriteConsoleW(relay.console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

// How many bytes at the end of `bytes` begin a UTF-8 sequence that is not
// complete yet.
std::size_t IncompleteTail(const unsigned char* bytes, std::size_t size) {
  std::size_t back = 0;
  while (back < 3 && back < size && (bytes[size - 1 - back] & 0xC0) == 0x80) ++back;
  if (back == size) return 0;
  const unsigned char lead = bytes[size - 1 - back];
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length > back + 1 ? back + 1 : 0;
}

DWORD WINAPI RelayToConsole(void*) {
  char bytes[4096 + 4];
  std::size_t kept = 0;
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(relay.pipe, bytes + kept, 4096, &n, nullptr) || n == 0) break;
    const std::size_t size = kept + n;
    kept = IncompleteTail(reinterpret_cast<const unsigned char*>(bytes), size);
    ShowOnConsole(bytes, size - kept);
    std::memmove(bytes, bytes + size - kept, kept);
  }
  ShowOnConsole(bytes, kept);
  return 0;
}

void StartConsoleRelay() {
  const HANDLE out = reinterpret_cast<HANDLE>(::_get_osfhandle(kStandardOutput));
  const HANDLE err = reinterpret_cast<HANDLE>(::_get_osfhandle(kStandardError));
  const bool out_console = IsConsole(out);
  const bool err_console = IsConsole(err);
  if (!out_console && !err_console) return;
  HANDLE read_end, write_end;
  if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) return;
  HANDLE console = INVALID_HANDLE_VALUE;
  ::DuplicateHandle(::GetCurrentProcess(), out_console ? out : err, ::GetCurrentProcess(), &console, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  const int write_fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_BINARY | _O_WRONLY);
  if (console == INVALID_HANDLE_VALUE || write_fd < 0) {
    ::CloseHandle(read_end);
    if (write_fd < 0) ::CloseHandle(write_end); else ::_close(write_fd);
    if (console != INVALID_HANDLE_VALUE) ::CloseHandle(console);
    return;
  }
  relay.console = console;
  relay.pipe = read_end;
  relay.thread = ::CreateThread(nullptr, 0, RelayToConsole, nullptr, 0, nullptr);
  if (relay.thread == nullptr) {
    ::_close(write_fd);
    ::CloseHandle(read_end);
    ::CloseHandle(console);
    relay = ConsoleRelay{};
    return;
  }
  for (int fd : {kStandardOutput, kStandardError}) {
    if (!(fd == kStandardOutput ? out_console : err_console)) continue;
    relay.relayed[fd] = ::_dup2(write_fd, fd) == 0;
    ::_setmode(fd, _O_BINARY);
  }
  ::_close(write_fd);
}

}  // namespace

bool IsTerminal(int fd) {
  if (fd >= 0 && fd <= 2 && relay.relayed[fd]) return true;
  return IsConsole(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
}

bool OwnsItsConsole() {
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) != 1) return false;  // a shell shares it
  // And the window is its input: a program that an editor starts on pipes
  // (lintora-lsp) gets a console of its own too, unseen. (Its output may be
  // relayed to the console through a pipe of the program's own by now.)
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void WaitForKey() {
  std::fputs("\nPress a key to close this window.\n", stderr);
  std::fflush(stderr);
  ::_getch();
}

std::vector<std::string> FilesNamedBy(const std::string& word) {
  const std::size_t name = NameStart(word, PathStyle::kWindows);
  if (word.find_first_of("*?", name) == std::string::npos) return {word};
  std::vector<std::string> files;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(Wide(word).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {word};
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    files.push_back(word.substr(0, name) + Narrow(found.cFileName));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  if (files.empty()) return {word};
  std::sort(files.begin(), files.end());
  return files;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool TerminalTakesEscapes(int fd) {
  if (!IsTerminal(fd)) return false;
  // The console the relay writes to, or the descriptor's own.
  const HANDLE console = fd >= 0 && fd <= 2 && relay.relayed[fd] ? relay.console
                                                                 : reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD mode = 0;
  if (!::GetConsoleMode(console, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool TerminalShowsUtf8(int fd) {
  if (fd >= 0 && fd <= 2 && relay.relayed[fd]) return true;  // the relay takes UTF-8
  return IsTerminal(fd) && ::GetConsoleOutputCP() == CP_UTF8;
}

int TemporaryFile() {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH, dir) == 0 || ::GetTempFileNameW(dir, L"ltr", 0, name) == 0) return -1;
  const HANDLE handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(name);  // the empty file GetTempFileNameW made
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

void UseBinaryStandardStreams() {
  ::_setmode(kStandardInput, _O_BINARY);
  ::_setmode(kStandardOutput, _O_BINARY);
  ::_setmode(kStandardError, _O_BINARY);  // messages end in LF, as elsewhere
  StartConsoleRelay();
}

void FinishStandardStreams() {
  if (relay.thread == nullptr) return;
  std::fflush(stdout);
  std::fflush(stderr);
  // The thread ends when the pipe's last write end is closed.
  for (int fd : {kStandardOutput, kStandardError}) {
    if (relay.relayed[fd]) ::_close(fd);
    relay.relayed[fd] = false;
  }
  ::WaitForSingleObject(relay.thread, INFINITE);
  ::CloseHandle(relay.thread);
  ::CloseHandle(relay.pipe);
  ::CloseHandle(relay.console);
  relay = ConsoleRelay{};
}

std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i]));
  ::LocalFree(wide);
  return args;
}

// In the user's temporary folder (the C runtime's tmpfile writes to the
// drive's root, where an ordinary user may not).
MemoryStream::MemoryStream() {
  const int fd = TemporaryFile();
  if (fd < 0) return;
  stream_ = ::_fdopen(fd, "w+b");
  if (stream_ == nullptr) ::_close(fd);
}

MemoryStream::~MemoryStream() {
  if (stream_ != nullptr) std::fclose(stream_);
}

std::string MemoryStream::Bytes() {
  if (stream_ == nullptr) return "";
  std::fflush(stream_);
  const long end = std::ftell(stream_);
  std::string bytes(end > 0 ? static_cast<std::size_t>(end) : 0, '\0');
  std::rewind(stream_);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), stream_);
  bytes.resize(got);
  std::fseek(stream_, 0, SEEK_END);
  return bytes;
}

void HoldClosedStandardDescriptors() {}

void IgnoreWriteSignals() {}

}  // namespace lintora::platform
