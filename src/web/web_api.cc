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
#include "lintora/driver.h"
#include "list/list_command.h"
#include "tape/tape_command.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_tokenizer.h"
#include "tokenizer/marking.h"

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

int Count(const std::vector<const char*>& argv) { return static_cast<int>(argv.size()) - 1; }

// The file a run wrote to the memory files: the one that is not its input.
std::vector<unsigned char> Written(const MemoryFiles& files, const std::string& input) {
  for (const auto& [path, bytes] : files) {
    if (path != input) return {bytes.begin(), bytes.end()};
  }
  return {};
}

// The keywords of a line as the chosen mode stores them, one "at length
// code" line each: what the page colours. As typed, those the machine's own
// tokenizer finds; else those lintora's keyword marking codes.
int Tokens(const std::vector<std::string>& options, const std::string& input, std::FILE* out) {
  const Machine machine = options.size() >= 2 && options[0] == "-t" && options[1] != "1" ? Machine::kGenie
                                                                                           : Machine::kLaser;
  const bool as_typed = std::find(options.begin(), options.end(), "--as-typed") != options.end();
  if (as_typed) {
    std::vector<MachineToken> tokens;
    MachineTokens(input.c_str(), machine, tokens);
    for (const MachineToken& t : tokens) std::fprintf(out, "%d %d %d\n", t.at, t.length, t.sequence);
    return 0;
  }
  // Marking writes each keyword's code over its first byte and placeholders
  // over the rest, in place: the spans are where the bytes changed.
  std::string marked = input;
  RestoreComment(MarkKeywords(marked.data(), machine));
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto code = static_cast<unsigned char>(marked[i]);
    if (marked[i] == input[i] || code < kFirstCode) continue;
    std::size_t length = 1;
    if (code == kExtendedPrefix && i + 1 < input.size() && marked[i + 1] != input[i + 1]) ++length;
    // (a blank after a keyword becomes a placeholder too, and is no part of it)
    while (i + length < input.size() && static_cast<unsigned char>(marked[i + length]) == kPlaceholder &&
           input[i + length] != marked[i + length] && !IsBlank(static_cast<unsigned char>(input[i + length]))) {
      ++length;
    }
    std::fprintf(out, "%zu %zu %u\n", i, length, code);
    i += length - 1;
  }
  return 0;
}

}  // namespace

WebResult RunWebTool(WebTool tool, const std::vector<std::string>& options, const std::string& input,
                     const std::string& name) {
  WebResult result;
  platform::MemoryStream out, err;
  MemoryFiles files;
  // Each program runs on its own command line, its files in memory: the page
  // takes and refuses what the program does, and says what it says.
  std::string input_name = name;
  // A companion program, on the page's options and the file as its one operand.
  const auto on_file = [&](const char* program, auto command) {
    files[input_name] = input;
    const auto words = Words(options, {input_name});
    const auto argv = Argv(program, words);
    return command(Count(argv), argv.data(), out.stream(), err.stream(), &files);
  };
  try {
    switch (tool) {
      case WebTool::kConvert: {
        input_name = name + ".bas";
        files[input_name] = input;
        const auto words = Words(options, {"-o", name + ".vz", input_name});
        const auto argv = Argv("lintora", words);
        result.status = RunLintora(Count(argv), argv.data(), out.stream(), err.stream(), &files);
        break;
      }
      case WebTool::kList:
        result.status = on_file("lintora-list", [](auto... arguments) { return RunLintoraList(arguments...); });
        break;
      case WebTool::kTape:
        result.status = on_file("lintora-tape", [](auto... arguments) { return RunLintoraTape(arguments...); });
        break;
      case WebTool::kCheck:
        result.status = on_file("lintora-check", [](auto... arguments) { return RunLintoraCheck(arguments...); });
        break;
      case WebTool::kTokens: result.status = Tokens(options, input, out.stream()); break;
    }
    result.file = Written(files, input_name);
  } catch (const FatalError& error) {
    std::fputs(error.what(), err.stream());
    result.status = error.status();
  } catch (const std::bad_alloc&) {
    // Every failure reaches the page as a message, never as a run that does not end.
    std::fputs("out of memory\n", err.stream());
    result.status = 2;
  } catch (const std::exception& error) {
    std::fprintf(err.stream(), "the program stopped: %s\n", error.what());
    result.status = 2;
  }
  result.out = out.Bytes();
  result.messages = err.Bytes();
  // lintora-check --fix gives the fixed source on its standard output.
  if (tool == WebTool::kCheck && result.status != 2 && result.file.empty()) {
    result.file.assign(result.out.begin(), result.out.end());
  }
  return result;
}

}  // namespace lintora
