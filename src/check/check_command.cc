#include "check/check_command.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/escape.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "base/platform.h"
#include "check/check_report.h"
#include "check/check_source.h"
#include "check/checker.h"
#include "check/finding_store.h"
#include "check/label_traps.h"
#include "cli/arguments.h"
#include "cli/runner.h"
#include "convert/conversion.h"
#include "base/chars.h"
#include "files/file_store.h"
#include "files/output_file.h"

namespace lintora {
namespace {

constexpr const char* kProgram = kCheckProgram;
constexpr int kBadInput = 2;

const std::string kCheckUsage =
    "usage: lintora-check [-t type] [-l] [-s line] [-i incr] [-W no-KIND] [--as-typed] [--fix] [-o output] FILE...\n"
    "  Reads BASIC source as lintora does (FILE - for standard input) and tells,\n"
    "  as FILE:LINE:COLUMN: warning: ... [KIND], every line that the machine will\n"
    "  not run as it would the same text typed in, and as error: where the\n"
    "  machine surely stops (kinds syntax and type).\n"
    "  -t  machine: 1 Laser 100/200 (default), 2 Colour Genie\n"
    "  -l  labels mode; -s first line number (default 10), -i step (default 2)\n"
    "  -W no-KIND  do not look for KIND (-W KIND looks again); the kinds:\n" +
    KindList(6, 76) +
    "  --as-typed  check for lintora --as-typed, which stores each line as\n"
    "      typing stores it: what typing does that the writer may not mean\n"
    "  --fix  write the source with what can be fixed fixed, to -o (default\n"
    "      standard output); what cannot be fixed is still reported\n"
    "  -h, --help  show this help (on Windows /? too); --version  show the version\n"
    "  Exit status: 0 nothing found, 1 findings, 2 a bad input or command line,\n"
    "  or a failure to read or write.\n";

[[noreturn]] void Bad(const std::string& message) { CheckFailure(message); }

struct Choices {
  bool help = false;
  bool version = false;
  bool fix = false;
  ConversionRules rules;
  KindSet kinds = KindSet().set();
  std::vector<std::string> inputs;  ///< each checked as if alone; - for standard input
  std::string output = "-";
};


Choices ParseCheckArguments(int argc, const char* const* argv) {
  const Arguments args = ScanArguments(kProgram, argc, argv,
                                       {{'t', nullptr, true}, {'l'}, {'s', nullptr, true}, {'i', nullptr, true},
                                        {'o', nullptr, true}, {'W', nullptr, true}, {'h', "help"},
                                        {'F', "fix", false, true}, {'T', "as-typed", false, true}},
                                       kBadInput);
  Choices c;
  c.version = args.version;
  for (const FoundOption& option : args.options) {
    const std::string& v = option.value;
    switch (option.letter) {
      case 'h': c.help = true; break;
      case 'F': c.fix = true; break;
      case 'T': c.rules.as_typed = true; break;
      case 'l': c.rules.labels = true; break;
      case 't': c.rules.machine = MachineOption(kProgram, v, kBadInput); break;
      case 's': c.rules.first_line = NumberOption(kProgram, v, 0, kMaxLineNumber, "-s", kBadInput); break;
      case 'i': c.rules.step = NumberOption(kProgram, v, 1, kMaxLineStep, "-i", kBadInput); break;
      case 'o': c.output = v; break;
      default: {
        const bool off = v.rfind("no-", 0) == 0;
        Kind kind;
        if (!KindOf(off ? v.substr(3) : v, kind)) Bad("-W " + Printable(v) + ": no such kind (lintora-check -h lists them)");
        c.kinds.set(static_cast<std::size_t>(kind), !off);
      }
    }
  }
  if (c.help || c.version) return c;
  if (args.operands.empty()) Bad("give an input file, or several (- for standard input)");
  for (const std::string& operand : args.operands) {
    c.inputs.push_back(operand.empty() ? "-" : operand);  // '' is standard input, as for lintora
  }
  if (c.output != "-" && !c.fix) Bad("-o is where --fix writes: give --fix too");
  if (c.output != "-" && c.inputs.size() > 1) Bad("-o is where --fix writes one file: give one input file with it");
  // Each fixed text needs a place of its own: -o names one, and on standard
  // output they would run together into one text.
  if (c.fix && c.inputs.size() > 1) {
    Bad("--fix writes one file's fixed text, to standard output or -o: give one input file with it");
  }
  return c;
}

// lintora's own refusal `message` as editors read the findings: its line
// (that of `problem` where it names one, else the line the conversion had
// reached), its column (1, or that of what it is about where the error tells
// it: a label defined twice) and its text without the "line N: " lintora
// begins it with.
struct PlacedError {
  LineCount line;
  long long column;
  std::string text;
};
PlacedError PlaceError(LineCount reached, const std::string& message, const Problem& problem) {
  const MessageParts parts = PartsOf(message);
  PlacedError placed{reached > 0 ? reached : 1, 1, parts.text};
  if (parts.line > 0) placed.line = problem.line > 0 ? problem.line : parts.line;
  if (problem.column > 0) {
    placed.line = problem.line;
    placed.column = problem.column;
  }
  return placed;
}

// Passes each line on to the checker, and keeps the BASIC line number each
// physical line gets (with `numbers`) and where the statement text of the
// line in hand begins.
class LinesSeen : public LineObserver {
 public:
  LinesSeen(LineObserver& checker, std::vector<std::pair<long long, int>>* numbers)
      : checker_(checker), numbers_(numbers) {}
  void Before(const LineInHand& line) override {
    if (numbers_ != nullptr) numbers_->emplace_back(line.PhysicalLine(), line.Number());
    text_start_ = line.BytesBefore() + 1;
    ++lines_;
    checker_.Before(line);
  }
  void After(const LineInHand& line) override { checker_.After(line); }
  /// Where the statement text of the last line shown begins in the source's line text.
  int TextStart() const { return text_start_; }
  /// The lines shown so far.
  long long Lines() const { return lines_; }

