#include "web/web_api.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/fatal.h"
#include "base/paths.h"
#include "check/check_command.h"
#include "files/vz_file.h"
#include "lintora/driver.h"
#include "lintora/options.h"
#include "list/list_command.h"
#include "tape/tape_command.h"
#include "tokenizer/machine_tokenizer.h"

namespace lintora {
namespace {

// A stream that collects what is written to it.
class Collector {
 public:
  Collector() : stream_(open_memstream(&data_, &size_)) {}
  ~Collector() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(data_);
  }
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;
  std::FILE* stream() const { return stream_; }
  std::string Text() {
    std::fflush(stream_);
    return std::string(data_ == nullptr ? "" : data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

std::vector<const char*> Argv(const char* program, const std::vector<std::string>& options, const char* operand) {
  std::vector<const char*> argv = {program};
  for (const auto& o : options) argv.push_back(o.c_str());
  if (operand != nullptr) argv.push_back(operand);
  argv.push_back(nullptr);
  return argv;
}

// lintora on text: its messages, then the .vz file's bytes.
int Convert(const std::vector<std::string>& options, const std::string& input, const std::string& name,
            WebResult& result, std::FILE* out, std::FILE* err) {
  auto run = std::make_unique<Run>();
  const std::string output = name + ".vz";
  std::vector<std::string> words = options;
  words.push_back("-o");
  words.push_back(output);
  const std::vector<const char*> argv = Argv("lintora", words, name.c_str());
  PrintBanner(err, true);
  ParseOptions(run->settings, static_cast<int>(argv.size()) - 1, argv.data(), out);
  Announce(*run, err);
  run->conversion.source.in.AttachBytes(reinterpret_cast<const unsigned char*>(input.data()), input.size());
  run->conversion.warnings = err;
  Convert(*run);
  const auto header = MakeVzHeader(run->settings.vz_name.data(), run->conversion.image.load_address);
  result.file.assign(header.begin(), header.end());
  result.file.insert(result.file.end(), run->conversion.image.bytes.begin(), run->conversion.image.bytes.begin() + run->conversion.image.length);
  result.file.insert(result.file.end(), 3, 0x00);
  std::fprintf(err, "%s: Success!\n", run->settings.output_path.c_str());
  return 0;
}

int List(const std::vector<std::string>& options, const std::string& input, const std::string& name,
         std::FILE* out, std::FILE* err) {
  ListForm form;
  for (const auto& o : options) {
    if (o == "-u") form.for_person = true;
    if (o == "-v") form.summary = true;
    if (o == "--as-typed") form.as_typed = true;
    if (o == "--codes") form.codes = true;
  }
  return ListFile(std::vector<unsigned char>(input.begin(), input.end()), name, form, out, err);
}

int MakeTapeFile(const std::vector<std::string>& options, const std::string& input, const std::string& name,
                 WebResult& result, std::FILE* err) {
  std::string format = "cas", tape_name;
  bool have_name = false;
  Machine machine = Machine::kUnknown;
  for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
    if (options[i] == "-f") format = options[i + 1];
    if (options[i] == "-t") machine = options[i + 1] == "1" ? Machine::kLaser : Machine::kGenie;
    if (options[i] == "-n") tape_name = options[i + 1], have_name = true;
  }
  const Tape tape = MakeTape(std::vector<unsigned char>(input.begin(), input.end()), name, format, machine,
                            have_name ? &tape_name : nullptr, err);
  result.file.clear();
  WriteTape(tape, [&](const unsigned char* bytes, std::size_t size) {
    result.file.insert(result.file.end(), bytes, bytes + size);
  });
  ReportTape(tape, format, StemOf(name) + (format == "vz" ? "-vzf0.vz" : "." + format), err);
  return 0;
}

// The keywords the machine's own tokenizer finds in a line typed in, one
// "at length code" line each: what the page colours.
int Tokens(const std::vector<std::string>& options, const std::string& input, std::FILE* out) {
  const Machine machine = options.size() >= 2 && options[0] == "-t" && options[1] != "1" ? Machine::kGenie
                                                                                           : Machine::kLaser;
  std::vector<MachineToken> tokens;
  MachineTokens(input.c_str(), machine, tokens);
  for (const MachineToken& t : tokens) std::fprintf(out, "%d %d %d\n", t.at, t.length, t.sequence);
  return 0;
}

}  // namespace

WebResult RunWebTool(WebTool tool, const std::vector<std::string>& options, const std::string& input,
                     const std::string& name) {
  WebResult result;
  Collector out, err;
  try {
    switch (tool) {
      case WebTool::kConvert: result.status = Convert(options, input, name, result, out.stream(), err.stream()); break;
      case WebTool::kList: result.status = List(options, input, name, out.stream(), err.stream()); break;
      case WebTool::kTape: result.status = MakeTapeFile(options, input, name, result, err.stream()); break;
      case WebTool::kCheck: result.status = CheckText(input, name, options, out.stream(), err.stream()); break;
      case WebTool::kTokens: result.status = Tokens(options, input, out.stream()); break;
    }
  } catch (const FatalError& error) {
    std::fputs(error.what(), err.stream());
    result.status = error.status();
    result.file.clear();
  }
  result.out = out.Text();
  result.messages = err.Text();
  if (tool == WebTool::kCheck && result.status != 2) result.file.assign(result.out.begin(), result.out.end());
  return result;
}

}  // namespace lintora
