#include "source/reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/byte_words.h"
#include "base/chars.h"
#include "base/platform.h"

#include "base/fatal.h"

namespace lintora {
void LineReader::AttachBytes(const unsigned char* data, std::size_t size) {
  Attach(-1);
  bytes_ = data;
  bytes_size_ = size;
  bytes_pos_ = 0;
}

void LineReader::Attach(int fd) {
  fd_ = fd;
  bytes_ = nullptr;
  pos_ = len_ = 0;
  base_ = 0;
  last_cut_ = 0;
  end_of_text_ = -1;
  if (cuts_ != nullptr) cuts_->clear();
  // Standard input may start inside a file, after what a shell read of it.
  const long long position = fd >= 0 ? platform::Position(fd) : -1;
  start_ = position > 0 ? static_cast<std::uint64_t>(position) : 0;
  ended_ = false;
  at_start_ = true;
}

namespace {

// True when the first line of the block reads as UTF-16 text without a
// byte-order mark, little endian (`zero_at` 1) or big endian (0): in each pair
// of bytes up to its line feed, that byte is NUL and the other a printable
// character (or a tab, or the CR of a CR LF), at least four of them, so that
// a short line of binary junk (31 00 06 00 04) is read as bytes, not refused.
bool FirstLineIsUtf16(const unsigned char* block, std::size_t size, std::size_t zero_at) {
  constexpr std::size_t kEnoughCharacters = 4;
  std::size_t characters = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const unsigned char character = block[i + 1 - zero_at];
    if (block[i + zero_at] != 0) return false;
    if (character == '\n') return characters >= kEnoughCharacters;
    if (character == '\r') continue;
    if ((character < 0x20 && character != '\t') || character == 0x7F) return false;
    ++characters;
  }
  return characters >= kEnoughCharacters;
}

// True when the lines of the block end in CR alone, as old Macintosh editors
// save them: no LF in it, and a CR followed by a digit, the next line's
// number. A first block without an LF holds the whole input, or a first line
// longer than any line lintora reads.
bool LinesEndInCrAlone(const unsigned char* block, std::size_t size) {
  if (std::memchr(block, '\n', size) != nullptr) return false;
  for (std::size_t i = 0; i + 1 < size; ++i) {
    if (block[i] == '\r' && IsDigit(block[i + 1])) return true;
  }
  return false;
}

// The length of the UTF-8 byte-order mark that Windows editors put at the
// start of a text file, or 0; ends the run for UTF-16 text, with its mark or
// without, and for lines that end in CR alone, which no line of BASIC can be
// read from.
std::size_t ByteOrderMark(const unsigned char* block, std::size_t size) {
  if ((size >= 2 && ((block[0] == 0xFF && block[1] == 0xFE) || (block[0] == 0xFE && block[1] == 0xFF))) ||
      FirstLineIsUtf16(block, size, 1) || FirstLineIsUtf16(block, size, 0)) {
    Fatal({"utf-16", 1}, "line 1: the input is UTF-16 text: save it as UTF-8 or ASCII\n");
  }
  if (LinesEndInCrAlone(block, size)) {
    Fatal({"cr-line-ends", 1}, "line 1: the file's lines end in CR alone: save it with LF or CR LF line ends\n");
  }
  return size >= 3 && block[0] == 0xEF && block[1] == 0xBB && block[2] == 0xBF ? 3 : 0;
}

// Where the run of the two bytes `a` `b` repeated (one byte when they are the
// same) that starts at `p` ends; eight bytes are compared at a time.
const unsigned char* SkipPattern(const unsigned char* p, const unsigned char* end, unsigned char a, unsigned char b) {
  const unsigned char repeated[8] = {a, b, a, b, a, b, a, b};
  std::uint64_t pattern;
  std::memcpy(&pattern, repeated, sizeof pattern);
  for (std::uint64_t word; end - p >= 8; p += 8) {
    std::memcpy(&word, p, sizeof word);
    if (word != pattern) break;
  }
  while (end - p >= 2 && p[0] == a && p[1] == b) p += 2;
  if (a == b && p < end && *p == a) ++p;
  return p;
}

}  // namespace

std::uint64_t LineReader::SkipDroppedLines() {
  std::uint64_t lines = 0;
  for (;;) {
    if (pos_ == len_ && !Fill()) return lines;
    const unsigned char* p = block_.data() + pos_;
    const unsigned char* end = block_.data() + len_;
    const unsigned char c = *p;
    const bool pair = p + 1 < end && p[1] == '\n';
    if (c == '\n' || ((c == '\r' || c == '#') && pair)) {
      // LF lines, CR LF lines, or "#" lines of nothing else.
      const unsigned char* q = SkipPattern(p, end, c, '\n');
      lines += static_cast<std::uint64_t>(c == '\n' ? q - p : (q - p) / 2);
      pos_ += static_cast<std::size_t>(q - p);
    } else if (c == '#') {
      SkipLine();
      ++lines;
    } else {
      return lines;  // a line that is read, or a CR whose LF is in the next block
    }
  }
}

