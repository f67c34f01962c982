#include "files/output_file.h"

// The output writer's Windows half: a hidden temporary file beside the
// target, moved over it with MoveFileExW once complete; Ctrl-C and Ctrl-Break
// remove it. output_file_posix.cc is the POSIX half.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/escape.h"
#include "base/fatal.h"
#include "base/paths.h"
#include "base/platform.h"

namespace lintora {
namespace {

wchar_t pending_temporary[32768];
std::atomic<bool> have_pending{false};

BOOL WINAPI RemovePending(DWORD) {
  if (have_pending) ::DeleteFileW(pending_temporary);
  return FALSE;  // and the program ends as it would have
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return platform::kInUse;
    case ERROR_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

}  // namespace

bool OutputFile::OpenTemporary(const std::string& target, unsigned) {
  static std::atomic<unsigned> counter{0};
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // Beside the target, in its own folder whatever form its path takes.
    const std::string name = BesideOf(target, ".lintora-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                                  std::to_string(counter++) + ".tmp");
    const std::wstring wide = platform::Wide(name);
    if (wide.size() >= std::size(pending_temporary)) return false;
    std::memcpy(pending_temporary, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    have_pending = true;
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      have_pending = false;
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    temporary_ = name;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    stream_ = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
    if (stream_ == nullptr) {
      Discard();
      CannotOpen(EIO);
    }
    return true;
  }
  return false;
}

bool OutputFile::NameTemporary() { return true; }

void OutputFile::Open(const std::string& path) {
  if (OpenStandardOutputOrRefuse(path)) return;
  const std::wstring wide = platform::Wide(path);
  // The null device is written directly; any other device (a serial port, a
  // printer, the console) is no file to write a program into.
  if (path.rfind("\\\\.\\", 0) != 0 && IsWindowsDeviceName(path) && !IsNullDevice(path)) CannotOpen(platform::kDevice);
  if (path.rfind("\\\\.\\", 0) == 0 || IsNullDevice(path)) {
    stream_ = ::_wfopen(wide.c_str(), L"wb");
    if (stream_ == nullptr) CannotOpen(ErrnoOf(::GetLastError()));
    return;
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) CannotOpen(EISDIR);
  ::SetConsoleCtrlHandler(RemovePending, TRUE);
  watching_ = true;
  if (OpenTemporary(path, 0)) return;
  Discard();
  CannotOpen(ErrnoOf(::GetLastError()));
}

void OutputFile::PutInPlace() {
  // A read-only target stays as it is (MoveFileExW itself refuses it on
  // Windows, not under every emulation of it); so does one that another
  // program holds open.
  const std::wstring target = platform::Wide(target_);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    Discard();
    CannotWrite(EACCES);
  }
  if (!::MoveFileExW(platform::Wide(temporary_).c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    int error = ErrnoOf(::GetLastError());
    if (error == EACCES) {
      // Refused as it is for a file that another program holds: tell which.
      const HANDLE probe = ::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
      if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
      } else if (::GetLastError() == ERROR_SHARING_VIOLATION) {
        error = platform::kInUse;
      }
    }
    Discard();
    CannotWrite(error);
  }
  temporary_.clear();
  have_pending = false;
  // The temporary file was hidden, and the move keeps that: a replaced file
  // gets its own attributes back, a new one those of any new file.
  const DWORD moved = ::GetFileAttributesW(target.c_str());
  if (moved != INVALID_FILE_ATTRIBUTES) {
    ::SetFileAttributesW(target.c_str(), attributes != INVALID_FILE_ATTRIBUTES
                                             ? attributes & ~FILE_ATTRIBUTE_DIRECTORY
                                             : (moved & ~FILE_ATTRIBUTE_HIDDEN) | FILE_ATTRIBUTE_ARCHIVE);
  }
}

void OutputFile::DiscardFile() {
  if (stream_ != nullptr && !is_stdout_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) {
    ::DeleteFileW(platform::Wide(temporary_).c_str());
    temporary_.clear();
    have_pending = false;
  }
  if (watching_) {
    ::SetConsoleCtrlHandler(RemovePending, FALSE);
    watching_ = false;
  }
}

}  // namespace lintora
