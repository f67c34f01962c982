#include "renumber/renumber_command.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/chars.h"
#include "base/escape.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "cli/arguments.h"
#include "cli/runner.h"
#include "files/output_file.h"
#include "renumber/program_lines.h"

namespace lintora {
namespace {

constexpr const char* kProgram = "lintora-renumber";
constexpr int kBadInput = 2;

constexpr const char* kUsage =
    "usage: lintora-renumber [-s first] [-i step] [-t type] [-c] [-o output] FILE\n"
    "  Numbers the lines of a BASIC source anew (FILE - for standard input), and\n"
    "  every line number its statements name with them (GOTO, GOSUB, THEN, ELSE,\n"
    "  IF's comma, ON ... GOTO, RESTORE, RUN, RESUME, LIST and DELETE ranges);\n"
    "  every other byte stays.\n"
    "  -s  the first line number (default 10); -i  the step (default 10)\n"
    "  -t  machine: 1 Laser 100/200 (default), 2 Colour Genie\n"
    "  -c  leave a line a statement computes (GOTO A*10) as it is, where it is\n"
    "      refused otherwise\n"
    "  -o  where the renumbered source goes (default standard output; the\n"
    "      input file itself renumbers it in place)\n"
    "  -h, --help  show this help (on Windows /? too); --version  show the version\n"
    "  Exit status: 0 renumbered, 2 a bad input or command line, or a failure\n"
    "  to read or write.\n";

[[noreturn]] void Bad(const std::string& message) { throw FatalError(std::string(kProgram) + ": " + message + "\n", kBadInput); }


int RenumberCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err, FileStore& files) {
  const Arguments args = ScanArguments(kProgram, argc, argv,
                                       {{'s', nullptr, true}, {'i', nullptr, true}, {'t', nullptr, true}, {'c'},
                                        {'o', nullptr, true}, {'h', "help"}},
                                       kBadInput);
  bool help = false, leave_computed = false;
  int first = 10, step = 10;
  Machine machine = Machine::kLaser;
  std::string output = "-";
  for (const FoundOption& option : args.options) {
    switch (option.letter) {
      case 'h': help = true; break;
      case 's': first = NumberOption(kProgram, option.value, 1, kMaxLineNumber, "-s", kBadInput); break;
      case 'i': step = NumberOption(kProgram, option.value, 1, kMaxLineNumber, "-i", kBadInput); break;
      case 't': machine = MachineOption(kProgram, option.value, kBadInput); break;
      case 'c': leave_computed = true; break;
      default: output = option.value; break;
    }
  }
  if (AnswerHelpOrVersion(help, args.version, kUsage, kProgram, out)) return 0;
  if (args.operands.size() != 1) Bad("give one input file (- for standard input)");
  const std::string path = args.operands[0].empty() ? "-" : args.operands[0];
  const std::string shown = path == "-" ? "standard input" : Printable(path);
  // The input is read as the conversion reads it, and kept: a line lintora
  // refuses ends the run as soon as it is read, with the rest unread.
  OpenedInput input = files.OpenInput(path == "-" ? "" : path);
  if (input.error != 0) Bad(shown + ": " + std::strerror(input.error));
  std::string source;
  std::string renumbered;
  try {
    ProgramLines program;
    if (input.bytes != nullptr) {
      source = *input.bytes;
      program = ReadProgramLines(source, machine);
    } else {
      program = ReadProgramLinesFrom(input.fd, machine, source);
    }
    files.CloseInput(input);
    renumbered = Renumbered(source, machine, program, NumberFrom(program, first, step), leave_computed);
    for (const ComputedName& go : program.spaced_gotos) {
      std::fprintf(err,
                   "%s:%lld:%d: warning: %s is no jump in lintora's file (it stores the name GO and TO; typed in, "
                   "it is GOTO): its number is left as it is; write GOTO\n",
                   shown.c_str(), static_cast<long long>(go.at.input_line), go.at.column, Printable(go.text).c_str());
    }
  } catch (const FatalError& error) {
    files.CloseInput(input);
    std::string why = error.what();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    Bad(shown + ": " + why);
  }
  if (output == "-") {
    if (!renumbered.empty() && std::fwrite(renumbered.data(), 1, renumbered.size(), out) != renumbered.size()) {
      CheckOutput(kProgram, out);
    }
    std::fflush(out);
    CheckOutput(kProgram, out);
    return 0;
  }
  OutputFile file(kProgram);
  files.OpenOutput(file, output);
  file.Write(renumbered.data(), renumbered.size());
  file.Commit();
  return 0;
}

}  // namespace

int RunLintoraRenumber(int argc, const char* const* argv, std::FILE* out, std::FILE* err, FileStore& files) {
  try {
    return RenumberCommand(argc, argv, out, err, files);
  } catch (const FatalError& error) {
    if (error.status() == 1) throw FatalError(error.what(), kBadInput, error.problem());
    throw;
  }
}

int RunLintoraRenumber(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  DiskFiles files;
  return RunLintoraRenumber(argc, argv, out, err, files);
}

}  // namespace lintora
