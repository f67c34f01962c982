#include "cli/runner.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/platform.h"

namespace lintora {
namespace {

// Writes out what is on its way to a console when the program ends, however it ends.
struct StandardStreamsFinished {
  StandardStreamsFinished() = default;
  StandardStreamsFinished(const StandardStreamsFinished&) = delete;
  StandardStreamsFinished& operator=(const StandardStreamsFinished&) = delete;
  ~StandardStreamsFinished() { platform::FinishStandardStreams(); }
};

// Keeps a console window of the program's own (started from Explorer) open
// until a key is pressed, its messages written out first.
struct KeyBeforeClosing {
  const bool owns_console = platform::OwnsItsConsole();
  KeyBeforeClosing() = default;
  KeyBeforeClosing(const KeyBeforeClosing&) = delete;
  KeyBeforeClosing& operator=(const KeyBeforeClosing&) = delete;
  ~KeyBeforeClosing() {
    if (!owns_console) return;
    std::fflush(stdout);
    platform::WaitForKey();
  }
};

}  // namespace

void CheckOutput(const char* program, std::FILE* out) {
  if (std::ferror(out) == 0) return;
  const int error = errno;
  Fatal("%s: standard output: %s\n", program, std::strerror(error != 0 ? error : EIO));
}

int RunMain(const char* program, ProgramBody body, int argc, char** argv) {
  platform::HoldClosedStandardDescriptors();
  platform::UseBinaryStandardStreams();
  const StandardStreamsFinished finished;
  const KeyBeforeClosing key;  // ends before the streams are finished
  platform::IgnoreWriteSignals();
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
