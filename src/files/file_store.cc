#include "files/file_store.h"

#include <cerrno>
#include <cstring>

#include "base/escape.h"
#include "base/fatal.h"
#include "base/platform.h"

namespace lintora {

OpenedInput DiskFiles::OpenInput(const std::string& path) const {
  OpenedInput input;
  if (path.empty()) {
    input.fd = platform::kStandardInput;
    return input;
  }
  input.fd = platform::OpenForReading(path);
  if (input.fd < 0) input.error = errno != 0 ? errno : EIO;
  return input;
}

bool DiskFiles::IsFolder(const std::string& path) const { return platform::IsFolder(path); }

void DiskFiles::CloseInput(OpenedInput& input) const {
  if (input.fd >= 0 && input.fd != platform::kStandardInput) platform::Close(input.fd);
  input.fd = -1;
}

std::vector<unsigned char> DiskFiles::ReadWhole(const std::string& path, const char* program) const {
  return ReadWholeFile(path, program);
}

bool DiskFiles::WouldReplace(const std::string& output, const std::string& input, const OpenedInput& opened) const {
  if (output == "-") return false;
  if (opened.fd >= 0) return platform::SameFileAsDescriptor(output, opened.fd);
  return output == input || (input.empty() ? platform::SameFileAsDescriptor(output, platform::kStandardInput)
                                           : platform::SameFile(output, input));
}

bool HeldFiles::IsFolder(const std::string& path) const {
  if (path.empty() || files.count(path) != 0) return false;
  const std::string prefix = path.back() == '/' ? path : path + "/";
  const auto next = files.lower_bound(prefix);
  return next != files.end() && next->first.compare(0, prefix.size(), prefix) == 0;
}

OpenedInput HeldFiles::OpenInput(const std::string& path) const {
  OpenedInput input;
  const auto held = files.find(path);
  if (held == files.end()) {
    input.error = ENOENT;
  } else {
    input.bytes = &held->second;
  }
  return input;
}

std::vector<unsigned char> HeldFiles::ReadWhole(const std::string& path, const char* program) const {
  const auto held = files.find(path);
  if (held == files.end()) Fatal("%s: %s: %s\n", program, Printable(path).c_str(), std::strerror(ENOENT));
  if (held->second.size() > kMaxVzFileSize) Fatal("%s: %s: larger than 16 MiB: no .vz file\n", program, Printable(path).c_str());
  return {held->second.begin(), held->second.end()};
}

}  // namespace lintora
