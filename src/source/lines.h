// Source lines: joins physical lines into logical lines in `buf` and gives
// each its BASIC line number.
#pragma once

#include <array>

#include "frontend/settings.h"
#include "source/reader.h"

namespace lintora {

inline constexpr int kBufSize = 1024;       ///< size of `buf`, guard space included
inline constexpr int kMaxLineLength = 989;  ///< longest logical line text
inline constexpr int kMaxLineNumber = 9999;

/// The input and the line in hand.
struct Source {
  LineReader in;           ///< text-mode reader over the input stream
  int input_line = 0;      ///< physical lines read in this pass
  int line_number = 0;     ///< current BASIC line number
  std::array<char, kBufSize> buf{' '};  ///< byte 0 is the guard space, text from byte 1
};

/// True for the six blank characters of the "C" locale.
inline bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// True for '0' to '9'.
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

/// Reads the next logical line into `buf`, dropping empty and '#' lines and
/// joining continuation lines; false at the end of the input. Ends the run on
/// a line longer than 989 characters.
bool ReadLogicalLine(Source& src);

/// Reads or generates the line number of the line in `buf` and checks it;
/// returns the first non-blank character of the statement text. Ends the run
/// when a check fails.
char* NumberLine(Source& src, const Settings& settings);

/// Takes back the number of a label-only line, so the next line receives it.
void GiveBackLineNumber(Source& src, const Settings& settings);

}  // namespace lintora
