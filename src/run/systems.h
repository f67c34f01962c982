// Systems: the machines MAME runs a program on, by their MAME names, with
// what lintora-run needs of each (docs/machine-facts.md, "Running on MAME").
#pragma once

#include <string>

#include "base/machine.h"

namespace lintora {

/// A system MAME emulates with one of the machines' ROMs.
struct RunSystem {
  const char* name;         ///< MAME's name of the system, as --set takes it
  const char* model;        ///< the machine as a person calls it
  Machine machine;
  int basic_room;           ///< bytes a BASIC program image may take there, its end link included
};

/// The systems, the default of each machine first.
inline constexpr RunSystem kRunSystems[] = {
    {"laser310", "Laser 310", Machine::kLaser, 15574},   // BASIC to 0xB7FF
    {"vz300", "VZ300", Machine::kLaser, 15574},          // the same machine under its other name
    {"laser210", "Laser 210", Machine::kLaser, 5334},    // BASIC to 0x8FFF
    {"vz200", "VZ200", Machine::kLaser, 5334},
    {"cgenie", "Colour Genie", Machine::kGenie, 9918},   // BASIC to 0x7EFF, FRE(0) 9916 when empty
};

/// The system named `name`; nullptr for a name none has.
const RunSystem* FindRunSystem(const std::string& name);

/// The default system of `machine`: laser310 for the Laser, cgenie for the Colour Genie.
const RunSystem& DefaultRunSystem(Machine machine);

/// The smallest system of `machine` with room for `bytes`; nullptr when none has.
const RunSystem* SystemWithRoomFor(Machine machine, int bytes);

/// Where the machine keeps its screen and its BASIC's state.
struct MachineLayout {
  int screen;          ///< the first cell of the screen
  int columns, rows;
  int variables;       ///< where BASIC's variables of the system start (0x40A2's place on the TRS-80 is +0xA2)
  int wait_for_key;    ///< the line editor's wait for a key: an address fetched while it waits
  int key_arrived;     ///< the Laser's: fetched once a key has come (0 on the Colour Genie, whose wait repeats)
  int edit_wait;       ///< the Colour Genie's: its line editor's wait after an error (0 on the Laser)
};

/// The layout of `machine`'s memory.
MachineLayout LayoutOf(Machine machine);

}  // namespace lintora
