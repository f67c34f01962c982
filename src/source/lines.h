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

/// Reads the line number of the line in `line_text` and checks it, or in labels
/// mode (`labels_mode`) generates it, `line_step` after the previous one; returns
/// the first non-blank character of the statement text. Ends the run when a
/// check fails.
char* NumberLine(Source& src, bool labels_mode, int line_step);

/// Reads the line number of the line in `line_text` as the machine does when the
/// line is typed in: 0 to 65529, in any order, its digits read across blanks
/// (`1170 1A=1` is line 11701); returns the statement text after the one
/// blank the machine passes over (any more are the statement's). Ends the
/// run on a missing number or one out of that range.
char* NumberTypedLine(Source& src);

/// Takes back the number of a label-only line, so the next line receives it.
void GiveBackLineNumber(Source& src, int line_step);

}  // namespace lintora
