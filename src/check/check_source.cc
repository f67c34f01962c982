/*
 * Opens the source to be checked, writes it out again with its edits made, and ties findings to
 * places in it. OpenSource settles on a form that can be read at offsets more than once, because
 * PlaceOffsets, DroppedBytes and WriteFixed each start reads of their own. WriteFixed passes the
 * stretches between edits through CopyRange to a FixedOutput, and calls Commit last. PlaceOffsets
 * turns offsets into lines and columns; PlaceFindings goes the other way, from line and column to
 * a byte range. Failed opens and reads leave as the exception CheckFailure throws.
 */
#include "check/check_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/chars.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "cli/runner.h"
#include "files/output_file.h"

namespace lintora {

// Throws rather than exits, so a caller may catch it and go on.
void CheckFailure(const std::string& message) {
  throw FatalError(std::string(kCheckProgram) + ": " + message + "\n", 2);
}

namespace {

constexpr const char* kProgram = kCheckProgram;

[[noreturn]] void Bad(const std::string& message) { CheckFailure(message); }

// Where the fixed source goes: `out` for "-", else a file replaced safely.
class FixedOutput {
 public:
  FixedOutput(const std::string& path, std::FILE* out, FileStore& files)
      : out_(path == "-" ? out : nullptr), file_(kProgram) {
    // A null out_ marks the file case from here on; Write and Commit choose their path by it.
    if (out_ == nullptr) files.OpenOutput(file_, path);
  }
  void Write(const void* data, std::size_t size) {
    if (out_ == nullptr) return file_.Write(data, size);
    if (size > 0 && std::fwrite(data, 1, size, out_) != size) CheckOutput(kProgram, out_);
  }
  void Commit() {
    if (out_ == nullptr) return file_.Commit();
    if (std::fflush(out_) != 0) CheckOutput(kProgram, out_);
    CheckOutput(kProgram, out_);
  }

