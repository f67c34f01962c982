#include "files/whole_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/escape.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "base/platform.h"

namespace lintora {

int ReadEachBlock(int fd, const std::function<bool(const unsigned char* block, std::size_t size)>& take) {
  std::vector<unsigned char> block(kIoBlockSize);  // on the heap: the page's stack is small
  for (;;) {
    const long long n = platform::Read(fd, block.data(), block.size());
    if (n == 0) return 0;
    if (n < 0) return errno != 0 ? errno : EIO;
    if (!take(block.data(), static_cast<std::size_t>(n))) return 0;
  }
}

std::vector<unsigned char> ReadWholeFile(const std::string& path, const char* program) {
  int fd = platform::kStandardInput;
  if (!path.empty() && path != "-") {
    fd = platform::OpenForReading(path);
    if (fd < 0) Fatal("%s: %s: %s\n", program, Printable(path).c_str(), platform::ErrorText(errno).c_str());
  }
  std::vector<unsigned char> bytes;
  const int error = ReadEachBlock(fd, [&](const unsigned char* block, std::size_t size) {
    bytes.insert(bytes.end(), block, block + size);
    return bytes.size() <= kMaxVzFileSize;
  });
  const std::string shown = fd == platform::kStandardInput ? "standard input" : Printable(path);
  if (fd != platform::kStandardInput && (error != 0 || bytes.size() > kMaxVzFileSize)) platform::Close(fd);
  if (error != 0) Fatal("%s: %s: %s\n", program, shown.c_str(), std::strerror(error));
  if (bytes.size() > kMaxVzFileSize) Fatal("%s: %s: larger than 16 MiB: no .vz file\n", program, shown.c_str());
  if (fd != platform::kStandardInput) platform::Close(fd);
  return bytes;
}

}  // namespace lintora
