// Machine rules: what each machine's own BASIC does with the codes of the
// keyword table, as measured on their ROMs, kept as data beside the table.
#pragma once

#include <array>
#include <cstddef>

#include "base/machine.h"
#include "tokenizer/keywords.h"

namespace lintora {

/// The code whose main spelling is `word`; 0 when the table has none.
constexpr int CodeOf(const char* word) {
  for (int row = 0; row < kKeywordRowCount; ++row) {
    if (detail::Same(kKeywordRows[row].main, word)) return SequenceNumber(row);
  }
  return 0;
}

/// What the Laser does at RUN with a code that its own table leaves blank
/// (typing the word gives letters; the code comes only from a converter).
enum class BlankedUse {
  kRuns,               ///< works as on the TRS-80 family
  kFunctionCodeError,  ///< ?FUNCTION CODE ERROR
  kDiskCommand,        ///< ?DISK COMMAND, then ?SYNTAX ERROR without a disk
  kLeavesBasic,        ///< leaves BASIC
};

/// One blanked code of the Laser.
struct BlankedCode {
  const char* word;  ///< the main spelling in the keyword table
  BlankedUse use;
};

/// The codes the Laser's keyword table leaves blank. Its LIST stops a line at
/// any of them.
inline constexpr BlankedCode kLaserBlanked[] = {
    {"random", BlankedUse::kRuns},   {"defint", BlankedUse::kRuns},   {"defsng", BlankedUse::kRuns},
    {"defdbl", BlankedUse::kRuns},   {"resume", BlankedUse::kRuns},   {"on", BlankedUse::kRuns},
    {"delete", BlankedUse::kRuns},   {"auto", BlankedUse::kRuns},     {"erl", BlankedUse::kRuns},
    {"err", BlankedUse::kRuns},      {"string$", BlankedUse::kRuns},  {"mem", BlankedUse::kRuns},
    {"fre", BlankedUse::kRuns},      {"pos", BlankedUse::kRuns},      {"cint", BlankedUse::kRuns},
    {"csng", BlankedUse::kRuns},     {"cdbl", BlankedUse::kRuns},     {"fix", BlankedUse::kRuns},
    {"varptr", BlankedUse::kFunctionCodeError},
    {"cmd", BlankedUse::kDiskCommand},   {"open", BlankedUse::kDiskCommand},  {"field", BlankedUse::kDiskCommand},
    {"get", BlankedUse::kDiskCommand},   {"put", BlankedUse::kDiskCommand},   {"close", BlankedUse::kDiskCommand},
    {"load", BlankedUse::kDiskCommand},  {"merge", BlankedUse::kDiskCommand}, {"name", BlankedUse::kDiskCommand},
    {"kill", BlankedUse::kDiskCommand},  {"lset", BlankedUse::kDiskCommand},  {"rset", BlankedUse::kDiskCommand},
    {"save", BlankedUse::kDiskCommand},  {"def", BlankedUse::kDiskCommand},   {"instr", BlankedUse::kDiskCommand},
    {"time$", BlankedUse::kDiskCommand}, {"cvi", BlankedUse::kDiskCommand},   {"cvs", BlankedUse::kDiskCommand},
    {"cvd", BlankedUse::kDiskCommand},   {"eof", BlankedUse::kDiskCommand},   {"loc", BlankedUse::kDiskCommand},
    {"lof", BlankedUse::kDiskCommand},   {"mki$", BlankedUse::kDiskCommand},  {"mks$", BlankedUse::kDiskCommand},
    {"mkd$", BlankedUse::kDiskCommand},  {"system", BlankedUse::kLeavesBasic},
};

namespace detail {
constexpr std::array<const BlankedCode*, 256> IndexBlanked() {
  std::array<const BlankedCode*, 256> index{};
  for (const BlankedCode& b : kLaserBlanked) index[static_cast<std::size_t>(CodeOf(b.word))] = &b;
  return index;
}
inline constexpr std::array<const BlankedCode*, 256> kBlankedByCode = IndexBlanked();
}  // namespace detail

/// The entry of `code` in kLaserBlanked; nullptr when the Laser knows the code.
constexpr const BlankedCode* LaserBlanked(int code) {
  return code >= 0 && code < 256 ? detail::kBlankedByCode[static_cast<std::size_t>(code)] : nullptr;
}

/// True when typing the word of `sequence` on `machine` gives letters, never
/// its code: the Laser's blanked words, and FN, whose entry in the Laser's
/// table is blank too, though what the Laser does with its code in a program
/// is not measured (so it is no blanked word to the checker).
constexpr bool TypedAsLetters(int sequence, Machine machine) {
  return machine != Machine::kGenie && (LaserBlanked(sequence) != nullptr || sequence == CodeOf("fn"));
}

static_assert(CodeOf("random") != 0 && CodeOf("system") != 0 && CodeOf("mkd$") != 0);
static_assert(LaserBlanked(CodeOf("print")) == nullptr && LaserBlanked(CodeOf("system"))->use == BlankedUse::kLeavesBasic);

}  // namespace lintora
