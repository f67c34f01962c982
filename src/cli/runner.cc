#include "cli/runner.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "base/fatal.h"

namespace lintora {
namespace {

// A closed standard descriptor would be taken by the next file opened, and
// output meant for the terminal would land in it.
void HoldClosedDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

}  // namespace

void CheckOutput(const char* program, std::FILE* out) {
  if (std::ferror(out) == 0) return;
  const int error = errno;
  Fatal("%s: standard output: %s\n", program, std::strerror(error != 0 ? error : EIO));
}

int RunMain(const char* program, ProgramBody body, int argc, char** argv) {
  HoldClosedDescriptors();
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);  // a file size limit gives a write error, not a silent death
  try {
    const int status = body(argc, argv, stdout, stderr);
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
