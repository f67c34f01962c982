// Fuzz target: the .vz reader and the tape streams, on arbitrary bytes as a
// file. The first byte chooses the machine and whether a name is given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "tape/tape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const lintora::Machine machine = data[0] % 3 == 0   ? lintora::Machine::kUnknown
                                   : data[0] % 3 == 1 ? lintora::Machine::kLaser
                                                      : lintora::Machine::kGenie;
  const std::string name = "N";
  const std::vector<unsigned char> file(data + 1, data + size);
  try {
    const lintora::TapeProgram program = lintora::TapeProgramOf(file, machine, (data[0] & 4) ? &name : nullptr, "fuzz.vz");
    const auto stream = program.machine == lintora::Machine::kLaser ? lintora::LaserCas(program)
                                                                   : lintora::GenieCas(program);
    if (stream.size() < program.data.size()) std::abort();
    if (program.data.size() < 512) lintora::WriteWav(program, [](const unsigned char*, std::size_t) {});
    lintora::VzWithCommonMagic(file);
  } catch (const lintora::FatalError& error) {
    if (error.what()[0] == '\0') std::abort();
  }
  return 0;
}
