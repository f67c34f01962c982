#include "files/whole_file.h"

#include <cerrno>
#include <cstring>

#include "base/escape.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "base/platform.h"

namespace lintora {

std::vector<unsigned char> ReadWholeFile(const std::string& path, const char* program, const MemoryFiles* files) {
  if (files != nullptr) {
    const auto held = files->find(path);
    if (held == files->end()) Fatal("%s: %s: %s\n", program, Printable(path).c_str(), std::strerror(ENOENT));
    if (held->second.size() > kMaxVzFileSize) {
      Fatal("%s: %s: larger than 16 MiB: no .vz file\n", program, Printable(path).c_str());
    }
    return {held->second.begin(), held->second.end()};
  }
  int fd = platform::kStandardInput;
  if (!path.empty() && path != "-") {
    fd = platform::OpenForReading(path);
    if (fd < 0) Fatal("%s: %s: %s\n", program, Printable(path).c_str(), std::strerror(errno));
  }
  std::vector<unsigned char> bytes;
  unsigned char block[kIoBlockSize];
  for (;;) {
    const long long n = platform::Read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      const int error = errno;
      if (fd != platform::kStandardInput) platform::Close(fd);
      Fatal("%s: %s: %s\n", program, fd == platform::kStandardInput ? "standard input" : Printable(path).c_str(), std::strerror(error));
    }
    bytes.insert(bytes.end(), block, block + n);
    if (bytes.size() > kMaxVzFileSize) {
      if (fd != platform::kStandardInput) platform::Close(fd);
      Fatal("%s: %s: larger than 16 MiB: no .vz file\n", program, fd == platform::kStandardInput ? "standard input" : Printable(path).c_str());
    }
  }
  if (fd != platform::kStandardInput) platform::Close(fd);
  return bytes;
}

}  // namespace lintora
