#include "tape/tape_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "frontend/fatal.h"
#include "output/output_file.h"
#include "tape/tape.h"

namespace lintora {
namespace {

const char* const kTapeUsage =
    "usage: lintora-tape [-f cas|wav|vz] [-t 1|2] [-n name] [-o output] [FILE.vz]\n"
    "  Writes the program of a .vz file (standard input when FILE is missing or -)\n"
    "  as a cassette image (cas), as audio the machine loads (wav), or as a .vz\n"
    "  file with the common magic VZF0 (vz).\n"
    "  -f  the format; else the output's extension; else cas\n"
    "  -t  the machine: 1 Laser 100/200, 2 Colour Genie; else the load address\n"
    "      decides (0x7AE9 Laser, 0x5801 Colour Genie)\n"
    "  -n  the name on the tape; else the .vz name. The Laser takes up to 16\n"
    "      characters; the Colour Genie keeps only the first\n"
    "  -o  the output file (- for standard output); else the input's name with\n"
    "      the format's extension\n"
    "  -h  show this help\n";

std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

bool IsFormat(const std::string& name) { return name == "cas" || name == "wav" || name == "vz"; }

std::string WithExtension(const std::string& path, const std::string& ext) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_ext ? path.substr(0, dot) : path) + "." + ext;
}

}  // namespace

int RunLintoraTape(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  std::string format, output, input, name;
  bool have_name = false;
  Machine machine = Machine::kUnknown;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    const std::string option = argv[i];
    if (option == "-h") {
      std::fputs(kTapeUsage, out);
      return 0;
    }
    if (option != "-f" && option != "-t" && option != "-n" && option != "-o") {
      std::fprintf(err, "lintora-tape: unknown option %s\n%s", option.c_str(), kTapeUsage);
      return 1;
    }
    if (i + 1 == argc) Fatal("lintora-tape: option %s needs an argument\n", option.c_str());
    const std::string value = argv[++i];
    if (option == "-f") {
      if (!IsFormat(value)) Fatal("lintora-tape: unknown format %s: use cas, wav or vz\n", value.c_str());
      format = value;
    } else if (option == "-t") {
      if (value != "1" && value != "2") Fatal("lintora-tape: machine type must be 1 (Laser) or 2 (Colour Genie)\n");
      machine = value == "1" ? Machine::kLaser : Machine::kGenie;
    } else if (option == "-n") {
      name = value;
      have_name = true;
    } else {
      output = value;
    }
  }
  if (argc - i > 1) {
    std::fputs(kTapeUsage, err);
    return 1;
  }
  if (i < argc) input = argv[i];
  if (input == "-") input.clear();

  if (format.empty() && !output.empty() && output != "-") {
    const std::string ext = Extension(output);
    if (!IsFormat(ext)) {
      Fatal("lintora-tape: cannot tell the format from %s: give -f cas, wav or vz\n", output.c_str());
    }
    format = ext;
  }
  if (format.empty()) format = "cas";
  if (output.empty()) {
    if (input.empty()) Fatal("lintora-tape: reading standard input: name the output with -o\n");
    output = WithExtension(input, format);
  }

  const std::vector<unsigned char> file = ReadWholeFile(input, "lintora-tape");
  const TapeProgram program = TapeProgramOf(file, machine, have_name ? &name : nullptr);
  std::vector<unsigned char> bytes;
  if (format == "vz") {
    bytes = VzWithCommonMagic(file);
  } else if (format == "wav") {
    bytes = WavFile(TapeSamples(program));
  } else {
    bytes = program.machine == Machine::kLaser ? LaserCas(program) : GenieCas(program);
  }
  OutputFile sink;
  sink.Open(output);
  if (std::fwrite(bytes.data(), 1, bytes.size(), sink.stream()) != bytes.size()) {
    Fatal("Couldn't write output file.\n");
  }
  sink.Commit();
  if (program.machine == Machine::kGenie && program.name.size() > 1 && format != "vz") {
    std::fprintf(err, "lintora-tape: the Colour Genie keeps only the name's first character: %c\n", program.name[0]);
  }
  std::fprintf(err, "%s: %s tape for the %s written\n", output.c_str(), format.c_str(),
               program.machine == Machine::kLaser ? "Laser 100/200" : "Colour Genie");
  return 0;
}

}  // namespace lintora
