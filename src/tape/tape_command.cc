/*
 * Turns a command line into one output file per input. The options are parsed once; each input
 * then gets its own copy of the choices, from which the format and output name are settled before
 * the file is read, the tape built, written, committed and reported. MakeTape, WriteTape and
 * ReportTape pass a Tape value along and need no command line. For audio that value carries the
 * program and no finished bytes, so the sound is made only during the write.
 */
#include "tape/tape_command.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/chars.h"
#include "base/escape.h"
#include "base/fatal.h"
#include "base/paths.h"
#include "base/platform.h"
#include "cli/arguments.h"
#include "files/output_file.h"
#include "files/vz_reader.h"
#include "files/whole_file.h"
#include "tape/tape.h"

namespace lintora {
namespace {

constexpr const char* kProgram = "lintora-tape";

const char* const kTapeUsage =
    "usage: lintora-tape [-f cas|wav|vz] [-t 1|2] [-n name] [-o output] [FILE.vz...]\n"
    "  Writes the program of a .vz file (standard input when FILE is missing or -)\n"
    "  as a cassette image (cas), as audio the machine loads (wav), or as a .vz\n"
    "  file with the common magic VZF0 (vz).\n"
    "  -f  the format; else the extension of -o, which must then be .cas, .wav\n"
    "      or .vz; else cas\n"
    "  -t  the machine: 1 Laser 100/200, 2 Colour Genie; else the load address\n"
    "      decides (0x7AE9 Laser, 0x5801 Colour Genie)\n"
    "  -n  the name on the tape; else the .vz name, lower case put as upper case.\n"
    "      The Laser takes up to 16 characters; the Colour Genie keeps only the first\n"
    "  -o  the output file (- for standard output); else the input's name with\n"
    "      the format's extension (for vz: NAME-vzf0.vz, never the input itself)\n"
    "  -h, --help  show this help (on Windows /? too); --version  show the version\n"
    "  --  ends the options\n";

// The extension of the file name, in lower case.
// A format's word in lower case: formats are words of either case (WAV, wav).
std::string Lowered(std::string word) {
  // The inner cast keeps bytes of 0x80 and above from reaching ToLower as negative numbers where
  // char is signed.
  for (char& c : word) c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
  return word;
}

std::string Extension(const std::string& path) { return Lowered(ExtensionOf(path)); }

bool IsFormat(const std::string& name) { return name == "cas" || name == "wav" || name == "vz"; }

// `format` and `output` may stay empty until ChooseOutput fills them, and `input` is set only on
// the copy made for each file.
struct Choices {
  bool help = false;
  bool version = false;
  std::string format, output, input, name;
  std::vector<std::string> inputs;  ///< the files of the command line, "" for standard input
  // Tells `-n ""` from no -n at all: the first hands MakeTape a pointer to an empty name, the
  // second a null pointer.
  bool have_name = false;
  Machine machine = Machine::kUnknown;
};

Choices ParseTapeArguments(int argc, const char* const* argv) {
  const Arguments args = ScanArguments(kProgram, argc, argv,
                                       {{'f', nullptr, true}, {'t', nullptr, true}, {'n', nullptr, true},
                                        {'o', nullptr, true}, {'h', "help"}});
  Choices c;
  c.version = args.version;
  for (const FoundOption& option : args.options) {
    const std::string& value = option.value;
    switch (option.letter) {
      case 'h': c.help = true; break;
      case 'f':
        // Tested and stored in lower case, because later comparisons are exact: `-f WAV` is kept
        // as `wav`.
        if (!IsFormat(Lowered(value))) {
          Fatal("%s: unknown format %s: use cas, wav or vz\n", kProgram, Printable(value).c_str());
        }
        c.format = Lowered(value);
        break;
      case 't':
        c.machine = MachineOption(kProgram, value);
        break;
      case 'n':
        // The name goes on the tape byte for byte, and the machines have no
        // character for a byte of UTF-8 text or a control code.
        for (std::size_t at = 0; at < value.size(); ++at) {
          const auto byte = static_cast<unsigned char>(value[at]);
          if (byte >= 0x20 && byte < 0x7F) continue;
          std::size_t length = 1;
          // Takes the continuation bytes along with a lead byte, so that the message shows the
          // whole character. For the bytes 41 C3 89 the scan stops at C3 with a length of 2. A
          // control code or a stray 0x80 to 0xBF keeps length 1, and the bound on `at + length`
          // covers a sequence cut short.
          while (byte >= 0xC0 && at + length < value.size() && (static_cast<unsigned char>(value[at + length]) & 0xC0) == 0x80) {
            ++length;
          }
          Fatal("%s: -n %s: the machines have no character for %s: give a name of ASCII letters, digits and signs\n",
                kProgram, Printable(value).c_str(), Printable(value.substr(at, length)).c_str());
        }
        c.name = value;
        c.have_name = true;
        break;
      // Takes -o, the one letter given to ScanArguments that has no case of its own.
      default:
        // An empty name is a file that cannot be opened, as for lintora,
        // not the name made from the input's.
        if (value.empty()) Fatal("%s: : cannot open: %s\n", kProgram, std::strerror(ENOENT));
        c.output = value;
        break;
    }
  }
  c.inputs = args.operands;
  if (c.inputs.empty()) c.inputs.emplace_back();  // standard input
  // From here on an empty string means standard input, whether the operand was missing or was `-`.
  for (std::string& input : c.inputs) {
    if (input == "-") input.clear();
  }
  // `-o -` is refused with several inputs too: tapes are not joined on standard output.
  if (c.inputs.size() > 1 && !c.output.empty()) {
    Fatal("%s: -o names one tape: give one file with it (each of several gets a name of its own)\n", kProgram);
  }
  return c;
}

// Settles the format and the output name, which must not replace the input in `files`.
void ChooseOutput(Choices& c, const FileStore& files) {
  // The extension counts only without -f, so `-f wav -o game.cas` writes audio under that name.
  // `-o -` has no extension to read and falls through to cas.
  if (c.format.empty() && !c.output.empty() && c.output != "-") {
    const std::string ext = Extension(c.output);
    if (!IsFormat(ext)) {
      Fatal("%s: cannot tell the format from %s: give -f cas, wav or vz\n", kProgram, Printable(c.output).c_str());
    }
    c.format = ext;
  }
  if (c.format.empty()) c.format = "cas";
  // Needs the format settled above, since the name is built from it: GAME.vz becomes GAME.cas by
  // default and GAME-vzf0.vz for vz.
  if (c.output.empty()) {
    if (c.input.empty()) Fatal("%s: reading standard input: name the output with -o\n", kProgram);
    c.output = StemOf(c.input) + (c.format == "vz" ? "-vzf0.vz" : "." + c.format);
  }
  // Covers derived names as well as given ones: an input called GAME.cas would otherwise be its
  // own default output.
  if (files.WouldReplace(c.output, c.input, OpenedInput{})) {
    Fatal("%s: %s: the output would replace the input: give another name with -o\n", kProgram,
          c.input.empty() ? "standard input" : Printable(c.input).c_str());
  }
}

// The command that loads the tape on its machine: the name if it can be typed.
std::string LoadCommand(const TapeProgram& program) {
  // Only the character the Colour Genie keeps is tested and shown, so the name `Gold` gives CLOAD
  // "G" there but a bare CLOAD on the Laser, where the lower-case letters count. An empty name is
  // no error for substr(0, 1) and also ends as a bare CLOAD.
  const std::string name = program.machine == Machine::kGenie ? program.name.substr(0, 1) : program.name;
  bool typeable = !name.empty();
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    typeable = typeable && c >= ' ' && c < 0x7F && c != '"' && !IsLower(c);
  }
  return typeable ? "CLOAD \"" + name + "\"" : "CLOAD";
}

}  // namespace

