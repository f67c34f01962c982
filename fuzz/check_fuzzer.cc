// Fuzz target: lintora-check with --fix on arbitrary source text. The first
// byte chooses the machine and the modes (labels, as typed); the rest is the input. Whenever the
// input converts, the fixed text must convert too, and one --fix is enough:
// a second one changes nothing and finds nothing more to fix.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/platform.h"
#include "check/check_command.h"
#include "convert/conversion.h"

namespace {

// An input file of these bytes, as a path.
struct MemoryFile {
  explicit MemoryFile(const std::string& bytes) : fd(::memfd_create("fuzz-input", 0)) {
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~MemoryFile() { ::close(fd); }
  int fd;
  std::string path;
};

// The exit status of lintora-check on the file, and what it wrote to `out` and `err`.
int Check(const std::vector<std::string>& options, const std::string& path, std::string& out, std::string& err) {
  std::vector<std::string> words = {"lintora-check"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back(path);
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  lintora::platform::MemoryStream o, e;
  int status;
  try {
    status = lintora::RunLintoraCheck(static_cast<int>(words.size()), argv.data(), o.stream(), e.stream());
  } catch (const lintora::FatalError& error) {
    if (error.what()[0] == '\0') std::abort();  // every error has its message
    status = error.status();
  }
  out = o.Bytes();
  err = e.Bytes();
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::string> options = {"-t", (data[0] & 1) ? "2" : "1", "--fix"};
  if (data[0] & 2) options.push_back("-l");
  if (data[0] & 4) options.push_back("--as-typed");
  const MemoryFile input(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  std::string fixed, findings;
  const int status = Check(options, input.path, fixed, findings);
  if (status != 0 && status != 1 && status != 2) std::abort();
  if (status == 2) return 0;
  const MemoryFile again(fixed);
  std::string twice, second_findings;
  if (Check(options, again.path, twice, second_findings) == 2) std::abort();  // the fixed text converts as the input did
  if (twice != fixed) std::abort();                                          // one --fix reaches what a second gives
  if (second_findings.find(": 0 fixed; ") == std::string::npos) std::abort();
  return 0;
}
