// Source lines: joins physical lines into logical lines in `line_text` and gives
// each its BASIC line number.
#pragma once

#include <array>
#include <cstdint>

#include "base/chars.h"
#include "base/limits.h"
#include "source/reader.h"

namespace lintora {

/// Where one physical line's text begins in `line_text`.
struct LinePiece {
  int at;                ///< position in `line_text`
  LineCount input_line;        ///< its physical line, counted from 1
  std::uint64_t offset;  ///< input offset of the physical line's first byte
};

/// Pieces of one logical line: each owns a byte of `line_text`, so they are fewer than its bytes.
inline constexpr int kMaxLinePieces = kBufSize;

/// The input and the line in hand.
struct Source {
  LineReader in;           ///< text-mode reader over the input stream
  LineCount input_line = 0;      ///< physical lines read in this pass
  int line_number = 0;     ///< current BASIC line number
  std::array<char, kBufSize> line_text{' '};  ///< the logical line in hand: byte 0 is the guard space, text from byte 1
  std::array<LinePiece, kMaxLinePieces> pieces;  ///< the physical lines that hold its text, `at` rising
  int piece_count = 0;
  /// Input offset past the logical line's last byte before its line end: a
  /// backslash the input ended after (which the text drops) included.
  std::uint64_t text_end = 0;
};

/// Where a byte of the logical line stands in the input.
struct SourcePosition {
  LineCount input_line;        ///< physical line, from 1
  int column;            ///< byte of that line, from 1
  std::uint64_t offset;  ///< input offset
};

/// Where position `at` of `line_text` in the logical line in hand stands in the input.
SourcePosition PositionOf(const Source& src, int at);

/// Reads the next logical line into `line_text`, dropping empty and '#' lines and
/// joining continuation lines; false at the end of the input. Ends the run on
/// a line longer than 989 characters.
bool ReadLogicalLine(Source& src);

/// How a line gets its BASIC line number.
enum class Numbering {
  /// Read from the line and checked, by lintora's rules: up to 9999, each
  /// above the one before; the statement text is its first non-blank.
  kWritten,
  /// Generated, the step after the previous one (labels mode): up to 9999;
  /// the statement text is the line's first non-blank.
  kGenerated,
  /// Read as the machine reads it when the line is typed in: 0 to 65529, in
  /// any order, its digits read across blanks (`1170 1A=1` is line 11701);
  /// the statement text begins after the one blank the machine passes over
  /// (any more are the statement's).
  kTyped,
};

/// Gives the line in `line_text` its number as `numbering` says (`line_step`
/// for kGenerated); returns where its statement text begins. Ends the run
/// on a missing number or a check that fails.
char* NumberLine(Source& src, Numbering numbering, int line_step = 0);

/// Takes back the number of a label-only line, so the next line receives it.
void GiveBackLineNumber(Source& src, int line_step);

}  // namespace lintora
