// Platform: the few calls that differ between POSIX systems and Windows,
// for reading files, telling a terminal, and the programs' arguments. Files
// are descriptors read in binary; paths and arguments are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lintora::platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

/// An error number of this layer's own, beside the C library's: the file is
/// held open by another program that shares it with no one (Windows).
inline constexpr int kInUse = 0x10000;

/// Another of this layer's error numbers: the name is a device (a serial
/// port, a printer, the console), not a file (Windows).
inline constexpr int kDevice = 0x10001;

/// The text of an error number, as strerror gives it, for kInUse "another
/// program is using it", for kDevice "a device, not a file".
std::string ErrorText(int error);

/// True when the program has a console window of its own, which closes as
/// it ends, and reads and tells there: started from Explorer (a double click,
/// a file dropped on it) on Windows, not by an editor on pipes. Never elsewhere.
bool OwnsItsConsole();

/// Asks for a key on the console and waits for it, so that a console of the
/// program's own stays until its messages are read (Windows).
void WaitForKey();

/// The files a command-line word names: on Windows, where the shell leaves
/// wildcards to the program, a word with * or ? in its file name gives the
/// files that match, in the order of their names (the word itself when none
/// does); elsewhere, and for any other word, the word.
std::vector<std::string> FilesNamedBy(const std::string& word);

/// True when `path` names a folder.
bool IsFolder(const std::string& path);

/// Opens a file for reading in binary; -1 with errno set when it cannot (on
/// Windows kDevice for a device other than the null device).
int OpenForReading(const std::string& path);

/// Reads up to `size` bytes (a signal's interruption retried); 0 at the end,
/// -1 with errno set on an error.
long long Read(int fd, void* into, std::size_t size);

/// Reads up to `size` bytes at `offset`, leaving the position alone.
long long ReadAt(int fd, void* into, std::size_t size, std::uint64_t offset);

/// Writes all `size` bytes; false on an error.
bool WriteAll(int fd, const void* data, std::size_t size);

/// The descriptor's position, -1 when it cannot seek (a pipe, a terminal).
long long Position(int fd);

/// Goes back to `offset`; false when the descriptor cannot seek (a pipe).
bool Rewind(int fd, std::uint64_t offset);

/// True when both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b);

/// True when `path` names the file that descriptor `fd` has open.
bool SameFileAsDescriptor(const std::string& path, int fd);

/// Closes a descriptor.
void Close(int fd);

/// True when the descriptor is a terminal (a console on Windows).
bool IsTerminal(int fd);

/// True when a locale name such as "en_US.UTF-8" names UTF-8.
bool LocaleNamesUtf8(const char* locale);

/// True when the descriptor is a terminal that takes escape sequences (reverse
/// video): on Windows a console whose virtual-terminal processing is on or
/// could be turned on, elsewhere any terminal.
bool TerminalTakesEscapes(int fd);

/// True when the descriptor is a terminal that shows UTF-8: on Windows a
/// console whose output code page is UTF-8, elsewhere a terminal whose locale
/// (LC_ALL, else LC_CTYPE, else LANG) names UTF-8.
bool TerminalShowsUtf8(int fd);

/// A descriptor of a new temporary file, removed when closed; -1 on an error.
int TemporaryFile();

/// A stream whose bytes the program keeps: in memory where the system can,
/// else in a temporary file that is removed when the stream is.
class MemoryStream {
 public:
  MemoryStream();
  ~MemoryStream();
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  /// The stream; nullptr when none could be made.
  std::FILE* stream() const { return stream_; }
  /// Everything written to it so far.
  std::string Bytes();

 private:
  std::FILE* stream_ = nullptr;
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

/// A closed standard descriptor would be taken by the next file opened, and
/// output meant for the terminal would land in it: each closed one is held
/// by /dev/null, opened the wrong way round (nothing on Windows).
void HoldClosedStandardDescriptors();

/// A broken pipe and a file size limit give write errors, not a silent death
/// (SIGPIPE and SIGXFSZ ignored; nothing on Windows).
void IgnoreWriteSignals();

/// Standard input, output and error carry bytes unchanged (no CR added on
/// Windows). On Windows, text for a console then goes to it through the
/// console's wide-character call, so that UTF-8 shows as itself whatever the
/// console's code page; files and pipes keep their bytes.
void UseBinaryStandardStreams();

/// Writes out what is still on its way to a console; the standard output
/// and error are then closed. Called once, at the end of the program.
void FinishStandardStreams();

/// The program's arguments in UTF-8 (on Windows from the wide command line).
std::vector<std::string> Arguments(int argc, char** argv);

#if defined(_WIN32)
/// A UTF-8 text in UTF-16, for the wide calls of Windows.
std::wstring Wide(const std::string& utf8);

/// A UTF-16 text of the wide calls in UTF-8.
std::string Narrow(const wchar_t* wide);
#endif

}  // namespace lintora::platform
