// Processes: finds a program, runs it with its output kept in a file, and a
// folder of temporary files that goes when the run ends, however it ends.
#pragma once

#include <string>
#include <vector>

namespace lintora {

/// The path of `name` in a folder of the PATH where it is a program (on
/// Windows `name.exe`); empty when none has it.
std::string FindOnPath(const std::string& name);

/// The folders of the PATH, as the system separates them.
std::string PathVariable();

#if defined(_WIN32)
/// One word of a Windows command line, quoted so that the C runtime of the
/// program started splits it out again as it stands.
std::wstring CommandLineWord(const std::wstring& word);
#endif

/// True when `path` names a file that can be run.
bool IsProgram(const std::string& path);

/// Runs `program` with `arguments`, its standard input empty and its standard
/// output and error written to `log_path`, and waits for it. Returns its exit
/// status; -1 with `error` set when it could not be started. SIGINT, SIGTERM
/// and SIGHUP that reach this process while it waits are passed on to it;
/// InterruptingSignal tells which came.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& log_path,
               std::string& error);

/// The signal that came while RunProgram waited; 0 for none.
int InterruptingSignal();

/// Ends the process as the signal that interrupted it would have.
[[noreturn]] void DieOf(int signal);

/// A new folder for temporary files, removed with everything in it when it
/// goes (and by SIGINT, SIGTERM and SIGHUP while it exists, through RunProgram).
class TemporaryFolder {
 public:
  /// Makes the folder; ends the run with "program: cannot make a temporary
  /// folder: reason" (status 2) when it cannot.
  explicit TemporaryFolder(const char* program);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  /// Removes the folder now.
  void Remove();
  /// The path of `name` in the folder.
  std::string Path(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace lintora
