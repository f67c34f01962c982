// Output file: writes the result so that a failed, interrupted or killed run
// never leaves a named file truncated or half-written, nor a temporary file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "base/platform.h"

namespace lintora {

/// One output in the making. A named regular file (or one that does not exist
/// yet) is written to an unnamed temporary file in its folder (a hidden named
/// one where the system has none), which Commit names and renames over it,
/// and is never written in place; devices, FIFOs, standard output ("-") and
/// a descriptor of the process named as a path (/dev/stdout, /dev/fd/N) are
/// written directly, the last through the descriptor itself. Destroying
/// an output that was not committed removes its temporary file. While the
/// output is open, SIGINT, SIGTERM and SIGHUP remove a named temporary file
/// before the program dies (a signal ignored at the start stays ignored), and
/// a file size limit gives a write error instead of SIGXFSZ.
class OutputFile {
 public:
  /// Messages are lintora's own ("Couldn't open output file.") without a
  /// `program`, else "program: path: cannot open: reason".
  explicit OutputFile(const char* program = nullptr) : program_(program) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  /// Opens `path` for binary writing; ends the run when it cannot be opened
  /// (an empty path, a missing folder, a folder, a loop of symbolic links).
  void Open(const std::string& path);

  /// Opens an output that Commit puts in `into` instead of a file (for the page).
  void OpenInMemory(std::string* into);

  /// Makes Open use a named temporary file even where an unnamed one can be
  /// had, as it must on other systems (so that way can be tried here too).
  void UseNamedTemporary() { named_only_ = true; }

  /// The stream to write to, valid between Open and Commit.
  std::FILE* stream() const { return stream_; }

  /// Writes the bytes; ends the run when the write fails.
  void Write(const void* data, std::size_t size);

  /// Flushes and closes the stream and puts the file in place; ends the run
  /// when any of it fails.
  void Commit();

 private:
  [[noreturn]] void CannotOpen(int error) const;
  [[noreturn]] void CannotWrite(int error) const;
  void Discard();
  // The system's halves: putting the complete temporary file in place of
  // the target (ending the run when it cannot be), and Discard for a file.
  void PutInPlace();
  void DiscardFile();
  // Takes "-" as standard output (true) and refuses an empty path; else notes the target.
  bool OpenStandardOutputOrRefuse(const std::string& path);
  // A new temporary file in the folder of `target`, with `mode` where files have one.
  bool OpenTemporary(const std::string& target, unsigned mode);
  bool NameTemporary();

  const char* program_;
  std::FILE* stream_ = nullptr;
  bool is_stdout_ = false;
  bool unnamed_ = false;    // the temporary file has no name yet
  std::string dir_;         // where the temporary file lies
  std::string target_;      // the file the output becomes
  std::string temporary_;   // the temporary file's name, once it has one
  bool watching_ = false;   // the signal handlers are installed
  bool named_only_ = false;
  std::unique_ptr<platform::MemoryStream> memory_;  // an output kept in memory
  std::string* memory_target_ = nullptr;
};

}  // namespace lintora
