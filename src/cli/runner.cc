#include "cli/runner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "base/fatal.h"
#include "base/platform.h"

namespace lintora {
namespace {

// A closed standard descriptor would be taken by the next file opened, and
// output meant for the terminal would land in it.
void HoldClosedDescriptors() {
#if !defined(_WIN32)
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
#endif
}

// Writes out what is on its way to a console when the program ends, however it ends.
struct StandardStreamsFinished {
  StandardStreamsFinished() = default;
  StandardStreamsFinished(const StandardStreamsFinished&) = delete;
  StandardStreamsFinished& operator=(const StandardStreamsFinished&) = delete;
  ~StandardStreamsFinished() { platform::FinishStandardStreams(); }
};

}  // namespace

void CheckOutput(const char* program, std::FILE* out) {
  if (std::ferror(out) == 0) return;
  const int error = errno;
  Fatal("%s: standard output: %s\n", program, std::strerror(error != 0 ? error : EIO));
}

int RunMain(const char* program, ProgramBody body, int argc, char** argv) {
  HoldClosedDescriptors();
  platform::UseBinaryStandardStreams();
  const StandardStreamsFinished finished;
#if !defined(_WIN32)
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);  // a file size limit gives a write error, not a silent death
#endif
  try {
    // The arguments in UTF-8, whatever the system gives.
    const std::vector<std::string> words = platform::Arguments(argc, argv);
    std::vector<const char*> args;
    for (const std::string& w : words) args.push_back(w.c_str());
    args.push_back(nullptr);
    const int status = body(static_cast<int>(words.size()), args.data(), stdout, stderr);
    if (program != nullptr) {
      errno = 0;
      if (std::fflush(stdout) != 0) CheckOutput(program, stdout);
      CheckOutput(program, stdout);
    }
    return status;
  } catch (const FatalError& error) {
    std::fflush(stdout);
    std::fputs(error.what(), stderr);
    return error.status();
  }
}

}  // namespace lintora