// `name` may be null when none was given. A vz result has only `bytes` set: its machine and load
// command keep their defaults and say nothing about the file. A format other than vz and wav is
// built as cas.
Tape MakeTape(const std::vector<unsigned char>& file, const std::string& shown, const std::string& format,
              Machine machine, const std::string* name, std::FILE* err) {
  Tape tape;
  if (format == "vz") {
    CheckVzFile(file, shown);
    tape.bytes = VzWithCommonMagic(file);
    return tape;
  }
  const TapeProgram program = TapeProgramOf(file, machine, name, shown);
  const Machine named = MachineAt(program.start);
  // Warns only when -t contradicts an address known to belong to the other machine, such as 0x7AE9
  // with `-t 2`. An address MachineAt does not know passes silently, and the tape is made in
  // either case.
  if (machine != Machine::kUnknown && named != Machine::kUnknown && named != machine) {
    std::fprintf(err, "%s: %s: warning: load address 0x%04X is the %s's; written for the %s as -t asks\n", kProgram,
                 shown.c_str(), program.start, MachineName(named), MachineName(machine));
  }
  if (format == "wav") {
    tape.wav = true;
  } else {
    tape.bytes = program.machine == Machine::kLaser ? LaserCas(program) : GenieCas(program);
  }
  tape.machine = program.machine;
  tape.load_command = LoadCommand(program);
  // WriteTape makes the audio from this copy, and TapeOne takes the tape's name from it.
  tape.program = program;
  if (program.machine == Machine::kGenie && program.name.size() > 1) {
    tape.first_character_only = program.name.substr(0, 1);
  }
  return tape;
}

