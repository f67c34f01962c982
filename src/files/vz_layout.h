// The .vz file's layout: where each field of its 24-byte header lies, for
// every program that writes or reads one.
#pragma once

#include <cstddef>

namespace lintora {

inline constexpr std::size_t kVzMagicOffset = 0;   ///< 4 bytes of magic
inline constexpr std::size_t kVzMagicSize = 4;
inline constexpr std::size_t kVzNameOffset = 4;    ///< the name, ended by 0x00
inline constexpr std::size_t kVzNameField = 17;    ///< bytes of the name field, its 0x00 included
inline constexpr std::size_t kVzTypeOffset = 21;   ///< 0xF0 BASIC, 0xF1 machine code
inline constexpr std::size_t kVzStartOffset = 22;  ///< start address, little endian
inline constexpr std::size_t kVzHeaderSize = 24;   ///< the image follows the header

inline constexpr unsigned char kVzMagic[kVzMagicSize] = {0x55, 0x5A, 0x46, 0x30};  ///< what lintora writes
inline constexpr unsigned char kVzCommonMagic[kVzMagicSize] = {'V', 'Z', 'F', '0'};  ///< what most loaders take
inline constexpr unsigned char kVzBasicType = 0xF0;
inline constexpr unsigned char kVzMachineCodeType = 0xF1;

static_assert(kVzNameOffset == kVzMagicOffset + kVzMagicSize && kVzTypeOffset == kVzNameOffset + kVzNameField &&
              kVzStartOffset == kVzTypeOffset + 1 && kVzHeaderSize == kVzStartOffset + 2);

}  // namespace lintora
