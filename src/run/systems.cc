#include "run/systems.h"

namespace lintora {

const RunSystem* FindRunSystem(const std::string& name) {
  for (const RunSystem& s : kRunSystems) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

const RunSystem& DefaultRunSystem(Machine machine) {
  for (const RunSystem& s : kRunSystems) {
    if (s.machine == machine) return s;
  }
  return kRunSystems[0];
}

const RunSystem* SystemWithRoomFor(Machine machine, int bytes) {
  const RunSystem* best = nullptr;
  for (const RunSystem& s : kRunSystems) {
    if (s.machine == machine && s.basic_room >= bytes && (best == nullptr || s.basic_room < best->basic_room)) best = &s;
  }
  return best;
}

MachineLayout LayoutOf(Machine machine) {
  // The Laser's line editor waits in a loop at 0x0404-0x040F and goes on at
  // 0x0410; the Colour Genie's calls the wait at 0x0049 again and again, and
  // the editor it offers a line in after an error the one at 0x0384
  // (docs/machine-facts.md).
  if (machine == Machine::kGenie) return {0x4400, 40, 25, 0x4000, 0x0049, 0, 0x0384};
  return {0x7000, 32, 16, 0x7800, 0x0404, 0x0410, 0};
}

}  // namespace lintora