void WriteTape(const Tape& tape, const ByteSink& sink) {
  if (tape.wav) {
    WriteWav(tape.program, sink);
  } else {
    sink(tape.bytes.data(), tape.bytes.size());
  }
}

// `format` must be the one given to MakeTape: the vz branch returns first because such a tape has
// no load command to show.
void ReportTape(const Tape& tape, const std::string& format, const std::string& output, std::FILE* err) {
  const std::string shown = output == "-" ? "standard output" : Printable(output);
  if (format == "vz") {
    std::fprintf(err, "%s: .vz file with the magic VZF0 written\n", shown.c_str());
    return;
  }
  if (!tape.first_character_only.empty()) {
    std::fprintf(err, "%s: the Colour Genie keeps only the name's first character: %s\n", kProgram,
                 Printable(tape.first_character_only).c_str());
  }
  std::fprintf(err, "%s: %s tape for the %s written; load it with %s\n", shown.c_str(), format.c_str(),
               MachineName(tape.machine), tape.load_command.c_str());
}

namespace {

// Makes the tape of one file of the command line, as if it were the only one.
int TapeOne(Choices& c, std::FILE* err, FileStore& files, TapeResult* result) {
  ChooseOutput(c, files);
  const std::string shown = c.input.empty() ? "standard input" : Printable(c.input);
  const std::vector<unsigned char> file = files.ReadWhole(c.input, kProgram);
  const Tape tape = MakeTape(file, shown, c.format, c.machine, c.have_name ? &c.name : nullptr, err);
  OutputFile sink(kProgram);
  // Opened only after MakeTape has returned, so an input it refuses never gets as far as the
  // output file.
  files.OpenOutput(sink, c.output);
  WriteTape(tape, [&](const unsigned char* bytes, std::size_t size) { sink.Write(bytes, size); });
  sink.Commit();
  ReportTape(tape, c.format, c.output, err);
  // With several inputs each tape overwrites the result of the one before; a vz file leaves it as
  // it was.
  if (result != nullptr && c.format != "vz") *result = {tape.machine, tape.program.name, tape.load_command};
  return 0;
}

}  // namespace

int RunLintoraTape(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  DiskFiles disk;
  // The fifth argument selects the overload below, so this is no recursion.
  return RunLintoraTape(argc, argv, out, err, disk);
}

int RunLintoraTape(int argc, const char* const* argv, std::FILE* out, std::FILE* err, FileStore& files,
                   TapeResult* result) {
  Choices c = ParseTapeArguments(argc, argv);
  if (AnswerHelpOrVersion(c.help, c.version, kTapeUsage, kProgram, out)) return 0;
  return ForEachFile(c.inputs, err, [&](const std::string& input) {
    // A fresh copy for each file, because ChooseOutput stores the derived name in it. With A.vz
    // and B.vz a shared one would still hold A.cas when B's turn came.
    Choices one = c;
    one.input = input;
    return TapeOne(one, err, files, result);
  });
}

}  // namespace lintora
