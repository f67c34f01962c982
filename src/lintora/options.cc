#include "lintora/options.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/limits.h"

namespace lintora {
namespace {

// Help and a wrong operand count end the run with the usage text alone.
[[noreturn]] void UsageAndStop(std::FILE* usage_out) {
  ShowUsage(usage_out);
  throw FatalError("");
}

[[noreturn]] void OptionError(int looked_at) {
  switch (looked_at) {
    case 'i': Fatal("The `i' option takes a line increment argument.\n");
    case 'o': Fatal("The `o' option takes a filename argument.\n");
    case 's': Fatal("The `s' option takes a line number argument.\n");
    case 't':
      Fatal("The `t' option takes the machine type argument (default=1:LASER,2=Colour Genie).\n");
    default: Fatal("Option `%c' not recognised.\n", looked_at);
  }
}

}  // namespace

int NextOption(OptionScanner& s, const char* letters) {
  OptionWords& words = s.words;
  if (words.Done()) return -1;
  const char* word = words.Word();
  if (word[0] != '-' || word[1] == '\0') return -1;
  s.looked_at = words.Letter();
  const char* letter = s.looked_at == ':' ? nullptr : std::strchr(letters, s.looked_at);
  if (letter == nullptr || s.looked_at == 0) return '?';
  if (letter[1] == ':') {
    // The argument is the next word, whatever follows the letter in its own.
    if (words.AtLastWord()) return ':';
    s.argument = words.TakeNextWord();
    return s.looked_at;
  }
  words.PassLetter();
  return s.looked_at;
}

int IntegerValue(const char* word) {
  const char* p = word;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

void ShowUsage(std::FILE* out) {
  std::fputs(
      "\nusage: lintora [-h] [-i incr] [-l] [-n vzname] [-o output-file] [-s line] [input-file]\n"
      "\n"
      " \n"
      "        -h      show this help information.\n"
      "        -i      in labels mode, set line number increment. (default = 2).\n"
      "        -l      use labels rather than line numbers.\n"
      "        -n      set the vz file name (16 characters).\n",
      out);
  std::fprintf(out, "        -o      specify output file (default `%s').\n", "out.vz");
  std::fputs(
      "        -s      in labels mode, set starting line number (default = 10).\n"
      "        -t      machine type (default = 1:laser; 2:Colour Genie).\n",
      out);
}

void ParseOptions(Settings& settings, int argc, const char* const* argv, std::FILE* usage_out) {
  OptionScanner scanner(argc, argv);
  ApplyOptions(settings, scanner, usage_out);
  OptionWords& words = scanner.words;
  if (!words.AtLastWord()) UsageAndStop(usage_out);
  settings.input_path = words.Word();
}

void ApplyOptions(Settings& settings, OptionScanner& scanner, std::FILE* usage_out) {
  OptionWords& words = scanner.words;
  for (;;) {
    // The one long option, a word of its own among the letters.
    if (words.AtWordStart() && !words.Done() && std::strcmp(words.Word(), kAsTypedOption) == 0) {
      settings.rules.as_typed = true;
      words.PassWord();
      continue;
    }
    const int c = NextOption(scanner, kOptionString);
    if (c == -1) break;
    switch (c) {
      case 'a':
      case 'r':
        break;
      case 'h':
        UsageAndStop(usage_out);
      case 'i':
        settings.rules.step = IntegerValue(scanner.argument);
        if (settings.rules.step < 1 || settings.rules.step > kMaxLineStep) {
          Fatal(Problem("step-range", 0, "", settings.rules.step, kMaxLineStep), "Label line incr. must be in the range 1 to 9990.\n");
        }
        break;
      case 'l':
        settings.rules.labels = true;
        break;
      case 'n':
        settings.output.vz_name.fill('\0');
        std::strncpy(settings.output.vz_name.data(), scanner.argument, kVzNameLength);
        break;
      case 'o':
        settings.output.path = scanner.argument;
        break;
      case 's':
        settings.rules.first_line = IntegerValue(scanner.argument);
        if (settings.rules.first_line < 0 || settings.rules.first_line > kMaxLineNumber) {
          Fatal(Problem("first-line-range", 0, "", settings.rules.first_line, kMaxLineNumber),
                "Label start line must be in the range 0 to 9999.\n");
        }
        break;
      case 't':
        settings.rules.machine = MachineOfTag(IntegerValue(scanner.argument));
        break;
      default:
        OptionError(scanner.looked_at);
    }
  }
}

HeaderCommand FindHeaderCommand(const std::string& text) {
  HeaderCommand found;
  std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // a byte-order mark, as Windows editors write
  for (LineCount number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;  // blank lines among the header's
    if (line[0] != '#') break;                                          // the program begins
    std::vector<std::string> words;
    for (std::size_t p = 1; p < line.size();) {
      p = line.find_first_not_of(" \t", p);
      if (p == std::string::npos) break;
      std::string word;
      bool quoted = false;
      for (; p < line.size() && (quoted || (line[p] != ' ' && line[p] != '\t')); ++p) {
        if (line[p] == '"') {
          quoted = !quoted;
        } else {
          word += line[p];
        }
      }
      words.push_back(word);
    }
    if (words.empty() || words[0] != "lintora") continue;
    found.line = number;
    found.text = line;
    found.words = std::move(words);
    return found;
  }
  return found;
}

std::string ApplyHeaderOptions(Settings& settings, const std::string& text, std::FILE* usage_out) {
  const HeaderCommand header = FindHeaderCommand(text);
  if (header.line == 0) return "";
  std::vector<const char*> argv;
  for (const std::string& word : header.words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  OptionScanner scanner(static_cast<int>(header.words.size()), argv.data());
  ApplyOptions(settings, scanner, usage_out);
  return header.text;
}

}  // namespace lintora
