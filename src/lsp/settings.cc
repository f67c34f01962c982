#include "lsp/settings.h"

#include <cstdio>
#include <vector>

#include "base/fatal.h"
#include "lintora/options.h"

namespace lintora {
namespace {

// lintora's command line `words` (its name first) read as lintora reads it
// into `told`; lintora's message where it would refuse them.
std::string ReadCommandLine(std::vector<std::string> words, DocumentSettings& told) {
  for (int tries = 0; tries < 2; ++tries) {
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    Settings settings;
    settings.rules.machine = Machine::kLaser;
    std::FILE* usage = std::tmpfile();  // the usage text lintora would print goes nowhere
    try {
      ParseOptions(settings, static_cast<int>(words.size()), argv.data(), usage != nullptr ? usage : stderr);
      if (usage != nullptr) std::fclose(usage);
      told.machine = settings.rules.machine;
      told.labels = settings.rules.labels;
      told.as_typed = settings.rules.as_typed;
      told.first_line = settings.rules.first_line;
      told.step = settings.rules.step;
      return "";
    } catch (const FatalError& error) {
      if (usage != nullptr) std::fclose(usage);
      std::string message = error.what();
      while (!message.empty() && message.back() == '\n') message.pop_back();
      if (!message.empty()) return message;
      // The usage text: no input file named, or more than one.
      if (tries == 0) words.push_back("program.bas");
    }
  }
  return "lintora takes one input file";
}

}  // namespace

DocumentSettings SettingsOf(const std::string& text, DocumentSettings editor, HeaderComment* header) {
  const HeaderCommand command = FindHeaderCommand(text);
  if (command.line == 0) return editor;
  // The command line that converts the file says how.
  DocumentSettings told = editor;
  told.machine = Machine::kLaser;
  told.labels = false;
  told.as_typed = false;
  told.first_line = 10;
  told.step = 2;
  const std::string refused = ReadCommandLine(command.words, told);
  if (header != nullptr) *header = {command.line, refused};
  return refused.empty() ? told : editor;
}

}  // namespace lintora
