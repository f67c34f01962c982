#include "files/whole_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "base/fatal.h"

namespace lintora {

std::vector<unsigned char> ReadWholeFile(const std::string& path, const char* program) {
  int fd = STDIN_FILENO;
  if (!path.empty() && path != "-") {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fatal("%s: %s: %s\n", program, path.c_str(), std::strerror(errno));
  }
  std::vector<unsigned char> bytes;
  unsigned char block[65536];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (fd != STDIN_FILENO) ::close(fd);
      Fatal("%s: %s: %s\n", program, fd == STDIN_FILENO ? "standard input" : path.c_str(), std::strerror(error));
    }
    bytes.insert(bytes.end(), block, block + n);
    if (bytes.size() > kMaxVzFileSize) {
      if (fd != STDIN_FILENO) ::close(fd);
      Fatal("%s: %s: larger than 16 MiB: no .vz file\n", program, fd == STDIN_FILENO ? "standard input" : path.c_str());
    }
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return bytes;
}

}  // namespace lintora
