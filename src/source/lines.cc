#include "source/lines.h"

#include <climits>
#include <cstring>

#include "base/fatal.h"

namespace lintora {
namespace {

constexpr int kFirstReadRoom = kBufSize - 2;  // 1022: byte 0 is the guard, one byte for the NUL

// Removes one LF at the end of the text that starts at `text`; returns its length.
int StripLineFeed(char* text) {
  int length = static_cast<int>(std::strlen(text));
  if (length > 0 && text[length - 1] == '\n') text[--length] = '\0';
  return length;
}

[[noreturn]] void LineTooBig(const Source& src) {
  Fatal({"line-too-long-to-read", src.input_line, "", 0, kFirstReadRoom}, "line %lld: line too big for input buffer\n", src.input_line);
}

char* SkipBlanks(char* p) {
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  return p;
}

}  // namespace

bool ReadLogicalLine(Source& src) {
  char* buf = src.line_text.data();
  for (;;) {
    src.input_line += static_cast<LineCount>(src.in.SkipDroppedLines());
    // A source comment line is dropped whole, however long it is.
    if (src.in.Peek() == '#') {
      src.in.SkipLine();
      ++src.input_line;
      continue;
    }
    const std::uint64_t start = src.in.offset();
    ReadResult got = src.in.ReadLine(buf + 1, kFirstReadRoom);
    if (got == ReadResult::kEnd) return false;
    buf[0] = ' ';
    ++src.input_line;
    src.pieces[0] = {1, src.input_line, start};
    src.piece_count = 1;
    if (got == ReadResult::kTooLong) LineTooBig(src);
    int end = 1 + StripLineFeed(buf + 1);  // position of the NUL
    if (end == 1) continue;                // empty line

    bool dropped_backslash = false;
    while (buf[end - 1] == '\\') {
      int at = end - 1;  // the backslash is overwritten by the next line
      const std::uint64_t next = src.in.offset();
      got = src.in.ReadLine(buf + at, static_cast<std::size_t>(kBufSize - 1 - at));
      if (got == ReadResult::kEnd) {
        buf[at] = '\0';  // input ended: the line is taken without its backslash
        end = at;
        dropped_backslash = true;
        break;
      }
      ++src.input_line;
      // This line's text replaces everything from `at` on, the text of earlier
      // pieces there included: only pieces that still own a byte are kept.
      while (src.piece_count > 1 && src.pieces[static_cast<std::size_t>(src.piece_count - 1)].at >= at) {
        --src.piece_count;
      }
      src.pieces[static_cast<std::size_t>(src.piece_count++)] = {at, src.input_line, next};
      if (got == ReadResult::kTooLong) LineTooBig(src);
      end = at + StripLineFeed(buf + at);
    }
    if (end - 1 > kMaxLineLength) LineTooBig(src);
    src.text_end = PositionOf(src, end).offset + (dropped_backslash ? 1 : 0);
    return true;
  }
}

SourcePosition PositionOf(const Source& src, int at) {
  int k = 0;
  while (k + 1 < src.piece_count && src.pieces[static_cast<std::size_t>(k + 1)].at <= at) ++k;
  const LinePiece& piece = src.pieces[static_cast<std::size_t>(k)];
  const int column = at - piece.at + 1;
  return {piece.input_line, column, piece.offset + static_cast<std::uint64_t>(column - 1)};
}

namespace {

char* GenerateNumber(Source& src, int line_step) {
  src.line_number += line_step;
  if (src.line_number > kMaxLineNumber) {
    Fatal({"numbers-past-9999", src.input_line, "", src.line_number, kMaxLineNumber},
          "Generated line number is >9999 - %s\n", line_step == 1 ? "too many lines!" : "try using `-s 1 -i 1'");
  }
  return SkipBlanks(src.line_text.data());
}

char* ReadWrittenNumber(Source& src) {
  char* p = SkipBlanks(src.line_text.data());
  if (!IsDigit(static_cast<unsigned char>(*p))) Fatal({"missing-line-number", src.input_line}, "line %lld: missing line number\n", src.input_line);
  int number = 0;
  for (; IsDigit(static_cast<unsigned char>(*p)); ++p) {
    int digit = *p - '0';
    // A value beyond 32 bits counts as one above 9999.
    number = number > (INT_MAX - digit) / 10 ? INT_MAX : number * 10 + digit;
  }
  if (number <= src.line_number) {
    Fatal({"line-number-not-greater", src.input_line, "", number, src.line_number},
          "line %lld: line no. not greater than previous one\n", src.input_line);
  }
  if (number > kMaxLineNumber) {
    Fatal({"line-number-out-of-range", src.input_line, "", number, kMaxLineNumber}, "line %lld: line no. out of range\n",
          src.input_line);
  }
  src.line_number = number;
  return SkipBlanks(p);
}

char* ReadTypedNumber(Source& src) {
  char* p = SkipBlanks(src.line_text.data());
  if (!IsDigit(static_cast<unsigned char>(*p))) Fatal({"missing-line-number", src.input_line}, "line %lld: missing line number\n", src.input_line);
  // The machine reads the number digit by digit across blanks.
  int number = 0;
  for (;;) {
    char* digit_at = p;
    while (*digit_at == ' ') ++digit_at;
    if (!IsDigit(static_cast<unsigned char>(*digit_at))) break;
    const int digit = *digit_at - '0';
    p = digit_at + 1;
    number = number > (INT_MAX - digit) / 10 ? INT_MAX : number * 10 + digit;
  }
  if (number > kMaxTypedLineNumber) {
    Fatal({"line-number-out-of-range", src.input_line, "", number, kMaxTypedLineNumber},
          "line %lld: line no. out of range\n", src.input_line);
  }
  src.line_number = number;
  // It passes over one blank after the number and keeps any more; blanks
  // alone are the number alone.
  char* text = SkipBlanks(p);
  if (*text == '\0') return text;
  return *p == ' ' ? p + 1 : p;
}

}  // namespace

char* NumberLine(Source& src, Numbering numbering, int line_step) {
  switch (numbering) {
    case Numbering::kGenerated:
      return GenerateNumber(src, line_step);
    case Numbering::kTyped:
      return ReadTypedNumber(src);
    case Numbering::kWritten:
      break;
  }
  return ReadWrittenNumber(src);
}

void GiveBackLineNumber(Source& src, int line_step) {
  src.line_number -= line_step;
}

}  // namespace lintora