 private:
  std::FILE* out_;
  OutputFile file_;
};


// Copies input bytes [from, to) (to the end for -1) to the output.
void CopyRange(const CheckedSource& input, std::uint64_t from, std::int64_t to, FixedOutput& output, const std::string& shown) {
  std::vector<char> block(kIoBlockSize);  // on the heap: the page's stack is small
  std::uint64_t at = from;
  while (to < 0 || at < static_cast<std::uint64_t>(to)) {
    std::size_t want = block.size();
    if (to >= 0) want = std::min<std::uint64_t>(want, static_cast<std::uint64_t>(to) - at);
    const long long n = input.Read(block.data(), want, at);
    // The end of the input ends the copy even when `to` lies beyond it.
    if (n == 0) break;
    if (n < 0) Bad(shown + ": " + std::strerror(errno));
    output.Write(block.data(), static_cast<std::size_t>(n));
    // Advances by what was read, not by what was asked for, so a short read loses nothing.
    at += static_cast<std::uint64_t>(n);
  }
}

// Where each of the input offsets `at` (rising) stands: its physical line
// and column, counted as the findings count them (a byte-order mark is not
// a column of the first line).
std::vector<std::pair<LineCount, int>> PlaceOffsets(const CheckedSource& input, const std::vector<std::uint64_t>& at,
                                                    const std::string& shown) {
  std::vector<std::pair<LineCount, int>> places;
  std::vector<char> block(kIoBlockSize);
  LineCount line = 1;
  std::uint64_t line_start = 0, offset = 0;
  std::size_t next = 0;
  while (next < at.size()) {
    const long long n = input.Read(block.data(), block.size(), offset);
    if (n < 0) Bad(shown + ": " + std::strerror(errno));
    for (long long i = 0; i <= n && next < at.size(); ++i) {
      while (next < at.size() && at[next] == offset + static_cast<std::uint64_t>(i)) {
        places.emplace_back(line, static_cast<int>(at[next] - line_start + 1));
        ++next;
      }
      if (i < n && block[i] == '\n') {
        ++line;
        line_start = offset + static_cast<std::uint64_t>(i) + 1;
      }
    }
    if (n == 0) break;
    offset += static_cast<std::uint64_t>(n);
  }
  char mark[3];
  if (input.Read(mark, 3, 0) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0) {
    for (auto& [place_line, column] : places) {
      if (place_line == 1) column -= 3;
    }
  }
  return places;
}

}  // namespace

CheckedSource OpenSource(const FileStore& files, const std::string& name, const std::string& shown) {
  if (name != "-" && files.IsFolder(name)) Bad(shown + ": " + std::strerror(EISDIR));
  OpenedInput opened = files.OpenInput(name == "-" ? "" : name);
  if (opened.error != 0) Bad(shown + ": " + platform::ErrorText(opened.error));
  CheckedSource input;
  if (opened.bytes != nullptr) {
    // The bytes stay the store's, and fd stays -1, so WriteFixed has nothing to close.
    input.bytes = opened.bytes;
    return input;
  }
  const int source = opened.fd;
  if (source != platform::kStandardInput && platform::Position(source) >= 0) {
    input.fd = source;
    return input;
  }
  const int fd = platform::TemporaryFile();
  // A refusal leaves no descriptor open, for a caller that goes on.
  auto refuse = [&](const std::string& why) {
    files.CloseInput(opened);
    if (fd >= 0) platform::Close(fd);
    Bad(shown + ": " + why);
  };
  // The message is built before refuse closes anything, since closing could change errno.
  if (fd < 0) refuse("cannot make a temporary copy: " + std::string(std::strerror(errno)));
  bool copied = true;
  const int error = ReadEachBlock(source, [&](const unsigned char* block, std::size_t size) {
    // Keeps the write's outcome apart from the read error that ReadEachBlock returns, so each gets
    // its own message.
    return copied = platform::WriteAll(fd, block, size);
  });
  if (error != 0) refuse(std::strerror(error));
  if (!copied) refuse("cannot copy it");
  files.CloseInput(opened);
  // The copy has left the position at its end.
  platform::Rewind(fd, 0);
  input.fd = fd;
  return input;
}

void WriteFixed(CheckedSource& input, const std::vector<Edit>& edits, const std::string& path, std::FILE* out,
                const std::string& shown, FileStore& files) {
  FixedOutput output(path, out, files);
  std::uint64_t at = 0;
  // Edits must rise and not overlap, since `at` only moves forward. One at offset 10 that erases 2
  // copies up to byte 10, writes its insert and resumes at 12.
  for (const Edit& e : edits) {
    CopyRange(input, at, static_cast<std::int64_t>(e.offset), output, shown);
    output.Write(e.insert.data(), e.insert.size());
    at = e.offset + e.erase;
  }
  CopyRange(input, at, -1, output, shown);
  if (input.fd >= 0) platform::Close(input.fd);
  input.fd = -1;
  output.Commit();
}

std::vector<Finding> DroppedBytes(const CheckedSource& input, const LineReader& reader, const std::vector<std::uint64_t>& cuts,
                                  const std::string& shown) {
  std::vector<std::uint64_t> at = cuts;
  char after;
  const bool text_ends_early =
      reader.end_of_text() >= 0 && input.Read(&after, 1, static_cast<std::uint64_t>(reader.end_of_text()) + 1) == 1;
  // Added only if a byte follows the Ctrl-Z, so one that is the file's last byte is not told. It
  // goes last to keep the offsets rising, and the loop below knows it by that place.
  if (text_ends_early) at.push_back(static_cast<std::uint64_t>(reader.end_of_text()));
  const std::vector<std::pair<LineCount, int>> places = PlaceOffsets(input, at, shown);
  std::vector<Finding> findings;
  for (std::size_t k = 0; k < places.size(); ++k) {
    const bool end = text_ends_early && k + 1 == places.size();
    findings.push_back({Kind::kBytes, places[k].first, places[k].second,
                        end ? "a Ctrl-Z byte (0x1A) ends the text here: the rest of the file is not read"
                            : "a NUL byte ends the line's text here: lintora drops the rest of the physical line"});
  }
  return findings;
}

std::size_t WordEnd(const std::string& text, std::size_t from) {
  std::size_t to = from;
  while (to < text.size() && (IsLetter(static_cast<unsigned char>(text[to])) || IsDigit(static_cast<unsigned char>(text[to])) ||
                              text[to] == '$')) {
    ++to;
  }
  // Gives a lone sign a width of one: in "A1$=5" the word at 0 ends at 3, and the one at 3 ends at
  // 4.
  if (to == from && to < text.size() && text[to] != '\n' && text[to] != '\r') ++to;
  return to;
}

void PlaceFindings(const std::string& text, std::vector<Finding>& findings) {
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  for (Finding& f : findings) {
    const auto line = static_cast<std::size_t>(std::max<LineCount>(f.input_line, 1));
    // A line past the last gets an empty range at the end of the text.
    std::size_t start = line <= starts.size() ? starts[line - 1] : text.size();
    if (line == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) start += 3;
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // A column beyond the line stops at its end, so the range never starts in the next line.
    std::size_t from = std::min(start + static_cast<std::size_t>(std::max(0, f.column - 1)), end);
    std::size_t to = WordEnd(text, from);
    // Moves from the keyword to its number: in "10 GOTO 100", column 4 first gives bytes 3 to 7,
    // then 8 to 11. Without digits after the blanks, the keyword's own range stays.
    if (f.kind == Kind::kUndefinedLine && from < text.size() && !IsDigit(static_cast<unsigned char>(text[from]))) {
      std::size_t digits = to;
      while (digits < text.size() && text[digits] == ' ') ++digits;
      if (digits < text.size() && IsDigit(static_cast<unsigned char>(text[digits]))) {
        from = digits;
        to = WordEnd(text, digits);
      }
    }
    f.offset = from;
    f.length = to - from;
  }
}


}  // namespace lintora
