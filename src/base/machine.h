// Machines: the two computers a program is for, with the facts about them
// that every program needs.
#pragma once

namespace lintora {

/// The machine a program is for; kUnknown for a load address of neither.
enum class Machine { kLaser, kGenie, kUnknown };

inline constexpr int kLaserLoadAddress = 0x7AE9;  ///< start of BASIC on the Laser 100/200
inline constexpr int kGenieLoadAddress = 0x5801;  ///< start of BASIC on the Colour Genie

/// The machine that lintora's `machine_tag` selects: 1 is the Laser, any other
/// value the Colour Genie.
constexpr Machine MachineOfTag(int machine_tag) { return machine_tag == 1 ? Machine::kLaser : Machine::kGenie; }

/// Where BASIC starts on the machine (the Laser's address for kUnknown).
constexpr int LoadAddress(Machine machine) {
  return machine == Machine::kGenie ? kGenieLoadAddress : kLaserLoadAddress;
}

/// The machine whose BASIC starts at `load_address`.
constexpr Machine MachineAt(int load_address) {
  return load_address == kLaserLoadAddress   ? Machine::kLaser
         : load_address == kGenieLoadAddress ? Machine::kGenie
                                             : Machine::kUnknown;
}

/// The machine's name as the companion programs print it.
constexpr const char* MachineName(Machine machine) {
  switch (machine) {
    case Machine::kLaser: return "Laser 100/200";
    case Machine::kGenie: return "Colour Genie";
    case Machine::kUnknown: break;
  }
  return "unknown";
}

/// A memory size of one of the machines: the highest RAM address.
struct MemorySize {
  Machine machine;
  const char* model;
  int top;
};

/// The machines' memory sizes, smaller first.
inline constexpr MemorySize kMemorySizes[] = {
    {Machine::kLaser, "Laser 200", 0x8FFF},
    {Machine::kLaser, "Laser 310", 0xB7FF},
    {Machine::kGenie, "Colour Genie 16 KB", 0x7FFF},
    {Machine::kGenie, "Colour Genie 32 KB", 0xBFFF},
};

}  // namespace lintora
