// Statement conversion: the one way a line's statement text becomes the
// bytes of its line body (keyword marking, label references, the comment,
// the character encoder), shared by every program that converts text.
#pragma once

#include <array>
#include <vector>
#include <cstdio>

#include "base/fatal.h"
#include "base/warnings.h"
#include "base/limits.h"
#include "base/machine.h"
#include "source/labels.h"

namespace lintora {

/// What a statement conversion works in: the text with its keywords marked,
/// the text after label substitution and the encoded body. The caller owns
/// it, so nothing is set up per line.
struct StatementBuffers {
  /// Byte 0 a blank; from byte 1 the statement text with its keywords marked
  /// (MarkKeywords), in lintora's own mode, or a copy of the text, as typed
  /// with labels.
  std::array<char, kBufSize> marked;
  std::array<char, kResolvedSize> resolved;       ///< the statement text after label substitution
  std::array<unsigned char, kOutBufSize> body_bytes;  ///< the line body and its 0x00
  /// With `map_text`, where each body byte's text begins in the statement
  /// text (a line number that replaced a label reference: at its '@').
  std::array<int, kOutBufSize> text_at;
  bool map_text = false;
  std::vector<int> resolved_from;  ///< with `map_text` in labels mode, where each byte of `resolved` came from
};

/// Converts the statement text at `text` (at most kBufSize - 2 bytes, which
/// are left as they are) for `machine` into `buffers.body_bytes`; returns
/// the bytes of the body, terminator included.
/// With `labels` the label references are replaced by their line numbers.
/// `as_typed` stores the text as the machine's ROM stores it typed in
/// (TypeStatement), else by lintora's own rules. Warnings go to `warnings`
/// (nullptr: none). Ends the run on an undefined label, a bad escape or a
/// body that is too long, naming `input_line` (RefusalOf asks whether the
/// text converts).
int ConvertStatement(const char* text, Machine machine, const LabelTable* labels, LineCount input_line,
                     StatementBuffers& buffers, const Warnings& warnings, bool as_typed = false);

}  // namespace lintora
