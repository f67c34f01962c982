#include "lsp/settings.h"

#include <cstdlib>
#include <sstream>

namespace lintora {

DocumentSettings SettingsOf(const std::string& text, DocumentSettings editor) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line) && !line.empty() && line[0] == '#';) {
    std::istringstream words(line.substr(1));
    std::string word;
    while (words >> word && word != "lintora") {
    }
    if (word != "lintora") continue;
    // The command line that converts the file says how.
    DocumentSettings told = editor;
    told.machine = Machine::kLaser;
    told.labels = false;
    told.as_typed = false;
    while (words >> word) {
      if (word == "-l") told.labels = true;
      if (word == "--as-typed") told.as_typed = true;
      std::string value;
      if ((word == "-t" || word == "-s" || word == "-i") && words >> value) {
        const int n = std::atoi(value.c_str());
        if (word == "-t") told.machine = n == 2 ? Machine::kGenie : Machine::kLaser;
        if (word == "-s") told.first_line = n;
        if (word == "-i" && n > 0) told.step = n;
      }
    }
    return told;
  }
  return editor;
}

}  // namespace lintora
