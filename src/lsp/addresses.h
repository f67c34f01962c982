// What stands at some of the machines' addresses, for hover on PEEK and POKE
// (docs/machine-facts.md, "Addresses").
#pragma once

#include <string_view>

#include "base/machine.h"

namespace lintora {

/// Which of PEEK and POKE a fact is for.
enum class Access { kBoth, kRead, kWrite };

struct AddressFact {
  Machine machine;
  int from;
  int to;
  std::string_view what;
  Access access = Access::kBoth;
};

inline constexpr AddressFact kAddressFacts[] = {
    {Machine::kLaser, 0x6800, 0x6FFF, "the keyboard's rows are bits 0 to 5, the cassette input bit 6", Access::kRead},
    {Machine::kLaser, 0x6800, 0x6FFF, "the output latch: the speaker, the cassette output, the screen mode and its background", Access::kWrite},
    {Machine::kLaser, 0x7000, 0x77FF, "the screen's memory (text mode: 0x7000 to 0x71FF, 32 characters by 16 rows)"},
    {Machine::kLaser, 0x788E, 0x788F, "the address USR calls (low byte first)"},
    {Machine::kLaser, 0x78A4, 0x78A5, "the pointer to the start of BASIC (low byte first)"},
    {Machine::kLaser, 0x78F9, 0x78FA, "the pointer to the end of the program, where the variables start"},
    {Machine::kLaser, 0x78FB, 0x78FC, "the pointer to the start of the arrays"},
    {Machine::kLaser, 0x78FD, 0x78FE, "the pointer to the start of free memory"},
    {Machine::kLaser, 0x7AE9, 0x7AE9, "the first byte of the BASIC program"},
    {Machine::kGenie, 0x408E, 0x408F, "the address USR calls (low byte first)"},
    {Machine::kGenie, 0x40A4, 0x40A5, "the pointer to the start of BASIC (low byte first)"},
    {Machine::kGenie, 0x40F9, 0x40FA, "the pointer to the end of the program, where the variables start"},
    {Machine::kGenie, 0x40FB, 0x40FC, "the pointer to the start of the arrays"},
    {Machine::kGenie, 0x40FD, 0x40FE, "the pointer to the start of free memory"},
    {Machine::kGenie, 0x5801, 0x5801, "the first byte of the BASIC program"},
};

}  // namespace lintora
