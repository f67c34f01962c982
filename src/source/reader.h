// Text-mode input: reads physical lines from a file descriptor the way a text
// stream does (CR LF arrives as LF, a byte 0x1A ends the input) and rewinds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/limits.h"

namespace lintora {

inline constexpr std::size_t kReadBlockSize = kIoBlockSize;  ///< bytes fetched from the input per read
inline constexpr unsigned char kEndOfText = 0x1A;      ///< Ctrl-Z: the input ends before it

/// What one physical-line read found.
enum class ReadResult {
  kEnd,      ///< nothing was left to read
  kLine,     ///< a line (or its text up to a NUL byte) was stored
  kTooLong,  ///< the line's text did not fit; the reader stands inside the line
};

/// A buffered text-mode reader over one file descriptor. A UTF-8 byte-order
/// mark at the start of the input is passed over; UTF-16 text, and lines that
/// end in CR alone, end the run.
class LineReader {
 public:
  /// Starts reading from `fd` (not owned) at its current position.
  void Attach(int fd);

  /// Starts reading from the `size` bytes at `data` (not owned, kept unchanged
  /// while read), for a program with no files.
  void AttachBytes(const unsigned char* data, std::size_t size);

  /// The descriptor read from, -1 before Attach.
  int fd() const { return fd_; }

  /// Bytes of the input before the next one to be read, counted from where
  /// Attach or Rewind left it.
  std::uint64_t offset() const { return base_ + pos_; }

  /// One more than the offset of the last NUL byte that ended a line's text;
  /// 0 while none has.
  std::uint64_t last_cut() const { return last_cut_; }

  /// From now on the offset of each NUL byte that ends a line's text is added
  /// to `cuts` (not owned), which a rewind empties: it holds the last pass's.
  void KeepCuts(std::vector<std::uint64_t>* cuts) { cuts_ = cuts; }

  /// From now on every byte read from the descriptor, as it stands, is added
  /// to `kept` (not owned): what is read of the input so far.
  void KeepBytes(std::string* kept) { kept_ = kept; }

  /// The offset of the Ctrl-Z byte that ended the input, -1 while none has.
  std::int64_t end_of_text() const { return end_of_text_; }

  /// Stores the next physical line, its LF included, in dst with a NUL after it;
  /// at most `room` characters. A NUL byte in the line ends its text and the rest
  /// of that line is passed over. Ends the run when the input cannot be read.
  ReadResult ReadLine(char* dst, std::size_t room);

  /// The next byte of the input, untranslated and not taken; -1 at the end.
  int Peek();

  /// Passes over the lines from here on that a BASIC source drops: empty
  /// ones (LF or CR LF alone) and comment lines ('#' first); returns how many.
  /// Runs of them go at the speed of a byte search.
  std::uint64_t SkipDroppedLines();

  /// Passes over the rest of the current physical line, its LF included.
  void SkipLine();

  /// Goes back to the first byte of the input (where the descriptor stood at
  /// Attach); false when it cannot be repositioned.
  bool Rewind();

 private:
  bool Fill();
  int Get();

  int fd_ = -1;
  const unsigned char* bytes_ = nullptr;  // the input in memory, when not a descriptor
  std::size_t bytes_size_ = 0;
  std::size_t bytes_pos_ = 0;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint64_t base_ = 0;  // input offset of block_[0]
  std::uint64_t start_ = 0;  // the descriptor's position at Attach: the input's first byte
  std::uint64_t last_cut_ = 0;
  std::vector<std::uint64_t>* cuts_ = nullptr;
  std::string* kept_ = nullptr;
  std::int64_t end_of_text_ = -1;
  bool ended_ = false;  // a 0x1A byte or the end of the file was reached
  bool at_start_ = true;  // the next block read is the input's first: it may start with a byte-order mark
  std::array<unsigned char, kReadBlockSize> block_{};
};

}  // namespace lintora
