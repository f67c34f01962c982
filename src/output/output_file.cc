#include "output/output_file.h"

#include <csignal>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontend/fatal.h"

namespace lintora {
namespace {

constexpr int kMaxLinkDepth = 40;

[[noreturn]] void CannotOpen() { Fatal("Couldn't open output file.\n"); }
[[noreturn]] void CannotWrite() { Fatal("Couldn't write output file.\n"); }

// The path a chain of symbolic links ends at; `path` itself when it is none.
std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    if (target.is_relative()) target = std::filesystem::path(path).parent_path() / target;
    path = target.string();
  }
  return path;
}

// The temporary file of the output being written, for the signal handler.
char pending_temporary[4096];
volatile std::sig_atomic_t have_pending = 0;

extern "C" void RemovePendingAndDie(int signal_number) {
  if (have_pending) ::unlink(pending_temporary);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void WatchSignals(const std::string& temporary) {
  if (temporary.size() >= sizeof pending_temporary) return;
  std::memcpy(pending_temporary, temporary.c_str(), temporary.size() + 1);
  have_pending = 1;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, RemovePendingAndDie);
}

void UnwatchSignals() {
  have_pending = 0;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Open(const std::string& path) {
  if (path == "-") {
    is_stdout_ = true;
    stream_ = stdout;
    return;
  }
  target_ = FollowLinks(path);
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (!exists || S_ISREG(st.st_mode)) {
    std::string dir = std::filesystem::path(target_).parent_path().string();
    std::string temporary = (dir.empty() ? std::string(".") : dir) + "/.lintora-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd >= 0) {
      temporary_ = temporary;
      WatchSignals(temporary_);
      ::fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode());
      stream_ = ::fdopen(fd, "wb");
      if (stream_ == nullptr) {
        ::close(fd);
        CannotOpen();
      }
      return;
    }
  }
  // A device, a FIFO, or a folder where no temporary file can be made.
  stream_ = std::fopen(target_.c_str(), "wb");
  if (stream_ == nullptr) CannotOpen();
}

void OutputFile::Commit() {
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (is_stdout_) {
    if (std::fflush(stream) != 0 || std::ferror(stream)) CannotWrite();
    return;
  }
  bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
  ok = std::fclose(stream) == 0 && ok;
  if (!ok) CannotWrite();
  if (!temporary_.empty()) {
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) CannotWrite();
    temporary_.clear();
    UnwatchSignals();
  }
}

void OutputFile::Discard() {
  if (stream_ != nullptr && !is_stdout_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    UnwatchSignals();
  }
}

}  // namespace lintora
