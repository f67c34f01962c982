#include "output/vz_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "frontend/fatal.h"

#include "output/vz_file.h"

namespace lintora {
namespace {

int Word(const std::vector<unsigned char>& file, std::size_t at) { return file[at] | file[at + 1] << 8; }

std::string Describe(const char* what, std::size_t offset, int line_number) {
  char text[160];
  if (line_number < 0) {
    std::snprintf(text, sizeof text, "%s at offset %zu", what, offset);
  } else {
    std::snprintf(text, sizeof text, "%s at offset %zu (line %d)", what, offset, line_number);
  }
  return text;
}

}  // namespace

std::vector<unsigned char> ReadWholeFile(const std::string& path, const char* program) {
  int fd = STDIN_FILENO;
  if (!path.empty() && path != "-") {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fatal("%s: cannot open %s: %s\n", program, path.c_str(), std::strerror(errno));
  }
  std::vector<unsigned char> bytes;
  unsigned char block[65536];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      Fatal("%s: cannot read %s: %s\n", program, path.empty() ? "standard input" : path.c_str(),
            std::strerror(errno));
    }
    bytes.insert(bytes.end(), block, block + n);
    if (bytes.size() > kMaxVzFileSize) Fatal("%s: input larger than 16 MiB: no .vz file\n", program);
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return bytes;
}

Machine MachineOf(int load_address) {
  if (load_address == kLaserLoadAddress) return Machine::kLaser;
  if (load_address == kGenieLoadAddress) return Machine::kGenie;
  return Machine::kUnknown;
}

bool ReadVzHeader(const std::vector<unsigned char>& file, VzHeader& header) {
  if (file.size() < kVzHeaderSize) return false;
  std::memcpy(header.magic, file.data(), 4);
  header.name.clear();
  for (std::size_t i = 4; i < 21 && file[i] != 0; ++i) header.name += static_cast<char>(file[i]);
  header.type = file[21];
  header.load_address = Word(file, 22);
  header.machine = MachineOf(header.load_address);
  return true;
}

VzProgram ReadVzProgram(const std::vector<unsigned char>& file) {
  VzProgram program;
  if (!ReadVzHeader(file, program.header)) {
    program.error = "file too short for a .vz header";
    return program;
  }
  const int load = program.header.load_address;
  std::size_t offset = kVzHeaderSize;
  int previous_number = -1;
  for (;;) {
    if (offset + 2 > file.size()) {
      program.error = Describe("file ends before the end link", offset, previous_number);
      return program;
    }
    const int link = Word(file, offset);
    if (link == 0) {
      program.end_offset = offset + 2;
      return program;
    }
    if (offset + 4 > file.size()) {
      program.error = Describe("file ends inside a line record", offset, -1);
      return program;
    }
    const int number = Word(file, offset + 2);
    const long address = load + static_cast<long>(offset - kVzHeaderSize);
    const long next = static_cast<long>(offset) + (link - address);
    if (link <= address + 4 || next > static_cast<long>(file.size())) {
      program.error = Describe("link does not point forward inside the file", offset, number);
      return program;
    }
    const auto next_offset = static_cast<std::size_t>(next);
    if (file[next_offset - 1] != 0) {
      program.error = Describe("line record without its 0x00", offset, number);
      return program;
    }
    program.lines.push_back({offset, link, number, offset + 4, next_offset - offset - 5});
    previous_number = number;
    offset = next_offset;
  }
}

}  // namespace lintora
