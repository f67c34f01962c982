/*
 * Runs a program through CreateProcessW, with NUL as its input and a log file for both outputs,
 * and waits without limit for it to end. The arguments become one command line, each passing
 * through CommandLineWord, because Windows hands a program a single string. Paths are kept as
 * narrow strings and widened for the system calls. No signal is caught here, so InterruptingSignal
 * gives 0.
 */
#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "base/fatal.h"
#include "base/platform.h"
#include "run/process.h"

namespace lintora {

std::wstring CommandLineWord(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      // Backslashes are special only before a quote: there they are doubled and one more escapes
      // the quote, so two backslashes and a quote become five and a quote. Before other characters
      // they stay as counted.
      out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
      backslashes = 0;
      out += c;
    }
  }
  // The closing quote follows, so backslashes at the end are doubled, or the last one would escape
  // it.
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

std::string PathVariable() {
  const wchar_t* path = ::_wgetenv(L"PATH");
  return path != nullptr ? platform::Narrow(path) : "";
}

bool IsProgram(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(platform::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string FindOnPath(const std::string& name) {
  const std::string path = PathVariable();
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
    // Empty entries are skipped here, not taken as the current folder.
    if (!folder.empty()) {
      const std::string candidate = folder + (folder.back() == '\\' || folder.back() == '/' ? "" : "\\") + name;
      if (IsProgram(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& log_path,
               std::string& error) {
  // TRUE makes both handles inheritable; the child gets them only with this and the TRUE given to
  // CreateProcessW.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE log = ::CreateFileW(platform::Wide(log_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
  std::wstring command = CommandLineWord(platform::Wide(program));
  for (const std::string& a : arguments) command += L" " + CommandLineWord(platform::Wide(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = log;
  si.hStdError = log;
  PROCESS_INFORMATION pi{};
  const BOOL started = ::CreateProcessW(platform::Wide(program).c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &si, &pi);
  // Read before the CloseHandle calls, which could replace the error.
  const DWORD start_error = ::GetLastError();
  if (log != INVALID_HANDLE_VALUE) ::CloseHandle(log);
  if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
  if (!started) {
    error = "Windows error " + std::to_string(start_error);
    return -1;
  }
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(pi.hProcess, &status);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return static_cast<int>(status);
}

int InterruptingSignal() { return 0; }  // Ctrl+C reaches MAME on the console as it reaches this program

void DieOf(int signal) { std::_Exit(128 + signal); }

TemporaryFolder::TemporaryFolder(const char* program) {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
  const std::string folder = n > 0 ? platform::Narrow(base) : ".\\";
  // CreateDirectoryW fails on a name already there, so success means a new folder; each further
  // attempt raises the number in the name by one.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = folder + "lintora-run-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                  std::to_string(::GetTickCount() + attempt);
    if (::CreateDirectoryW(platform::Wide(candidate).c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw FatalError(std::string(program) + ": cannot make a temporary folder in " + folder + "\n", 2);
}

TemporaryFolder::~TemporaryFolder() { Remove(); }

void TemporaryFolder::Remove() {
  // An empty path means already removed, which makes a second call harmless.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(platform::Wide(path_), ignored);
  path_.clear();
}

std::string TemporaryFolder::Path(const std::string& name) const { return path_ + "\\" + name; }

}  // namespace lintora
