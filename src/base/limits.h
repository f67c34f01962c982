// Sizes: the buffer sizes and limits of the conversion, which are part of
// its behaviour (a line one byte longer is refused).
#pragma once

namespace lintora {

inline constexpr int kBufSize = 1024;        ///< size of `line_text`, guard space included
inline constexpr int kMaxLineLength = 989;   ///< longest logical line text
inline constexpr int kMaxLineNumber = 9999;  ///< highest BASIC line number
inline constexpr int kMaxLineStep = 9990;    ///< largest step between generated line numbers (-i)
inline constexpr int kMaxTypedLineNumber = 65529;  ///< highest line number the machines take typed in
inline constexpr int kOutBufSize = 2048;     ///< size of `body_bytes`
inline constexpr int kMaxBodySize = 2039;    ///< longest line body, terminator not counted
inline constexpr int kFileBufSize = 32768;   ///< size of `bytes`; the image stays below it
inline constexpr int kVzNameLength = 16;     ///< characters of the VZ name kept in the header
inline constexpr long long kAddressSpace = 0x10000;  ///< the machines' 64 KiB: a program ends at or below it
inline constexpr int kIoBlockSize = 65536;   ///< bytes read or copied at a time

/// A count of physical lines: an input may hold more than 2^31 of them.
using LineCount = long long;

}  // namespace lintora
