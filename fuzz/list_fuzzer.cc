// Fuzz target: the .vz reader and the listing, on arbitrary bytes as a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "files/vz_reader.h"
#include "list/listing.h"
#include "list/machine_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> file(data, data + size);
  const lintora::VzProgram program = lintora::ReadVzProgram(file);
  for (const lintora::VzLine& line : program.lines) {
    if (line.body + line.body_size >= file.size()) std::abort();  // the terminator lies inside the file
    const unsigned char* body = file.data() + line.body;
    const lintora::ListedLine listed =
        lintora::ListBody(body, line.body_size, program.header.machine, 984, {.terminal = true});
    for (const char c : listed.text) {
      if (c == '\n' || c == '\r' || c == '\0' || c == 0x1A) std::abort();  // never a raw byte no line holds
    }
    lintora::ShowBody(body, line.body_size, program.header.machine, lintora::PersonStyle{false});
  }
  return 0;
}
