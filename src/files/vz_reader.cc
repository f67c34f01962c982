#include "files/vz_reader.h"

#include <cstdio>
#include <cstring>

#include "files/little_endian.h"

namespace lintora {
namespace {

int Word(const std::vector<unsigned char>& file, std::size_t at) { return WordAt(file.data() + at); }

// Stops the walk of `program` with the error `id`, worded `what`, of the
// record at `offset` (line `line_number`, or -1 for none).
void Stop(VzProgram& program, const char* id, const char* what, std::size_t offset, int line_number) {
  char text[160];
  if (line_number < 0) {
    std::snprintf(text, sizeof text, "%s at offset %zu", what, offset);
  } else {
    std::snprintf(text, sizeof text, "%s at offset %zu (line %d)", what, offset, line_number);
  }
  program.error = text;
  program.problem = Problem(id, 0, "", static_cast<long long>(offset), line_number);
}

}  // namespace

bool ReadVzHeader(const std::vector<unsigned char>& file, VzHeader& header) {
  if (file.size() < kVzHeaderSize) return false;
  std::memcpy(header.magic, file.data() + kVzMagicOffset, kVzMagicSize);
  header.name.clear();
  for (std::size_t i = kVzNameOffset; i < kVzNameOffset + kVzNameField && file[i] != 0; ++i) {
    header.name += static_cast<char>(file[i]);
  }
  header.type = file[kVzTypeOffset];
  header.load_address = Word(file, kVzStartOffset);
  header.machine = MachineAt(header.load_address);
  return true;
}

VzProgram ReadVzProgram(const std::vector<unsigned char>& file) {
  VzProgram program;
  if (!ReadVzHeader(file, program.header)) {
    program.error = "file too short for a .vz header";
    program.problem = Problem("vz-too-short", 0, "", static_cast<long long>(file.size()), kVzHeaderSize);
    return program;
  }
  const int load = program.header.load_address;
  std::size_t offset = kVzHeaderSize;
  int previous_number = -1;
  for (;;) {
    if (offset + 2 > file.size()) {
      Stop(program, "vz-ends-before-end-link", "file ends before the end link", offset, previous_number);
      return program;
    }
    const int link = Word(file, offset);
    if (link == 0) {
      program.end_offset = offset + 2;
      return program;
    }
    if (offset + 4 > file.size()) {
      Stop(program, "vz-ends-inside-record", "file ends inside a line record", offset, -1);
      return program;
    }
    const int number = Word(file, offset + 2);
    const long address = load + static_cast<long>(offset - kVzHeaderSize);
    const long next = static_cast<long>(offset) + (link - address);
    if (link <= address + 4 || next > static_cast<long>(file.size())) {
      Stop(program, "vz-link-not-forward", "link does not point forward inside the file", offset, number);
      return program;
    }
    const auto next_offset = static_cast<std::size_t>(next);
    if (file[next_offset - 1] != 0) {
      Stop(program, "vz-record-without-end", "line record without its 0x00", offset, number);
      return program;
    }
    program.lines.push_back({offset, link, number, offset + 4, next_offset - offset - 5});
    previous_number = number;
    offset = next_offset;
  }
}

}  // namespace lintora
