// Output file: writes the result so that a failed run never leaves a named
// file truncated or half-written.
#pragma once

#include <cstdio>
#include <string>

namespace lintora {

/// One output in the making. A named regular file (or one that does not exist
/// yet) is written to a temporary file beside it and renamed over it by Commit;
/// devices, FIFOs and standard output ("-") are written directly. Destroying an
/// output that was not committed removes its temporary file.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  /// Opens `path` for binary writing; ends the run when it cannot be opened.
  void Open(const std::string& path);

  /// The stream to write to, valid between Open and Commit.
  std::FILE* stream() const { return stream_; }

  /// Flushes and closes the stream and puts the file in place; ends the run
  /// when any of it fails.
  void Commit();

 private:
  void Discard();

  std::FILE* stream_ = nullptr;
  bool is_stdout_ = false;
  std::string target_;     // the file the output becomes
  std::string temporary_;  // empty when writing directly
};

}  // namespace lintora
