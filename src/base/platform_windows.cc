// The platform calls on Windows.
#if defined(_WIN32)

#include "base/platform.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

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
  // Shared for deleting too, so that the output may replace its own input; a
  // folder opens, as on POSIX systems, and then cannot be read.
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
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
  return ::_read(fd, into, chunk);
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

bool IsTerminal(int fd) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

bool TerminalShowsUtf8(int fd) { return IsTerminal(fd) && ::GetConsoleOutputCP() == CP_UTF8; }

int TemporaryFile() {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH, dir) == 0 || ::GetTempFileNameW(dir, L"ltr", 0, name) == 0) return -1;
  const HANDLE handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  return ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
}

void UseBinaryStandardStreams() {
  ::_setmode(kStandardInput, _O_BINARY);
  ::_setmode(kStandardOutput, _O_BINARY);
  ::_setmode(kStandardError, _O_BINARY);  // messages end in LF, as elsewhere
}

std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i]));
  ::LocalFree(wide);
  return args;
}

}  // namespace lintora::platform

#endif
