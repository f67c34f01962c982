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

// What each program tells a person who opens it from Explorer with no file:
// a program that reads its standard input would wait there for ever.
constexpr struct {
  const char* program;
  const char* text;
} kExplorerHelp[] = {
    {"lintora",
     "lintora turns BASIC programs written as text into .vz program files.\n\n"
     "Drop one or more .bas files on lintora.exe, or right-click one and choose\n"
     "\"Convert with lintora\": each becomes a .vz file beside it, named after\n"
     "it, converted with the options of its own first comment line such as\n"
     "  # lintora -t 2 -l\n"
     "(-t 2 a Colour Genie program, -l labels mode, -n NAME its name).\n\n"
     "In a Command Prompt:  lintora -o game.vz game.bas\n"
     "(lintora --help tells every option; README.txt tells more).\n"},
    {"lintora-list",
     "lintora-list prints a .vz program as BASIC text.\n\n"
     "Drop a .vz file on lintora-list.exe, or right-click one and choose\n"
     "\"List with lintora\", to read its listing here.\n\n"
     "In a Command Prompt:  lintora-list -o game.bas game.vz\n"
     "(lintora-list --help tells every option).\n"},
    {"lintora-tape",
     "lintora-tape makes a cassette image (.cas) or audio (.wav) of a .vz program.\n\n"
     "Drop .vz files on lintora-tape.exe, or right-click one and choose\n"
     "\"Make a tape\": each gets a .cas file beside it.\n\n"
     "In a Command Prompt:  lintora-tape -f wav game.vz\n"
     "(lintora-tape --help tells every option).\n"},
    {"lintora-check",
     "lintora-check tells every line of a BASIC program that will not run as\n"
     "it would typed in on the machine.\n\n"
     "Drop .bas files on lintora-check.exe to read its findings here.\n\n"
     "In a Command Prompt:  lintora-check game.bas   (--fix mends what it can;\n"
     "lintora-check --help tells every option).\n"},
    {"lintora-renumber",
     "lintora-renumber numbers a program's lines anew, with every line they name.\n\n"
     "It runs in a Command Prompt:  lintora-renumber -o new.bas game.bas\n"
     "(lintora-renumber --help tells every option).\n"},
    {"lintora-run",
     "lintora-run runs a BASIC program on the machine's own ROM in MAME, and\n"
     "names the source line where the machine stopped. It needs MAME and the\n"
     "machine's ROM set (README.txt tells where they go).\n\n"
     "In a Command Prompt:  lintora-run game.bas\n"
     "(lintora-run --help tells every option).\n"},
    {"lintora-lsp",
     "lintora-lsp gives lintora's checker and line numbers to a code editor:\n"
     "the editor starts it (README.txt tells how to set one up). There is\n"
     "nothing to do in this window.\n"},
};

// Tells a person who opened `program` from Explorer with no file what to do.
void ShowExplorerHelp(const char* program) {
  for (const auto& help : kExplorerHelp) {
    if (std::strcmp(help.program, program) == 0) {
      std::fputs(help.text, stderr);
      return;
    }
  }
  std::fprintf(stderr, "%s runs in a Command Prompt: %s --help tells what it does.\n", program, program);
}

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
  if (key.owns_console && argc <= 1) {
    ShowExplorerHelp(program != nullptr ? program : "lintora");
    return 0;
  }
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
