// Fuzz target: renumbering arbitrary source text. The first byte chooses the
// machine, the first line and the step; whenever the text converts and
// renumbers, the result must convert and name the same lines (Renumbered
// reads it again and refuses otherwise: a refusal here is a fault), and
// renumbering it back gives the same lines naming the same lines (leading
// zeros of a number are not kept).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/fatal.h"
#include "renumber/program_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const lintora::Machine machine = (data[0] & 1) != 0 ? lintora::Machine::kGenie : lintora::Machine::kLaser;
  const int first = 1 + (data[0] >> 1 & 7) * 10;
  const int step = 1 + (data[0] >> 4);
  const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
  lintora::ProgramLines program;
  lintora::Renumbering renumbering;
  try {
    program = lintora::ReadProgramLines(source, machine);
    renumbering = lintora::NumberFrom(program, first, step);
  } catch (const lintora::FatalError&) {
    return 0;  // lintora refuses the text, or the numbers would pass 9999
  }
  std::string renumbered;
  try {
    renumbered = lintora::Renumbered(source, machine, program, renumbering, true);
  } catch (const lintora::FatalError& error) {
    const std::string why = error.what();
    // A name of a line the program lacks, and a number written over a
    // continued line, are refused, as they must be.
    if (why.find("which the program does not have") != std::string::npos || why.find("cannot follow") != std::string::npos) {
      return 0;
    }
    // The bytes beside the first line's number decide the UTF-16 guess: a
    // number of fewer digits can make NULs and blanks after it (11 00 20 00
    // 09 00 ...) read as UTF-16 text, which is refused with its message.
    if (why.find("the input is UTF-16 text") != std::string::npos) return 0;
    std::abort();
  }
  // Back to the old numbers: the same lines, naming the same lines.
  lintora::Renumbering back;
  for (const auto& [old_number, new_number] : renumbering) back[new_number] = old_number;
  const lintora::ProgramLines again = lintora::ReadProgramLines(renumbered, machine);
  lintora::ProgramLines restored;
  try {
    restored = lintora::ReadProgramLines(lintora::Renumbered(renumbered, machine, again, back, true), machine);
  } catch (const lintora::FatalError& error) {
    // The same guess the other way: numbered back to fewer digits, the first
    // line's NULs and blanks can read as UTF-16 text (01 00 20 00 09 00 ...
    // back to 1 00 20 00 09 00 ...).
    if (std::string(error.what()).find("the input is UTF-16 text") != std::string::npos) return 0;
    std::abort();
  }
  if (restored.lines.size() != program.lines.size() || restored.names.size() != program.names.size()) std::abort();
  for (std::size_t i = 0; i < restored.lines.size(); ++i) {
    if (restored.lines[i].number != program.lines[i].number) std::abort();
  }
  for (std::size_t i = 0; i < restored.names.size(); ++i) {
    if (restored.names[i].number != program.names[i].number) std::abort();
  }
  return 0;
}
