// The platform calls on POSIX systems (Linux, macOS).

#include "base/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lintora::platform {

int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

long long Read(int fd, void* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, into, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

long long ReadAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

long long Position(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

bool Rewind(int fd, std::uint64_t offset) { return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) != -1; }

void Close(int fd) { ::close(fd); }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool SameFileAsDescriptor(const std::string& path, int fd) {
  struct stat sp, sd;
  return ::stat(path.c_str(), &sp) == 0 && ::fstat(fd, &sd) == 0 && sp.st_dev == sd.st_dev &&
         sp.st_ino == sd.st_ino;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::vector<std::string> FilesNamedBy(const std::string& word) { return {word}; }

bool OwnsItsConsole() { return false; }

void WaitForKey() {}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool TerminalTakesEscapes(int fd) { return IsTerminal(fd); }

bool TerminalShowsUtf8(int fd) {
  if (!IsTerminal(fd)) return false;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return LocaleNamesUtf8(value);
  }
  return false;
}

int TemporaryFile() {
  // In the folder TMPDIR names, as POSIX programs make theirs; its name is
  // gone at once, so that nothing is left behind however the program ends.
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/.lintora-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return -1;
  ::unlink(pattern.c_str());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

void UseBinaryStandardStreams() {}

void FinishStandardStreams() {}

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

MemoryStream::MemoryStream() : stream_(open_memstream(&data_, &size_)) {}

MemoryStream::~MemoryStream() {
  if (stream_ != nullptr) std::fclose(stream_);
  std::free(data_);
}

std::string MemoryStream::Bytes() {
  if (stream_ == nullptr) return "";
  std::fflush(stream_);
  return std::string(data_ == nullptr ? "" : data_, size_);
}

void HoldClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace lintora::platform
