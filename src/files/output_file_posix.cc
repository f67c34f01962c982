// The output writer's POSIX half: the temporary file (unnamed where the
// system has O_TMPFILE), putting it in place, removing it, and the signals
// that must not leave it behind. output_file_windows.cc is the Windows half.
#include "files/output_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/escape.h"
#include "base/fatal.h"
#include "base/paths.h"

namespace lintora {
namespace {

constexpr int kMaxLinkDepth = 40;
constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};

// The descriptor of this process that `path` names (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N and the like), or -1.
int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                    std::string("/proc/thread-self/fd/"), own}) {
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) continue;
    const std::string number = path.substr(folder.size());
    if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(number);
  }
  return -1;
}

// The path a chain of symbolic links ends at; `path` itself when it is none.
// It stops at a path that names a descriptor of the process, whose link
// leads to what the descriptor has open (a file opened for appending, a
// pipe), not to what a new open would give. False for a loop or a chain too
// long to follow.
bool FollowLinks(std::string& path) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat st;
    if (DescriptorNamed(path) >= 0) return true;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return false;
    if (target.is_relative()) target = std::filesystem::path(path).parent_path() / target;
    path = target.string();
  }
  errno = ELOOP;
  return false;
}

// The named temporary file of the output being written, for the signal handler.
char pending_temporary[4096];
volatile std::sig_atomic_t have_pending = 0;
struct sigaction saved_actions[std::size(kWatched)];
struct sigaction saved_xfsz;

// The signal stays blocked while the handler runs, so the program dies of it
// once the handler returns, as it would have without one.
extern "C" void RemovePendingAndDie(int signal_number) {
  if (have_pending) ::unlink(pending_temporary);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);
}

void WatchSignals() {
  for (std::size_t i = 0; i < std::size(kWatched); ++i) {
    ::sigaction(kWatched[i], nullptr, &saved_actions[i]);
    if (saved_actions[i].sa_handler == SIG_IGN) continue;  // under nohup, in a background job
    struct sigaction action {};
    action.sa_handler = RemovePendingAndDie;
    sigemptyset(&action.sa_mask);
    ::sigaction(kWatched[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &saved_xfsz);  // a file size limit becomes EFBIG
}

void UnwatchSignals() {
  have_pending = 0;
  for (std::size_t i = 0; i < std::size(kWatched); ++i) ::sigaction(kWatched[i], &saved_actions[i], nullptr);
  ::sigaction(SIGXFSZ, &saved_xfsz, nullptr);
}

// Blocks the watched signals while a temporary file gets or loses its name.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kWatched) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

void SetPending(const std::string& name) {
  if (name.size() >= sizeof pending_temporary) return;
  std::memcpy(pending_temporary, name.c_str(), name.size() + 1);
  have_pending = 1;
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A name for a temporary file in `dir` that is unlikely to be taken.
std::string TemporaryName(const std::string& dir, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  char name[64];
  std::snprintf(name, sizeof name, "/.lintora-%ld-%u-%u", static_cast<long>(::getpid()), counter++, attempt);
  return dir + name;
}

}  // namespace

bool OutputFile::OpenTemporary(const std::string& target, unsigned mode) {
  const std::string dir = FolderOf(target);
  int fd = -1;
#if defined(O_TMPFILE)
  // No name until it is complete: even SIGKILL leaves nothing behind. It is
  // named through /proc, so only where /proc is there.
  if (!named_only_ && ::access("/proc/self/fd", X_OK) == 0) fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) {
    unnamed_ = true;
    ::fchmod(fd, mode);
  }
#endif
  if (fd < 0) {
    SignalsHeld held;
    std::string name = dir + "/.lintora-XXXXXX";
    fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    temporary_ = name;
    SetPending(temporary_);
    ::fchmod(fd, mode);
  }
  dir_ = dir;
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    ::close(fd);
    Discard();
    CannotOpen(error);
  }
  return true;
}

bool OutputFile::NameTemporary() {
#if defined(O_TMPFILE)
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", ::fileno(stream_));
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    SignalsHeld held;
    const std::string name = TemporaryName(dir_, attempt);
    if (::linkat(AT_FDCWD, proc_path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = name;
      SetPending(temporary_);
      unnamed_ = false;
      return true;
    }
    if (errno != EEXIST) return false;
  }
#endif
  return false;
}

void OutputFile::Open(const std::string& path) {
  if (OpenStandardOutputOrRefuse(path)) return;
  if (!FollowLinks(target_)) CannotOpen(errno);
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) CannotOpen(errno);
  WatchSignals();
  watching_ = true;
  const int descriptor = DescriptorNamed(target_);
  if (descriptor >= 0) {
    // Written through the descriptor itself, so that appends append and
    // pipes work.
    const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    stream_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      Discard();
      CannotOpen(error);
    }
    return;
  }
  if (!exists || S_ISREG(st.st_mode)) {
    // A regular file is only ever replaced whole, never written in place.
    if (OpenTemporary(target_, exists ? (st.st_mode & 07777) : NewFileMode())) return;
    const int error = errno;
    Discard();
    CannotOpen(error);
  }
  // A device or a FIFO.
  stream_ = std::fopen(target_.c_str(), "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    Discard();
    CannotOpen(error);
  }
}

void OutputFile::PutInPlace() {
  SignalsHeld held;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Discard();
    CannotWrite(error);
  }
  temporary_.clear();
  have_pending = 0;
}

void OutputFile::DiscardFile() {
  if (stream_ != nullptr && !is_stdout_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) {
    SignalsHeld held;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    have_pending = 0;
  }
  if (watching_) {
    UnwatchSignals();
    watching_ = false;
  }
}

}  // namespace lintora
