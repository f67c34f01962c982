// Fuzz target: the .vz reader and the listing, on arbitrary bytes as a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "list/listing.h"
#include "output/vz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> file(data, data + size);
  const lintora::VzProgram program = lintora::ReadVzProgram(file);
  for (const lintora::VzLine& line : program.lines) {
    if (line.body + line.body_size >= file.size()) std::abort();  // the terminator lies inside the file
    const unsigned char* body = file.data() + line.body;
    lintora::ListBody(body, line.body_size, program.header.machine, 984);
    lintora::ShowBody(body, line.body_size, program.header.machine, lintora::PersonStyle{false});
  }
  return 0;
}
