#include "list/list_command.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/escape.h"
#include "base/fatal.h"
#include "base/platform.h"
#include "base/limits.h"
#include "cli/arguments.h"
#include "cli/runner.h"
#include "files/output_file.h"
#include "files/vz_reader.h"
#include "files/whole_file.h"
#include "list/listing.h"
#include "list/machine_view.h"
#include "list/text_form.h"
#include "tokenizer/keywords.h"
#include "tokenizer/line_references.h"

namespace lintora {
namespace {

constexpr const char* kProgram = "lintora-list";

const char* const kListUsage =
    "usage: lintora-list [-u [--codes]] [-v] [--as-typed] [--labels] [-o OUTPUT] [FILE...]\n"
    "  Prints the BASIC program of a .vz file (standard input when FILE is\n"
    "  missing or -) as numbered source text that lintora converts back.\n"
    "  --as-typed  print text that lintora --as-typed converts back: blanks\n"
    "      where they are stored, any line number, keywords as typed\n"
    "  --labels  print labels-mode source (for lintora -l): each line that a\n"
    "      GOTO, GOSUB, THEN, ... names gets a label, @l100, used in its place\n"
    "  -u  print as the machine's LIST shows it: its keywords, its blanks,\n"
    "      block graphics as Unicode, inverse characters shown as such\n"
    "  --codes  with -u, every byte above 0x7F in a string as {XX}, for a\n"
    "      program that draws the machine's screen\n"
    "  -v  print a summary of the file before the listing\n"
    "  -o OUTPUT  write the listing to OUTPUT (- standard output), replaced\n"
    "      only when every file is listed\n"
    "  -h, --help  show this help (on Windows /? too); --version  show the version\n"
    "  --  ends the options\n";

ListSummary SummaryOf(const VzProgram& program) {
  const VzHeader& h = program.header;
  ListSummary summary;
  // A chain that breaks still has its good part: up to the last good line.
  std::size_t end_offset = program.end_offset;
  summary.broken = !program.error.empty();
  if (summary.broken) {
    end_offset = program.lines.empty()
                     ? kVzHeaderSize
                     : program.lines.back().body + program.lines.back().body_size + 1;
  }
  summary.machine = h.machine;
  summary.name = h.name;
  summary.load_address = h.load_address;
  summary.size = static_cast<int>(end_offset - kVzHeaderSize);
  summary.end_address = h.load_address + summary.size;
  summary.lines = program.lines.size();
  const Machine machine = h.machine == Machine::kGenie ? Machine::kGenie : Machine::kLaser;
  for (const MemorySize& memory : kMemorySizes) {
    if (memory.machine == machine) summary.fits.push_back({&memory, summary.end_address - 1 <= memory.top});
  }
  return summary;
}

void PrintSummary(std::FILE* out, const ListSummary& summary, bool terminal) {
  std::fprintf(out, "machine:      %s\n", MachineName(summary.machine));
  std::fprintf(out, "name:         %s\n", Printable(summary.name, terminal).c_str());
  std::fprintf(out, "load address: 0x%04X\n", summary.load_address);
  std::fprintf(out, "program size: %d bytes%s\n", summary.size, summary.broken ? " (up to the break)" : "");
  std::fprintf(out, "end address:  0x%04X\n", summary.end_address);
  std::fprintf(out, "lines:        %zu\n", summary.lines);
  std::string fits;
  for (const auto& [memory, fit] : summary.fits) {
    char text[80];
    std::snprintf(text, sizeof text, "%s%s (to 0x%04X): %s", fits.empty() ? "" : "; ", memory->model, memory->top,
                  fit ? "yes" : "no");
    fits += text;
  }
  std::fprintf(out, "fits:         %s\n\n", fits.c_str());
}

// Why numbered source text cannot carry this line number after `previous`;
// nullptr when it can.
const char* NumberProblem(int number, int previous) {
  if (number == 0) return "line 0 cannot be written in numbered source";
  if (number > kMaxLineNumber) return "a line number above 9999 cannot be written in numbered source";
  if (number <= previous) return "line numbers out of order cannot be written in numbered source";
  return nullptr;
}

// Why text for lintora --as-typed cannot carry this line number after the
// numbers before it; nullptr when it can.
const char* TypedNumberProblem(int number, int previous) {
  if (number > kMaxTypedLineNumber) return "a line number above 65529, which typing refuses";
  if (number == previous) return "a line number twice: typed in, the second line replaces the first";
  if (number < previous) return "line numbers out of order: typed in, the line goes in its place";
  return nullptr;
}

struct Choices {
  bool help = false;
  bool version = false;
  bool for_person = false;
  bool summary = false;
  bool as_typed = false;
  bool labels = false;
  bool codes = false;
  std::string output = "-";        ///< where the listing goes
  std::vector<std::string> paths;  ///< the files, each listed as if alone; "" or - for standard input
};

Choices ParseListArguments(int argc, const char* const* argv) {
  const Arguments args = ScanArguments(kProgram, argc, argv,
                                       {{'u'}, {'v'}, {'h', "help"}, {'T', "as-typed", false, true},
                                        {'L', "labels", false, true}, {'C', "codes", false, true}, {'o', nullptr, true}});
  Choices choices;
  choices.version = args.version;
  for (const FoundOption& option : args.options) {
    switch (option.letter) {
      case 'h': choices.help = true; break;
      case 'u': choices.for_person = true; break;
      case 'v': choices.summary = true; break;
      case 'L': choices.labels = true; break;
      case 'C': choices.codes = true; break;
      case 'o': choices.output = option.value; break;
      default: choices.as_typed = true; break;
    }
  }
  // An option that would change nothing is refused, not passed over.
  const bool listing = !choices.help && !choices.version;
  if (listing && choices.codes && !choices.for_person) {
    Fatal(Problem("codes-without-u"), "%s: --codes goes with -u: it shows a string's bytes as -u prints them\n", kProgram);
  }
  if (listing && choices.labels && choices.for_person) {
    Fatal(Problem("u-with-labels"),
          "%s: -u and --labels do not go together: -u prints what the machine's LIST shows, which has no labels\n",
          kProgram);
  }
  choices.paths = args.operands;
  if (choices.paths.empty()) choices.paths.emplace_back();  // standard input
  return choices;
}

// Keeps a note of the listing about line `number` (-1: the file), where the
// caller asked for the result.
void Note(ListResult* result, int number, const char* id, std::string detail = {}) {
  if (result != nullptr) result->notes.push_back({number, id, std::move(detail)});
}

// Tells that no source text gives line `number`'s bytes exactly, and why.
void TellNotExact(std::FILE* err, ListResult* result, const std::string& shown, int number, const std::string& reason) {
  std::fprintf(err, "%s: %s: line %d: no source text converts back to these bytes (%s); printed the closest\n",
               kProgram, shown.c_str(), number, reason.c_str());
  Note(result, number, "not-exact", reason);
}

// The file as a BASIC program; ends the run when it is none.
VzProgram ReadBasicFile(const std::vector<unsigned char>& file, const std::string& shown, std::FILE* err,
                        ListResult* result) {
  VzHeader header;
  if (!ReadVzHeader(file, header)) {
    Fatal(Problem("vz-too-short", 0, "", static_cast<long long>(file.size()), kVzHeaderSize),
          "%s: %s: file too short for a .vz header\n", kProgram, shown.c_str());
  }
  if (header.type == kVzMachineCodeType) {
    Fatal(Problem("vz-machine-code", 0, "", header.type), "%s: %s: a machine-code file (type 0xF1): there is no BASIC "
          "program in it\n", kProgram, shown.c_str());
  }
  if (header.type != kVzBasicType) {
    Fatal(Problem("vz-not-basic", 0, "", header.type), "%s: %s: not a BASIC file (type 0x%02X)\n", kProgram,
          shown.c_str(), header.type);
  }
  if (header.machine == Machine::kUnknown) {
    std::fprintf(err, "%s: %s: warning: load address 0x%04X is neither machine's; read as a Laser program\n",
                 kProgram, shown.c_str(), header.load_address);
    Note(result, -1, "unknown-load-address", std::to_string(header.load_address));
  }
  return ReadVzProgram(file);
}

}  // namespace

namespace {

// Lists one file of the command line, as if it were the only one.
int ListPath(const Choices& choices, const std::string& path, std::FILE* out, std::FILE* err, const FileStore& files,
             ListResult* result) {
  const std::string shown = path.empty() || path == "-" ? "standard input" : Printable(path);
  const std::vector<unsigned char> file = files.ReadWhole(path, kProgram);
  ListForm form;
  form.for_person = choices.for_person;
  form.summary = choices.summary;
  form.terminal = out == stdout && platform::IsTerminal(platform::kStandardOutput);
  form.as_typed = choices.as_typed;
  form.labels = choices.labels;
  form.codes = choices.codes;
  form.reverse_video = form.terminal && platform::TerminalTakesEscapes(platform::kStandardOutput);
  return ListFile(file, shown, form, out, err, result);
}

}  // namespace

int RunLintoraList(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  return RunLintoraList(argc, argv, out, err, DiskFiles());
}

int RunLintoraList(int argc, const char* const* argv, std::FILE* out, std::FILE* err, const FileStore& files,
                   ListResult* result) {
  const Choices choices = ParseListArguments(argc, argv);
  if (AnswerHelpOrVersion(choices.help, choices.version, kListUsage, kProgram, out)) return 0;
  if (choices.output == "-") {
    return ForEachFile(choices.paths, err, [&](const std::string& path) {
      return ListPath(choices, path, out, err, files, result);
    });
  }
  // -o: one file for the whole listing, in place once complete; never an input.
  for (const std::string& path : choices.paths) {
    if (!path.empty() && path != "-" && platform::SameFile(choices.output, path)) {
      Fatal(Problem("output-replaces-input"), "%s: %s: the output would replace the input: give another name with -o\n", kProgram,
            Printable(choices.output).c_str());
    }
  }
  OutputFile listing(kProgram);
  listing.Open(choices.output);
  const int status = ForEachFile(choices.paths, err, [&](const std::string& path) {
    return ListPath(choices, path, listing.stream(), err, files, result);
  });
  if (status == 0) listing.Commit();
  return status;
}

namespace {

// A line number's label.
std::string LabelOf(int number) { return "l" + std::to_string(number); }

// The program as labels-mode source: every line a reference names gets a
// label from its number, and each such reference names the label.
void ListWithLabels(const std::vector<unsigned char>& file, const VzProgram& program, Machine machine,
                    const std::string& shown, const ListForm& form, std::FILE* out, std::FILE* err,
                    ListResult* result) {
  std::set<int> numbers, named;
  for (const VzLine& line : program.lines) numbers.insert(line.number);
  std::vector<std::vector<LineReference>> references;
  std::vector<std::vector<ComputedReference>> computed(program.lines.size());
  for (std::size_t n = 0; n < program.lines.size(); ++n) {
    const VzLine& line = program.lines[n];
    references.push_back(LineReferences(file.data() + line.body, line.body_size, machine, computed[n]));
    for (const LineReference& r : references.back()) {
      if (numbers.count(r.target) != 0) named.insert(r.target);
    }
  }
  for (std::size_t n = 0; n < program.lines.size(); ++n) {
    const VzLine& line = program.lines[n];
    const unsigned char* body = file.data() + line.body;
    for (const LineReference& r : references[n]) {
      if (numbers.count(r.target) == 0) {
        std::fprintf(err, "%s: %s: line %d: %d names no line of the program: left as it is\n", kProgram,
                     shown.c_str(), line.number, r.target);
        Note(result, line.number, "names-no-line", std::to_string(r.target));
      }
    }
    for (const ComputedReference& c : computed[n]) {
      std::fprintf(err, "%s: %s: line %d: %s takes no line number here (computed or missing): left as it is\n",
                   kProgram, shown.c_str(), line.number, c.keyword.c_str());
      Note(result, line.number, "computed-line", c.keyword);
    }
    std::vector<std::size_t> text_at;  // where each body byte's text begins in the listed text
    const ListedLine listed =
        ListBody(body, line.body_size, machine, kBufSize,
                 {.as_typed = form.as_typed, .terminal = form.terminal, .start = TextStart::kAfterLabel}, &text_at);
    // In labels mode an @ begins a reference: one that stands for itself
    // gets a backslash, and the inverse @ is written \" rather than %@.
    std::string text;
    std::vector<std::size_t> moved(listed.text.size() + 1);  // each listed character's place in `text`
    for (std::size_t i = 0; i < listed.text.size(); ++i) {
      const bool after_percent = !form.as_typed && i > 0 && listed.text[i - 1] == '%';
      moved[i] = text.size();
      if (listed.text[i] == '@' && after_percent) {
        text.back() = '\\';
        text += '"';
        continue;
      }
      if (listed.text[i] == '@' && (i == 0 || listed.text[i - 1] != '\\')) text += '\\';
      text += listed.text[i];
    }
    moved[listed.text.size()] = text.size();
    // Each reference to a line of the program names its label, where its
    // digits stand, from the last so that the places before stay.
    for (auto r = references[n].rbegin(); r != references[n].rend(); ++r) {
      if (numbers.count(r->target) == 0) continue;
      const std::size_t from = moved[text_at[r->at]];
      const std::size_t after = moved[text_at[r->at + r->length - 1]] + 1;  // digits are a character each
      // A name ends at a blank, a colon or the line's end; lintora drops
      // the blank. (As typed, a name ends where a keyword begins too.)
      const bool ended = form.as_typed || after == text.size() || text[after] == ' ' || text[after] == ':';
      text.replace(from, after - from, "@" + LabelOf(r->target) + (ended ? "" : " "));
    }
    // A line that begins with a digit, or one a reference names, starts with its label.
    const bool labelled =
        named.count(line.number) != 0 || (!text.empty() && IsDigit(static_cast<unsigned char>(text[0])));
    const std::string source = (labelled ? "@" + LabelOf(line.number) + ": " : std::string()) + text;
    std::fwrite(source.data(), 1, source.size(), out);
    std::fputc('\n', out);
    CheckOutput(kProgram, out);
    if (!listed.exact) {
      TellNotExact(err, result, shown, line.number, listed.reason);
    } else if (source.size() > static_cast<std::size_t>(kMaxLineLength)) {
      std::fprintf(err, "%s: %s: line %d: with its labels the line is longer than a line may be\n", kProgram,
                   shown.c_str(), line.number);
      Note(result, line.number, "too-long-with-labels");
    } else if (text.empty()) {
      std::fprintf(err, "%s: %s: line %d: an empty line, which labels mode does not keep\n", kProgram,
                   shown.c_str(), line.number);
      Note(result, line.number, "empty-line");
    }
  }
}

}  // namespace

int ListFile(const std::vector<unsigned char>& file, const std::string& shown, const ListForm& form, std::FILE* out,
             std::FILE* err, ListResult* result) {
  const VzProgram program = ReadBasicFile(file, shown, err, result);
  const ListSummary summary = SummaryOf(program);
  if (result != nullptr) result->summary = summary;
  if (form.summary) PrintSummary(out, summary, form.terminal);
  if (form.labels && !form.for_person) {
    const Machine machine = program.header.machine == Machine::kGenie ? Machine::kGenie : Machine::kLaser;
    ListWithLabels(file, program, machine, shown, form, out, err, result);
    if (std::fflush(out) != 0) CheckOutput(kProgram, out);
    if (!program.error.empty()) Fatal(program.problem, "%s: %s: %s\n", kProgram, shown.c_str(), program.error.c_str());
    return 0;
  }
  const Machine machine = program.header.machine == Machine::kGenie ? Machine::kGenie : Machine::kLaser;
  const bool terminal = form.terminal;
  const PersonStyle style{form.reverse_video, form.codes};
  int previous = -1;
  for (const VzLine& line : program.lines) {
    const unsigned char* body = file.data() + line.body;
    char number[16];
    const int digits = std::snprintf(number, sizeof number, "%d", line.number);
    if (form.for_person) {
      const MachineLine shown_line = ShowBody(body, line.body_size, machine, style);
      std::fprintf(out, "%s %s\n", number, shown_line.text.c_str());
      CheckOutput(kProgram, out);
      if (shown_line.stopped_at >= 0) {
        std::fprintf(err,
                     "%s: %s: line %d: the Laser's LIST stops the line at %s, a code its keyword table leaves "
                     "blank; the rest is not shown\n",
                     kProgram, shown.c_str(), line.number, Spelling(shown_line.stopped_at, machine).c_str());
        Note(result, line.number, "list-stops", Spelling(shown_line.stopped_at, machine));
      }
      if (shown_line.garbled) {
        std::fprintf(err,
                     "%s: %s: line %d: the machine's LIST takes back the four characters before a ' stored alone, "
                     "and fewer stand before it here: it shows what an earlier line left; shown from the '\n",
                     kProgram, shown.c_str(), line.number);
        Note(result, line.number, "list-garbles");
      }
      continue;
    }
    const std::size_t room = static_cast<std::size_t>(kMaxLineLength - digits - 1);
    const ListedLine listed = ListBody(body, line.body_size, machine, room, {.as_typed = form.as_typed, .terminal = terminal});
    std::fputs(number, out);
    if (!listed.text.empty()) {
      std::fputc(' ', out);
      std::fwrite(listed.text.data(), 1, listed.text.size(), out);
    }
    std::fputc('\n', out);
    CheckOutput(kProgram, out);
    if (!listed.exact) {
      TellNotExact(err, result, shown, line.number, listed.reason);
    } else if (listed.escaped) {
      std::fprintf(err, "%s: %s: line %d: control bytes and bytes above 0x7F shown as {XX}; written to a file, the "
                   "listing keeps them\n",
                   kProgram, shown.c_str(), line.number);
      Note(result, line.number, "shown-as-codes");
    }
    const char* problem =
        form.as_typed ? TypedNumberProblem(line.number, previous) : NumberProblem(line.number, previous);
    if (problem != nullptr) {
      std::fprintf(err, "%s: %s: line %d: %s\n", kProgram, shown.c_str(), line.number, problem);
      Note(result, line.number, "line-number", problem);
    }
    previous = line.number;
  }
  if (std::fflush(out) != 0) CheckOutput(kProgram, out);
  if (!program.error.empty()) Fatal(program.problem, "%s: %s: %s\n", kProgram, shown.c_str(), program.error.c_str());
  return 0;
}

}  // namespace lintora
