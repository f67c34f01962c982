#include "list/list_command.h"

#include <unistd.h>

#include "frontend/fatal.h"
#include "list/listing.h"
#include "output/vz_file.h"
#include "output/vz_reader.h"
#include "source/lines.h"

namespace lintora {
namespace {

constexpr int kLaser200Top = 0x8FFF;
constexpr int kLaser310Top = 0xB7FF;

const char* const kListUsage =
    "usage: lintora-list [-u] [-v] [FILE]\n"
    "  Prints the BASIC program of a .vz file (standard input when FILE is\n"
    "  missing or -) as numbered source text that lintora converts back.\n"
    "  -u  print for a person: keywords as the machine lists them, block\n"
    "      graphics as Unicode, inverse characters shown as such\n"
    "  -v  print a summary of the file before the listing\n"
    "  -h  show this help\n";

const char* MachineName(Machine machine) {
  switch (machine) {
    case Machine::kLaser: return "Laser 100/200";
    case Machine::kGenie: return "Colour Genie";
    case Machine::kUnknown: break;
  }
  return "unknown";
}

void PrintSummary(std::FILE* out, const VzProgram& program) {
  const VzHeader& h = program.header;
  const int size = program.lines.empty() && program.end_offset == 0
                       ? 0
                       : static_cast<int>(program.end_offset - kVzHeaderSize);
  const int end = h.load_address + size;
  std::fprintf(out, "machine:      %s\n", MachineName(h.machine));
  std::fprintf(out, "name:         %s\n", h.name.c_str());
  std::fprintf(out, "load address: 0x%04X\n", h.load_address);
  std::fprintf(out, "program size: %d bytes\n", size);
  std::fprintf(out, "end address:  0x%04X\n", end);
  std::fprintf(out, "lines:        %zu\n", program.lines.size());
  if (h.machine != Machine::kGenie) {
    std::fprintf(out, "fits:         Laser 200 (to 0x%04X): %s; Laser 310 (to 0x%04X): %s\n", kLaser200Top,
                 end - 1 <= kLaser200Top ? "yes" : "no", kLaser310Top, end - 1 <= kLaser310Top ? "yes" : "no");
  }
  std::fputc('\n', out);
}

}  // namespace

int RunLintoraList(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  bool for_person = false;
  bool summary = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    for (const char* p = argv[i] + 1; *p != '\0'; ++p) {
      switch (*p) {
        case 'u': for_person = true; break;
        case 'v': summary = true; break;
        case 'h': std::fputs(kListUsage, out); return 0;
        default: std::fprintf(err, "lintora-list: unknown option -%c\n%s", *p, kListUsage); return 1;
      }
    }
  }
  if (argc - i > 1) {
    std::fputs(kListUsage, err);
    return 1;
  }
  const std::string path = i < argc ? argv[i] : "";
  const std::vector<unsigned char> file = ReadWholeFile(path, "lintora-list");
  VzHeader header;
  if (!ReadVzHeader(file, header)) Fatal("lintora-list: file too short for a .vz header\n");
  if (header.type == kVzMachineCodeType) {
    Fatal("lintora-list: a machine-code file (type 0xF1): there is no BASIC program in it\n");
  }
  if (header.type != kVzBasicType) Fatal("lintora-list: not a BASIC file (type 0x%02X)\n", header.type);
  if (header.machine == Machine::kUnknown) {
    std::fprintf(err, "lintora-list: warning: load address 0x%04X is neither machine's; read as a Laser program\n",
                 header.load_address);
  }
  const VzProgram program = ReadVzProgram(file);
  if (summary) PrintSummary(out, program);
  const Machine machine = header.machine == Machine::kGenie ? Machine::kGenie : Machine::kLaser;
  const PersonStyle style{::isatty(::fileno(out)) == 1};
  int previous = 0;
  for (const VzLine& line : program.lines) {
    const unsigned char* body = file.data() + line.body;
    char number[16];
    const int digits = std::snprintf(number, sizeof number, "%d", line.number);
    if (for_person) {
      std::fprintf(out, "%s %s\n", number, ShowBody(body, line.body_size, machine, style).c_str());
      continue;
    }
    const std::size_t room = static_cast<std::size_t>(kMaxLineLength - digits - 1);
    const ListedLine listed = ListBody(body, line.body_size, machine, room);
    std::fputs(number, out);
    if (!listed.text.empty()) {
      std::fputc(' ', out);
      std::fwrite(listed.text.data(), 1, listed.text.size(), out);
    }
    std::fputc('\n', out);
    if (!listed.exact) {
      std::fprintf(err, "lintora-list: line %d: no source text converts back to these bytes; printed the closest\n",
                   line.number);
    }
    if (line.number <= previous || line.number > kMaxLineNumber) {
      std::fprintf(err, "lintora-list: line %d: a number lintora does not accept after line %d\n", line.number,
                   previous);
    }
    previous = line.number;
  }
  if (!program.error.empty()) Fatal("lintora-list: %s\n", program.error.c_str());
  if (std::fflush(out) != 0) Fatal("lintora-list: cannot write the listing\n");
  return 0;
}

}  // namespace lintora
