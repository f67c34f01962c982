/*
 * Starts a program with posix_spawn, its output going to a log file, and waits for it while
 * SIGINT, SIGTERM and SIGHUP are handed on to the child. The signal handler and RunProgram share
 * two variables, the child's process id and the last signal, so there can be one run at a time.
 * After RunProgram returns, the caller asks InterruptingSignal, removes its temporary files and
 * then calls DieOf, which runs no destructors.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/fatal.h"
#include "run/process.h"

extern char** environ;

namespace lintora {
namespace {

volatile sig_atomic_t child_pid = 0;
volatile sig_atomic_t interrupting_signal = 0;

// Runs as a signal handler, so it only stores a number and calls kill. Without the test, a
// child_pid of 0 would send the signal to this whole process group.
void PassOn(int signal) {
  interrupting_signal = signal;
  if (child_pid > 0) kill(static_cast<pid_t>(child_pid), signal);
}

// The handlers while a child runs, and the ones before them put back after.
struct PassedOnSignals {
  struct sigaction before[3];
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  PassedOnSignals() {
    struct sigaction action {};
    action.sa_handler = PassOn;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
      sigaction(kSignals[i], nullptr, &before[i]);
      if (before[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);  // an ignored one stays ignored
    }
  }
  ~PassedOnSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &before[i], nullptr);
  }
  PassedOnSignals(const PassedOnSignals&) = delete;
  PassedOnSignals& operator=(const PassedOnSignals&) = delete;
};

}  // namespace

std::string PathVariable() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "";
}

bool IsProgram(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const std::string& name) {
  const std::string path = PathVariable();
  std::size_t start = 0;
  // The <= lets an empty last entry count as the current folder: "/bin:" tries /bin/name, then
  // ./name.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string folder = path.substr(start, end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (IsProgram(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& log_path,
               std::string& error) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the open of descriptor 1: both streams then share one file offset and do not
  // overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // In place before the spawn, so a signal during it is recorded instead of ending this process;
  // the destructor restores the old handlers on every return.
  const PassedOnSignals passed_on;
  interrupting_signal = 0;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error = std::strerror(spawned);
    return -1;
  }
  child_pid = pid;
  if (interrupting_signal != 0) kill(pid, interrupting_signal);  // one that came while it started
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A passed-on signal interrupts waitpid; the wait then goes on until the child has ended.
    if (errno != EINTR) {
      error = std::strerror(errno);
      child_pid = 0;
      return -1;
    }
  }
  child_pid = 0;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // As shells count it: a child ended by SIGTERM (15) gives 143.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int InterruptingSignal() { return interrupting_signal; }

void DieOf(int signal) {
  ::signal(signal, SIG_DFL);
  raise(signal);
  std::_Exit(128 + signal);
}

TemporaryFolder::TemporaryFolder(const char* program) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/lintora-run-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw FatalError(std::string(program) + ": cannot make a temporary folder: " + std::strerror(errno) + "\n", 2);
  }
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() { Remove(); }

void TemporaryFolder::Remove() {
  // An empty path means already removed, so the destructor does nothing after an explicit Remove.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

std::string TemporaryFolder::Path(const std::string& name) const { return path_ + "/" + name; }

}  // namespace lintora
