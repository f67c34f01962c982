// Labels: the label table of labels mode, label definitions taken off the
// front of a line, and label references replaced by line numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/fatal.h"
#include "source/lines.h"

namespace lintora {

inline constexpr int kLabelSlots = 2000;   ///< slots of `labels`; at most 1999 are used
inline constexpr int kMaxLabels = 1999;
inline constexpr int kMaxLabelLength = 32;
inline constexpr int kLabelIndexSize = 4096;  ///< hash slots over the names, a power of two

/// Room for a statement text once every reference is replaced: each '@' may
/// become four digits.
inline constexpr std::size_t kResolvedSize = 4 * kBufSize;

/// The labels defined in the first pass, in the order of definition.
struct LabelTable {
  std::array<std::array<char, kMaxLabelLength + 1>, kLabelSlots> labels;  ///< set as they are defined
  std::array<int, kLabelSlots> label_lines{};
  std::array<LineCount, kLabelSlots> label_input_lines{};  ///< the physical line of each definition
  std::array<unsigned char, kLabelSlots> label_lengths;  ///< bytes of each name
  std::array<std::uint32_t, kLabelSlots> label_hashes;   ///< hash of each name, for the index
  int defined = 0;  ///< labels defined so far
  /// Open-addressing index from a name to its slot, -1 where empty.
  std::array<std::int16_t, kLabelIndexSize> index = MakeEmptyIndex();

  static constexpr std::array<std::int16_t, kLabelIndexSize> MakeEmptyIndex() {
    std::array<std::int16_t, kLabelIndexSize> empty{};
    empty.fill(-1);
    return empty;
  }
};

/// Checks the front of the statement text for a label definition and takes it
/// off (storing it in the first pass). Returns where the statement text goes
/// on, or nullptr when the line is done: in the first pass, and for a line that
/// holds only a label, whose number goes back (`line_step`). Ends the run on a bad definition.
char* TakeLabelDefinition(LabelTable& table, Source& src, int line_step, char* text, int pass);

/// The slot of the first label, in the order of definition, that the reference
/// after an '@' at `name` names; -1 when none does. With `ends_at`, a name
/// may also end before each position k of `name` where ends_at[k] is true.
int FindReference(const LabelTable& table, const char* name, const bool* ends_at = nullptr);

/// Copies the statement text to `resolved` with every label reference before
/// the comment keyword replaced by its line number, and the comment keyword's
/// bytes and text after it. Returns the new comment position in `resolved`
/// (nullptr for none). With `ends_at` (one flag per byte of `text`), a name
/// may also end before each flagged byte. Ends the run on an undefined label. With
/// `resolved_from` (room for kResolvedSize), where each byte of `resolved`
/// came from in `text`, and its end's after them: a line number's digits
/// from the '@' of the reference they replace.
char* ResolveLabels(const LabelTable& table, LineCount input_line, const char* text, const char* comment,
                    std::array<char, kResolvedSize>& resolved, const bool* ends_at = nullptr,
                    int* resolved_from = nullptr);

}  // namespace lintora