 private:
  LineObserver& checker_;
  std::vector<std::pair<long long, int>>* numbers_;
  int text_start_ = 0;
  long long lines_ = 0;
};

// The error lintora-check gives for lintora's refusal `error` of the
// conversion `c`: for an undefined label, the reference's name, its '@'
// and what to write; else lintora's own message, at its line.
struct Refused {
  std::string line;     ///< FILE:LINE:COLUMN: error: MESSAGE
  std::string message;  ///< MESSAGE alone
  LineCount at = 1;     ///< its physical line
  Problem problem;      ///< with its line, and its column where the error tells one
};
Refused RefusedAs(const std::string& shown, const Conversion& c, const LinesSeen& numbering, const FatalError& error) {
  Refused refused;
  refused.problem = error.problem();
  const PlacedError placed = PlaceError(c.source.input_line, error.what(), error.problem());
  refused.at = placed.line;
  refused.message = placed.text;
  refused.problem.line = placed.line;  // its column stays 0 where the error tells none
  long long column = placed.column;
  if (error.problem().id == "undefined-label" && numbering.Lines() > 0) {
    const char* text = c.source.line_text.data() + numbering.TextStart();
    const UndefinedLabel label = FindUndefinedLabel(c.labels, text, c.rules.machine, c.rules.as_typed);
    if (label.at >= 0) {
      const SourcePosition p = PositionOf(c.source, numbering.TextStart() + label.at);
      refused.at = p.input_line;
      refused.problem.line = p.input_line;
      refused.problem.column = column = p.column;
      refused.message = label.message;
    }
  }
  refused.line = shown + ":" + std::to_string(refused.problem.line) + ":" + std::to_string(column) +
                 ": error: " + refused.message + "\n";
  return refused;
}

// Checks the input as `c` says, after the command line; with no `err`, the
// result is only given as data in `result`.
int CheckInput(const Choices& c, CheckedSource& input, const std::string& shown, std::FILE* out, std::FILE* err,
               FileStore& files, CheckResult* result) {
  std::unique_ptr<Conversion> conversion(new Conversion);  // default-initialised: the big buffers need no zeroing
  conversion->rules = c.rules;
  conversion->warnings = nullptr;
  const auto checker = std::make_unique<Checker>(c.rules.machine, !c.rules.labels, c.rules.as_typed, c.kinds);
  std::vector<std::pair<long long, int>> numbers;
  LinesSeen numbering(*checker, result != nullptr ? &numbers : nullptr);
  conversion->observer = &numbering;
  LineFindings line_findings;
  checker->SendLineFindings([&](Finding&& f) { line_findings.Add(f); });
  if (input.bytes != nullptr) {
    conversion->source.in.AttachBytes(reinterpret_cast<const unsigned char*>(input.bytes->data()),
                                      input.bytes->size());
  } else {
    conversion->source.in.Attach(input.fd);
  }
  std::vector<std::uint64_t> cuts;
  if (c.kinds[static_cast<std::size_t>(Kind::kBytes)]) conversion->source.in.KeepCuts(&cuts);
  // lintora's refusal: the findings of the lines before it are still told,
  // then the error and the summary, and nothing is fixed.
  std::unique_ptr<Refused> refused;
  try {
    RunPasses(*conversion);
  } catch (const FatalError& error) {
    // The program's own failures (writing what it holds) are not the input's.
    if (std::string_view(error.what()).rfind(std::string(kProgram) + ": ", 0) == 0) throw;
    refused = std::make_unique<Refused>(RefusedAs(shown, *conversion, numbering, error));
  }
  if (refused == nullptr) checker->Finish(Done(*conversion));

  // The lines' findings and the program's, merged in the order of the source
  // (a line's first where they stand at the same place).
  std::vector<Finding> program_findings = checker->Findings();
  if (c.kinds[static_cast<std::size_t>(Kind::kBytes)]) {
    std::vector<Finding> dropped = DroppedBytes(input, conversion->source.in, cuts, shown);
    if (!dropped.empty()) {
      program_findings.insert(program_findings.end(), std::make_move_iterator(dropped.begin()),
                              std::make_move_iterator(dropped.end()));
      program_findings = InSourceOrder(std::move(program_findings));
    }
  }
  if (refused != nullptr) {
    // Of the lines before the one refused alone.
    const LineCount at = refused->at;
    program_findings.erase(std::remove_if(program_findings.begin(), program_findings.end(),
                                          [at](const Finding& f) { return f.input_line >= at; }),
                           program_findings.end());
  }
  const bool fixing = c.fix && refused == nullptr;  // nothing is written of a program lintora refuses
  std::size_t next = 0;
  std::array<long long, kKinds> left_by_kind{};
  long long fixed = 0;
  BlockWriter writer(err);
  std::string message, printable;  // the last message shown, and as shown (both empty at first)
  if (result != nullptr) {
    *result = {};
    result->numbers = std::move(numbers);
    result->fixes_dropped = checker->FixesDropped();
    if (!result->fixes_dropped && refused == nullptr) result->edits = checker->Edits();
  }
  auto report = [&](const Finding& f, bool dropped) {
    if (result != nullptr) {
      result->findings.push_back(f);
      result->findings.back().fixable = f.fixable && !dropped && refused == nullptr;
    }
    if (fixing && f.fixable && !dropped) {
      ++fixed;
      return;
    }
    ++left_by_kind[static_cast<std::size_t>(f.kind)];
    if (err == nullptr) return;  // the result as data alone
    char line[24], column[24];
    const std::string_view line_digits(line, static_cast<std::size_t>(std::to_chars(line, line + sizeof line, f.input_line).ptr - line));
    const std::string_view column_digits(column, static_cast<std::size_t>(std::to_chars(column, column + sizeof column, f.column).ptr - column));
    writer.Add(shown, ":", line_digits, ":", column_digits, IsError(f.kind) ? ": error: " : ": warning: ");
    if (f.message != message) {
      message = f.message;
      printable = Printable(f.message);
    }
    writer.Add(printable);
    writer.Add(f.fixable && dropped ? kFixesTooBig : "", " [", KindName(f.kind), "]\n");
  };
  line_findings.ForEach([&](const Finding& f) {
    while (next < program_findings.size() && StandsBefore(program_findings[next], f)) report(program_findings[next++], false);
    report(f, checker->FixesDropped());
  });
  while (next < program_findings.size()) report(program_findings[next++], false);
  writer.Flush();
  std::map<std::string_view, long long> left;
  for (std::size_t k = 0; k < kKinds; ++k) {
    if (left_by_kind[k] != 0) left[KindName(static_cast<Kind>(k))] = left_by_kind[k];
  }
  if (refused != nullptr) {
    // The error, then the summary, as one message that ends the run.
    // A refusal before any line was read for its statement (labels mode's
    // first pass, which reads the labels) leaves the program unchecked.
    const std::string told = numbering.Lines() == 0 && left.empty()
                                 ? "not checked, as lintora refuses the program"
                                 : WarningCount(left) + " before the error; the lines after it are not checked";
    if (result != nullptr) {
      result->refused = true;
      result->refusal = refused->message;
      result->refusal_problem = refused->problem;
    }
    throw FatalError(refused->line + shown + ": " + (c.fix ? "nothing fixed or written; " : "") + told + "\n",
                     kBadInput, refused->problem);
  }
  if (c.fix) WriteFixed(input, checker->Edits(), c.output, out, shown, files);
  if (err == nullptr) return left.empty() ? 0 : 1;
  if (c.fix) {
    std::fprintf(err, "%s: %lld fixed; %s left\n", shown.c_str(), fixed, WarningCount(left).c_str());
  } else {
    std::fprintf(err, "%s: %s\n", shown.c_str(), WarningCount(left).c_str());
  }
  // The report is the program's result: a failure to write it is a failure.
  errno = 0;
  if (std::fflush(err) != 0 || std::ferror(err) != 0) {
    const int error = errno;
    Bad(std::string("standard error: ") + std::strerror(error != 0 ? error : EIO));
  }
  return left.empty() ? 0 : 1;
}

}  // namespace

namespace {

int CheckFile(const Choices& c, const std::string& name, std::FILE* out, std::FILE* err, FileStore& files,
              CheckResult* result);

int CheckCommand(int argc, const char* const* argv, std::FILE* out, std::FILE* err, FileStore& files,
                 CheckResult* result) {
  const Choices c = ParseCheckArguments(argc, argv);
  if (AnswerHelpOrVersion(c.help, c.version, kCheckUsage.c_str(), kProgram, out)) {
    if (std::fflush(out) != 0) CheckOutput(kProgram, out);
    return 0;
  }
  return ForEachFile(c.inputs, err, [&](const std::string& name) {
    try {
      return CheckFile(c, name, out, err, files, result);
    } catch (const FatalError& error) {
      // 1 is the status of findings: a failure to read or write is a 2, as a bad input is.
      if (error.status() == 1) throw FatalError(error.what(), kBadInput, error.problem());
      throw;
    }
  });
}

// Checks one file of the command line, as if it were the only one.
int CheckFile(const Choices& c, const std::string& name, std::FILE* out, std::FILE* err, FileStore& files,
              CheckResult* result) {
  const std::string shown = name == "-" ? "standard input" : Printable(name);
  CheckedSource input = OpenSource(files, name, shown);
  try {
    const int status = CheckInput(c, input, shown, out, err, files, result);
    if (input.fd >= 0) platform::Close(input.fd);
    return status;
  } catch (...) {
    if (input.fd >= 0) platform::Close(input.fd);
    throw;
  }
}

}  // namespace

CheckResult CheckProgram(const std::string& text, const CheckSettings& settings) {
  Choices c;
  c.rules = settings.rules;
  c.kinds = settings.kinds;
  CheckedSource input;
  input.bytes = &text;
  HeldFiles files;
  CheckResult result;
  try {
    CheckInput(c, input, "program", nullptr, nullptr, files, &result);
  } catch (const FatalError& error) {
    if (!result.refused) {
      // A refusal before the lines are read (the text's encoding, its line ends).
      const PlacedError placed = PlaceError(0, error.what(), error.problem());
      result.refused = true;
      result.refusal = placed.text;
      result.refusal_problem = error.problem();
      result.refusal_problem.line = placed.line;
    }
  }
  PlaceFindings(text, result.findings);
  return result;
}

int RunLintoraCheck(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  DiskFiles disk;
  return RunLintoraCheck(argc, argv, out, err, disk);
}

int RunLintoraCheck(int argc, const char* const* argv, std::FILE* out, std::FILE* err, FileStore& files,
                    CheckResult* result) {
  try {
    return CheckCommand(argc, argv, out, err, files, result);
  } catch (const FatalError& error) {
    // 1 is the status of findings: a failure to read or write is a 2, as a bad input is.
    if (error.status() == 1) throw FatalError(error.what(), kBadInput, error.problem());
    throw;
  }
}

}  // namespace lintora
