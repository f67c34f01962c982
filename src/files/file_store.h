// Where a program's files live: the file system, or files held in memory by
// path (the page's). Each program is given one and asks it for its files; it
// never asks which it is.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "files/whole_file.h"

namespace lintora {

/// An input opened for reading: a descriptor of the file system, or bytes
/// held in memory; `error` (an errno) when it could not be opened.
struct OpenedInput {
  int fd = -1;
  const std::string* bytes = nullptr;
  int error = 0;
};

/// Where the files are.
class FileStore {
 public:
  FileStore() = default;
  FileStore(const FileStore&) = delete;  // a program writes to the one it is given, never a copy
  FileStore& operator=(const FileStore&) = delete;
  virtual ~FileStore() = default;

  /// Opens `path` ("" for standard input) for reading.
  virtual OpenedInput OpenInput(const std::string& path) const = 0;

  /// Closes what OpenInput opened (standard input stays open).
  virtual void CloseInput(OpenedInput& input) const = 0;

  /// Reads a whole file ("" or "-" for standard input); ends the run with a
  /// message that begins with `program` when it cannot be read or is larger
  /// than 16 MiB.
  virtual std::vector<unsigned char> ReadWhole(const std::string& path, const char* program) const = 0;

  /// Opens `output` to write `path`, which Commit then puts in place.
  virtual void OpenOutput(OutputFile& output, const std::string& path) = 0;

  /// True when writing `output` would replace the input named `input`
  /// ("" for standard input) and opened as `opened`.
  virtual bool WouldReplace(const std::string& output, const std::string& input, const OpenedInput& opened) const = 0;

  /// True when `path` names a folder, not a file.
  virtual bool IsFolder(const std::string& path) const = 0;
};

/// The file system.
class DiskFiles final : public FileStore {
 public:
  OpenedInput OpenInput(const std::string& path) const override;
  void CloseInput(OpenedInput& input) const override;
  std::vector<unsigned char> ReadWhole(const std::string& path, const char* program) const override;
  void OpenOutput(OutputFile& output, const std::string& path) override { output.Open(path); }
  bool WouldReplace(const std::string& output, const std::string& input, const OpenedInput& opened) const override;
  bool IsFolder(const std::string& path) const override;
};

/// Files held in memory by path: an input is read from `files`, an output
/// written there.
class HeldFiles final : public FileStore {
 public:
  MemoryFiles files;

  OpenedInput OpenInput(const std::string& path) const override;
  void CloseInput(OpenedInput& input) const override { input = {}; }
  std::vector<unsigned char> ReadWhole(const std::string& path, const char* program) const override;
  void OpenOutput(OutputFile& output, const std::string& path) override { output.OpenInMemory(&files[path]); }
  bool WouldReplace(const std::string& output, const std::string& input, const OpenedInput&) const override {
    return output != "-" && output == input;
  }
  /// A held path is a file; the folders are only the names' prefixes.
  bool IsFolder(const std::string& path) const override;
};

}  // namespace lintora
