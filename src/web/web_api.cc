#include "web/web_api.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <exception>
#include <memory>
#include <new>

#include "base/chars.h"
#include "base/fatal.h"
#include "base/machine.h"
#include "base/platform.h"
#include "check/check_command.h"
#include "files/whole_file.h"
#include "grammar/grammar.h"
#include "lintora/driver.h"
#include "list/list_command.h"
#include "renumber/renumber_command.h"
#include "tape/tape_command.h"
#include "tokenizer/keyword_help.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_tokenizer.h"
#include "tokenizer/reading.h"
#include "tokenizer/statement.h"
#include "web/json.h"

namespace lintora {
namespace {

// The command line of `program`: its words (kept by the caller while it runs).
std::vector<const char*> Argv(const char* program, const std::vector<std::string>& words) {
  std::vector<const char*> argv = {program};
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  return argv;
}

// The page's option words, then the operands.
std::vector<std::string> Words(std::vector<std::string> options, std::initializer_list<std::string> operands) {
  options.insert(options.end(), operands);
  return options;
}

int ArgumentCount(const std::vector<const char*>& argv) { return static_cast<int>(argv.size()) - 1; }

// The file a run wrote to the memory files: the one that is not its input.
std::vector<unsigned char> Written(const MemoryFiles& files, const std::string& input) {
  for (const auto& [path, bytes] : files) {
    if (path != input) return {bytes.begin(), bytes.end()};
  }
  return {};
}

// The machine the page's options choose: -t 2 the Colour Genie, else the Laser.
Machine MachineOf(const std::vector<std::string>& options) {
  const auto t = std::find(options.begin(), options.end(), "-t");
  return t != options.end() && t + 1 != options.end() && *(t + 1) == "2" ? Machine::kGenie : Machine::kLaser;
}

// The keywords of a line as the chosen mode stores them, where their text
// stands in it: what the page colours. The line is converted as a statement
// and its body read as the machine reads it; a line that does not convert
// (longer than a line may be, a bad escape) has none.
std::vector<MachineToken> Tokens(const std::vector<std::string>& options, const std::string& input) {
  const Machine machine = MachineOf(options);
  const bool as_typed = std::find(options.begin(), options.end(), "--as-typed") != options.end();
  std::vector<MachineToken> tokens;
  if (input.size() > static_cast<std::size_t>(kBufSize - 2) || input.find('\0') != std::string::npos) return tokens;
  const auto buffers = std::make_unique<StatementBuffers>();
  buffers->map_text = true;
  int size = 0;
  if (RefusalOf([&] { size = ConvertStatement(input.c_str(), machine, nullptr, 0, *buffers, Warnings(), as_typed); })
          .refused()) {
    return tokens;
  }
  const std::vector<int> text_at(buffers->text_at.begin(), buffers->text_at.begin() + size);
  return KeywordsInText(ReadStored(buffers->body_bytes.data(), static_cast<std::size_t>(size - 1), machine), text_at,
                        reinterpret_cast<const unsigned char*>(input.data()));
}

void AddProblem(Json& json, const Problem* problem, const std::string& message) {
  json.Key("problem");
  if (problem == nullptr) {
    json.Null();
    return;
  }
  json.Open('{').Key("id").Value(problem->id).Key("line").Value(problem->line).Key("name").Value(problem->name);
  json.Key("size").Value(problem->size).Key("limit").Value(problem->limit);
  if (problem->column > 0) json.Key("column").Value(problem->column);  // where a program names the place
  json.Key("message").Value(message).Close('}');
}

// lintora's warnings, and the memories of the machine it converts for, with
// the bytes of program each has room for.
void AddConversion(Json& json, const std::vector<Warning>& warnings, Machine machine) {
  json.Key("warnings").Open('[');
  for (const Warning& w : warnings) {
    json.Open('{').Key("line").Value(w.line).Key("text").Value(w.text);
    if (!w.id.empty()) json.Key("id").Value(w.id).Key("detail").Value(w.detail);
    json.Close('}');
  }
  json.Close(']').Key("memories").Open('[');
  for (const MemorySize& memory : kMemorySizes) {
    if (memory.machine != machine) continue;
    json.Open('{').Key("model").Value(memory.model).Key("room").Value(memory.top - LoadAddress(machine) + 1).Close('}');
  }
  json.Close(']');
}

void AddSummary(Json& json, const ListSummary& s);

void AddListing(Json& json, const ListResult& listed) {
  AddSummary(json, listed.summary);
  json.Key("notes").Open('[');
  for (const ListNote& n : listed.notes) {
    json.Open('{').Key("number").Value(n.number).Key("id").Value(n.id).Key("detail").Value(n.detail).Close('}');
  }
  json.Close(']');
}

void AddSummary(Json& json, const ListSummary& s) {
  json.Key("summary").Open('{');
  json.Key("machine").Value(MachineName(s.machine)).Key("name").Value(s.name);
  json.Key("load_address").Value(s.load_address).Key("size").Value(s.size).Key("end_address").Value(s.end_address);
  json.Key("lines").Value(s.lines).Key("broken").Value(s.broken).Key("fits").Open('[');
  for (const auto& [memory, fits] : s.fits) {
    json.Open('{').Key("model").Value(memory->model).Key("top").Value(memory->top).Key("fits").Value(fits).Close('}');
  }
  json.Close(']').Close('}');
}

void AddTape(Json& json, const TapeResult& tape) {
  json.Key("tape").Open('{').Key("machine").Value(tape.machine == Machine::kUnknown ? "" : MachineName(tape.machine));
  json.Key("name").Value(tape.name).Key("load_command").Value(tape.load_command).Close('}');
}

// What the findings of a kind say of the program running, for the page's
// summary: the kinds every finding of which says the machine stops where it
// stands, and the machine's error where the kind names one. The errors
// (syntax, type) stop it surely; the others once the program gets there.
struct KindStop {
  Kind kind;
  bool names_error;    ///< the kind names the machine's error...
  MachineError error;  ///< ...this one
};
constexpr KindStop kKindStops[] = {
    // A syntax finding is ?SYNTAX ERROR or ?MISSING OPERAND ERROR: its kind names neither.
    {Kind::kSyntax, false, MachineError::kSyntax},
    {Kind::kType, true, MachineError::kTypeMismatch},
    {Kind::kUndefinedLine, true, MachineError::kUndefinedLine},
    // ?, ' and ELSE stored as typing does not store them: the machine's syntax error there.
    {Kind::kQuestion, true, MachineError::kSyntax},
    {Kind::kApostrophe, true, MachineError::kSyntax},
    {Kind::kElse, true, MachineError::kSyntax},
    // A signed number in DATA: READ stops on its sign with the syntax error.
    {Kind::kDataSign, true, MachineError::kSyntax},
    // NEXT, RETURN or READ without their partner, and values refused: errors of several kinds.
    {Kind::kFlow, false, MachineError::kSyntax},
    {Kind::kValue, false, MachineError::kSyntax},
};

void AddStop(Json& json, const Finding& f, Machine machine) {
  const KindStop* row = nullptr;
  for (const KindStop& k : kKindStops) {
    if (k.kind == f.kind) row = &k;
  }
  json.Key("stops").Value(row == nullptr ? "" : IsError(f.kind) ? "surely" : "if-reached");
  // The finding's own error where the checker names it, else its kind's.
  json.Key("error").Value(!f.machine_error.empty()              ? f.machine_error
                          : row != nullptr && row->names_error ? MachineErrorText(row->error, machine)
                                                                : "");
}

void AddCheck(Json& json, const CheckResult& check, Machine machine) {
  json.Key("findings").Open('[');
  for (const Finding& f : check.findings) {
    json.Open('{').Key("kind").Value(KindName(f.kind)).Key("line").Value(f.input_line).Key("column").Value(f.column);
    json.Key("severity").Value(IsError(f.kind) ? "error" : "warning");
    AddStop(json, f, machine);
    json.Key("message").Value(f.message).Key("fixable").Value(f.fixable).Close('}');
  }
  json.Close(']').Key("edits").Open('[');
  for (const Edit& e : check.edits) {
    json.Open('{').Key("offset").Value(static_cast<long long>(e.offset)).Key("erase").Value(e.erase).Key("insert").Open('[');
    for (const char c : e.insert) json.Value(static_cast<int>(static_cast<unsigned char>(c)));
    json.Close(']').Close('}');
  }
  json.Close(']').Key("fixes_dropped").Value(check.fixes_dropped).Key("numbers").Open('[');
  for (const auto& [line, number] : check.numbers) json.Open('[').Value(line).Value(number).Close(']');
  json.Close(']');
}

}  // namespace

WebResult RunWebTool(WebTool tool, const std::vector<std::string>& options, const std::string& input,
                     const std::string& name) {
  WebResult result;
  platform::MemoryStream out, err;
  HeldFiles files;
  // Each program runs on its own command line, its files in memory: the page
  // takes and refuses what the program does, and says what it says.
  std::string input_name = name;
  // A companion program, on the page's options and the file as its one operand.
  const auto on_file = [&](const char* program, auto command) {
    files.files[input_name] = input;
    const auto words = Words(options, {input_name});
    const auto argv = Argv(program, words);
    return command(ArgumentCount(argv), argv.data(), out.stream(), err.stream(), files);
  };
  std::vector<Warning> warnings;
  ListResult listed;
  TapeResult tape;
  CheckResult check;
  std::vector<MachineToken> tokens;
  const Problem* problem = nullptr;
  Problem other;
  std::string problem_message;
  try {
    switch (tool) {
      case WebTool::kConvert: {
        input_name = name + ".bas";
        files.files[input_name] = input;
        const auto words = Words(options, {"-o", name + ".vz", input_name});
        const auto argv = Argv("lintora", words);
        // The page shows the banner in UTF-8, as a terminal that shows UTF-8 gets it.
        result.status = RunLintora(ArgumentCount(argv), argv.data(), out.stream(), err.stream(), files, &warnings, true);
        break;
      }
      case WebTool::kList:
        result.status = on_file("lintora-list", [&](auto&&... arguments) { return RunLintoraList(arguments..., &listed); });
        break;
      case WebTool::kTape:
        result.status = on_file("lintora-tape", [&](auto&&... arguments) { return RunLintoraTape(arguments..., &tape); });
        break;
      case WebTool::kCheck:
        result.status = on_file("lintora-check", [&](auto&&... arguments) { return RunLintoraCheck(arguments..., &check); });
        break;
      case WebTool::kRenumber:
        result.status = on_file("lintora-renumber", [&](auto&&... arguments) { return RunLintoraRenumber(arguments...); });
        break;
      case WebTool::kTokens:
      case WebTool::kKeywordHelp:
        tokens = Tokens(options, input);
        if (tool == WebTool::kKeywordHelp) break;
        for (const MachineToken& t : tokens) std::fprintf(out.stream(), "%d %d %d\n", t.at, t.length, t.sequence);
        break;
    }
    result.file = Written(files.files, input_name);
  } catch (const FatalError& error) {
    std::fputs(error.what(), err.stream());
    result.status = error.status();
    other = error.problem();
    problem = &other;
    problem_message = error.what();
  } catch (const std::bad_alloc&) {
    // Every failure reaches the page as a message, never as a run that does not end.
    std::fputs("out of memory\n", err.stream());
    result.status = 2;
    other = Problem("out-of-memory");
    problem = &other;
    problem_message = "out of memory\n";
  } catch (const std::exception& error) {
    std::fprintf(err.stream(), "the program stopped: %s\n", error.what());
    result.status = 2;
    other = Problem("stopped");
    problem = &other;
    problem_message = std::string("the program stopped: ") + error.what() + "\n";
  }
  Json json;
  json.Open('{');
  AddProblem(json, problem, problem_message);
  switch (tool) {
    case WebTool::kConvert: AddConversion(json, warnings, MachineOf(options)); break;
    case WebTool::kList: AddListing(json, listed); break;
    case WebTool::kTape: AddTape(json, tape); break;
    case WebTool::kCheck: AddCheck(json, check, MachineOf(options)); break;
    case WebTool::kRenumber: break;
    case WebTool::kTokens:
      json.Key("tokens").Open('[');
      for (const MachineToken& t : tokens) json.Open('[').Value(t.at).Value(t.length).Value(t.sequence).Close(']');
      json.Close(']');
      break;
    case WebTool::kKeywordHelp:
      json.Key("keywords").Open('[');
      for (const MachineToken& t : tokens) {
        const KeywordWords words = WordsOfKeyword(t.sequence, MachineOf(options));
        json.Open('{').Key("at").Value(t.at).Key("length").Value(t.length).Key("word").Value(words.word);
        json.Key("listed").Value(words.listed).Key("does").Value(words.does);
        // What stands at the address after PEEK( or POKE, where it is known.
        const std::size_t after = static_cast<std::size_t>(t.at + t.length);
        const std::string note = AddressNote(t.sequence, std::string_view(input).substr(after), MachineOf(options));
        if (!note.empty()) json.Key("address").Value(note);
        json.Close('}');
      }
      json.Close(']');
      break;
  }
  result.data = json.Close('}').Text();
  result.out = out.Bytes();
  result.messages = err.Bytes();
  // lintora-check --fix and lintora-renumber give the source they make on their standard output.
  if ((tool == WebTool::kCheck || tool == WebTool::kRenumber) && result.status != 2 && result.file.empty()) {
    result.file.assign(result.out.begin(), result.out.end());
  }
  return result;
}

}  // namespace lintora