bool LineReader::Fill() {
  if (ended_) return false;
  for (;;) {
    long long n;
    if (bytes_ != nullptr) {
      n = static_cast<long long>(std::min(block_.size(), bytes_size_ - bytes_pos_));
      std::memcpy(block_.data(), bytes_ + bytes_pos_, static_cast<std::size_t>(n));
      bytes_pos_ += static_cast<std::size_t>(n);
    } else {
      n = platform::Read(fd_, block_.data(), block_.size());
      if (n > 0 && kept_ != nullptr) kept_->append(reinterpret_cast<const char*>(block_.data()), static_cast<std::size_t>(n));
    }
    if (n > 0) {
      base_ += len_;
      const std::size_t mark = at_start_ ? ByteOrderMark(block_.data(), static_cast<std::size_t>(n)) : 0;
      at_start_ = false;
      const void* stop = std::memchr(block_.data(), kEndOfText, static_cast<std::size_t>(n));
      if (stop != nullptr) {
        // Everything from the 0x1A on is never seen, in any pass.
        n = static_cast<const unsigned char*>(stop) - block_.data();
        ended_ = true;
        end_of_text_ = static_cast<std::int64_t>(base_) + n;
        if (n == 0) return false;
      }
      pos_ = mark;
      len_ = static_cast<std::size_t>(n);
      if (pos_ == len_) return Fill();
      return true;
    }
    if (n == 0) {
      ended_ = true;
      return false;
    }
    Fatal("Could not read input file.\n");
  }
}

int LineReader::Get() {
  if (pos_ == len_ && !Fill()) return -1;
  unsigned char c = block_[pos_++];
  if (c == '\r') {
    if (pos_ == len_ && !Fill()) return '\r';
    if (block_[pos_] == '\n') {
      ++pos_;
      return '\n';
    }
  }
  return c;
}

int LineReader::Peek() {
  if (pos_ == len_ && !Fill()) return -1;
  return block_[pos_];
}

ReadResult LineReader::ReadLine(char* dst, std::size_t room) {
  if (pos_ == len_ && !Fill()) return ReadResult::kEnd;
  std::size_t n = 0;
  for (;;) {
    // Fast path: copy up to the LF (or the block's end) in one go when the
    // stretch holds no byte that needs care.
    const unsigned char* start = block_.data() + pos_;
    const auto avail = static_cast<int>(len_ - pos_);
    // The first LF, CR or NUL: the line goes on the fast path only when it is an LF.
    const int first = NextByteOf(start, 0, avail, '\n', '\r', false, start, '\0');
    const bool lf = first < avail && start[first] == '\n';
    if (first < avail && !lf) break;
    const auto span = static_cast<std::size_t>(lf ? first + 1 : avail);
    if (span > room - n) break;
    std::memcpy(dst + n, start, span);
    n += span;
    pos_ += span;
    if (lf || (pos_ == len_ && !Fill())) {
      dst[n] = '\0';
      return ReadResult::kLine;
    }
  }
  // Careful path, byte by byte: CR LF, NUL and the room limit. A byte is
  // looked at before it is taken, so a line that does not fit leaves the
  // reader on its first byte that did not, wherever the block ends.
  for (int c = Peek(); c != -1; c = Peek()) {
    if (c == '\0') {
      last_cut_ = offset() + 1;
      if (cuts_ != nullptr) cuts_->push_back(last_cut_ - 1);
      SkipLine();  // the text ends here; the rest of the line is passed over
      break;
    }
    if (n == room) {
      dst[n] = '\0';
      return ReadResult::kTooLong;
    }
    c = Get();
    dst[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  dst[n] = '\0';
  return ReadResult::kLine;
}

void LineReader::SkipLine() {
  for (;;) {
    if (pos_ == len_ && !Fill()) return;
    const unsigned char* start = block_.data() + pos_;
    const void* lf = std::memchr(start, '\n', len_ - pos_);
    if (lf != nullptr) {
      pos_ = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - block_.data()) + 1;
      return;
    }
    pos_ = len_;
  }
}

bool LineReader::Rewind() {
  if (bytes_ != nullptr) {
    bytes_pos_ = 0;
  } else if (!platform::Rewind(fd_, start_)) {
    return false;
  }
  pos_ = len_ = 0;
  base_ = 0;
  last_cut_ = 0;
  end_of_text_ = -1;
  if (cuts_ != nullptr) cuts_->clear();
  ended_ = false;
  at_start_ = true;
  return true;
}

}  // namespace lintora
