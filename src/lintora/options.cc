#include "lintora/options.h"

#include <climits>
#include <cstring>

#include "base/fatal.h"
#include "base/limits.h"

namespace lintora {
namespace {

// Help and a wrong operand count end the run with the usage text alone.
[[noreturn]] void UsageAndStop(std::FILE* usage_out) {
  ShowUsage(usage_out);
  throw FatalError("");
}

[[noreturn]] void OptionError(int optopt) {
  switch (optopt) {
    case 'i': Fatal("The `i' option takes a line increment argument.\n");
    case 'o': Fatal("The `o' option takes a filename argument.\n");
    case 's': Fatal("The `s' option takes a line number argument.\n");
    case 't':
      Fatal("The `t' option takes the machine type argument (default=1:LASER,2=Colour Genie).\n");
    default: Fatal("Option `%c' not recognised.\n", optopt);
  }
}

}  // namespace

int getopt(OptionScanner& s, int argc, const char* const* argv, const char* optstring) {
  if (s.optind >= argc) return -1;
  const char* word = argv[s.optind];
  if (word[0] != '-' || word[1] == '\0') return -1;
  s.optopt = static_cast<unsigned char>(word[s.optpos]);
  const char* letter = s.optopt == ':' ? nullptr : std::strchr(optstring, s.optopt);
  if (letter == nullptr || s.optopt == 0) return '?';
  if (letter[1] == ':') {
    if (s.optind == argc - 1) return ':';
    s.optarg = argv[s.optind + 1];
    s.optind += 2;
    s.optpos = 1;
    return s.optopt;
  }
  if (++s.optpos >= static_cast<int>(std::strlen(word))) {
    s.optpos = 1;
    ++s.optind;
  }
  return s.optopt;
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
  OptionScanner scanner;
  for (;;) {
    // The one long option, a word of its own among the letters.
    if (scanner.optpos == 1 && scanner.optind < argc && std::strcmp(argv[scanner.optind], kAsTypedOption) == 0) {
      settings.as_typed = true;
      ++scanner.optind;
      continue;
    }
    const int c = getopt(scanner, argc, argv, kOptionString);
    if (c == -1) break;
    switch (c) {
      case 'a':
      case 'r':
        break;
      case 'h':
        UsageAndStop(usage_out);
      case 'i':
        settings.iLineInc = IntegerValue(scanner.optarg);
        if (settings.iLineInc < 1 || settings.iLineInc > kMaxLineStep) {
          Fatal("Label line incr. must be in the range 1 to 9990.\n");
        }
        break;
      case 'l':
        settings.UseLabels = -1;
        break;
      case 'n':
        settings.Vz_filename.fill('\0');
        std::strncpy(settings.Vz_filename.data(), scanner.optarg, kVzNameLength);
        break;
      case 'o':
        settings.sOutFile = scanner.optarg;
        break;
      case 's':
        settings.iStartLineNum = IntegerValue(scanner.optarg);
        if (settings.iStartLineNum < 0 || settings.iStartLineNum > kMaxLineNumber) {
          Fatal("Label start line must be in the range 0 to 9999.\n");
        }
        break;
      case 't':
        settings.machinetag = IntegerValue(scanner.optarg);
        break;
      default:
        OptionError(scanner.optopt);
    }
  }
  if (scanner.optind != argc - 1) UsageAndStop(usage_out);
  settings.sInFile = argv[scanner.optind];
}

}  // namespace lintora
