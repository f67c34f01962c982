// The source lintora-check reads (bytes held in memory, or a descriptor it
// can read twice), the fixed source it writes, and where its findings stand
// in the source.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/platform.h"
#include "check/finding.h"
#include "files/file_store.h"
#include "source/reader.h"

namespace lintora {

inline constexpr const char* kCheckProgram = "lintora-check";

/// Ends the run with lintora-check's `message` (status 2: a bad input or
/// command line, or a failure to read or write).
[[noreturn]] void CheckFailure(const std::string& message);

/// The source being checked: a descriptor that can be read again, or bytes.
struct CheckedSource {
  int fd = -1;
  const std::string* bytes = nullptr;

  // Up to `want` bytes at `at`; 0 at the end, -1 on an error.
  long long Read(char* into, std::size_t want, std::uint64_t at) const {
    if (bytes == nullptr) return platform::ReadAt(fd, into, want, at);
    if (at >= bytes->size()) return 0;
    const std::size_t n = std::min<std::size_t>(want, bytes->size() - static_cast<std::size_t>(at));
    std::memcpy(into, bytes->data() + at, n);
    return static_cast<long long>(n);
  }
};

/// The input `name` from `files` (shown as `shown` in messages), as bytes
/// held in memory or as a descriptor that can be read twice: standard input,
/// and any input that cannot seek (a pipe, a FIFO), is copied to an unnamed
/// temporary file first.
CheckedSource OpenSource(const FileStore& files, const std::string& name, const std::string& shown);

/// Writes the source with `edits` made to `path` ("-": `out`) through
/// `files`; the input is closed before the output is put in place, since on
/// Windows no file that is open can be replaced.
void WriteFixed(CheckedSource& input, const std::vector<Edit>& edits, const std::string& path, std::FILE* out,
                const std::string& shown, FileStore& files);

/// The findings of what the reader drops: each NUL byte that ends a line's
/// text (at the offsets `cuts`), and a Ctrl-Z that ends the input before its end.
std::vector<Finding> DroppedBytes(const CheckedSource& input, const LineReader& reader,
                                  const std::vector<std::uint64_t>& cuts, const std::string& shown);

/// The end of the word at `from` of `text`: letters, digits and $; else its
/// one character (none at a line end).
std::size_t WordEnd(const std::string& text, std::size_t from);

/// Each finding's word in `text`: the word at its column (columns count after
/// a byte order mark); for an undefined line, the number its keyword names.
void PlaceFindings(const std::string& text, std::vector<Finding>& findings);

}  // namespace lintora
