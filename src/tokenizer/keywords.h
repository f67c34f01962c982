// Keyword table: the spellings of the BASIC keywords and operators, in the
// order they are searched; an entry's code follows from its position.
#pragma once

namespace lintora {

inline constexpr int kTokenEntries = 308;       ///< entries before the end marker
inline constexpr int kFirstCode = 0x80;         ///< sequence number of pair 0
inline constexpr int kFirstExtended = 0x100;    ///< sequence number of the first extended name
inline constexpr int kExtendedNames = 26;
inline constexpr unsigned char kRemCode = 0x93; ///< the comment keyword `rem`
inline constexpr unsigned char kExtendedPrefix = 0xFF;  ///< first byte of a Colour Genie extended keyword

/// The keyword table: entries 2k and 2k+1 spell the keyword of sequence number
/// 0x80 + k (main spelling first); "" is an empty entry; nullptr ends the table.
extern const char* const tokens[kTokenEntries + 1];

/// The sequence number of entry `index`: 0x80 + index / 2.
constexpr int SequenceNumber(int index) { return kFirstCode + index / 2; }

}  // namespace lintora
