#include "check/checker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/chars.h"
#include "base/fatal.h"
#include "source/lines.h"
#include "tokenizer/encoder.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"
#include "tokenizer/marking.h"
#include "tokenizer/statement.h"

namespace lintora {
namespace {

constexpr int kData = CodeOf("data");
constexpr int kGoto = CodeOf("goto");
constexpr int kGosub = CodeOf("gosub");
constexpr int kThen = CodeOf("then");
constexpr int kRestore = CodeOf("restore");
constexpr int kRun = CodeOf("run");
constexpr int kList = CodeOf("list");
constexpr int kFn = CodeOf("fn");
constexpr int kMinus = CodeOf("-");

// What a byte of the statement text is to the machine.
enum Zone : unsigned char { kCode, kString, kDataText, kComment, kLabel };

bool IsBlankOrPlaceholder(unsigned char c) { return c == ' ' || c == '\t' || c == kPlaceholder; }

std::string Upper(const unsigned char* p, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>(ToUpper(p[i]));
  return out;
}

std::string Spelled(int sequence, Machine machine) {
  const char* word = MachineSpelling(sequence, machine);
  return Upper(reinterpret_cast<const unsigned char*>(word), static_cast<int>(std::strlen(word)));
}

// True when the text at p spells `word` in any letter case.
bool SpellsAt(const unsigned char* p, const char* word) {
  for (; *word != '\0'; ++word, ++p) {
    if (ToLower(*p) != static_cast<unsigned char>(*word)) return false;
  }
  return true;
}

// A number in DATA as READ takes it, with a sign somewhere: "-24", "+1", "1E-5".
bool IsSignedNumber(const unsigned char* p, int n) {
  int i = 0;
  bool sign = false;
  bool digits = false;
  if (i < n && (p[i] == '-' || p[i] == '+')) sign = true, ++i;
  while (i < n && (IsDigit(p[i]) || p[i] == '.')) digits = true, ++i;
  if (digits && i < n && (p[i] == 'E' || p[i] == 'e' || p[i] == 'D' || p[i] == 'd')) {
    ++i;
    if (i < n && (p[i] == '-' || p[i] == '+')) sign = true, ++i;
    while (i < n && IsDigit(p[i])) ++i;
  }
  return digits && sign && i == n;
}

}  // namespace

// The line in hand: its text before and after marking, and what each byte is.
struct Checker::Line {
  const Conversion* conversion;
  int text_at;                 // where the statement text begins in `buf`
  const unsigned char* orig;   // before marking
  const unsigned char* marked; // after marking, the same positions, an extended keyword's second byte as a placeholder
  const unsigned char* raw;    // after marking, as marking left it
  std::array<unsigned char, kBufSize> codes;  // what `marked` points to
  int length;                  // of the statement text
  int end;                     // where the machine's comment begins, or `length`
  std::array<Zone, kBufSize> zone;

  SourcePosition At(int i) const { return PositionOf(conversion->source, text_at + i); }
  Edit Change(int i, std::size_t erase, std::string insert) const { return {At(i).offset, erase, std::move(insert), i}; }
  bool Letter(int i) const { return i >= 0 && i < length && IsLetter(orig[i]); }
  // The previous byte before `i` that is neither a blank nor a placeholder, or -1.
  int Before(int i) const {
    while (--i >= 0 && IsBlankOrPlaceholder(marked[i])) {
    }
    return i;
  }
};

Checker::Checker(Machine machine, bool numbered, KindSet kinds)
    : machine_(machine),
      numbered_(numbered),
      kinds_(kinds),
      line_(std::make_unique<Line>()),
      scratch_(std::make_unique<StatementBuffers>()) {}

Checker::~Checker() = default;

void Checker::Report(Kind kind, const Line& line, int at, std::string message, std::vector<Edit> edits) {
  if (!kinds_[static_cast<std::size_t>(kind)]) return;
  const SourcePosition p = line.At(at);
  findings_.push_back({kind, p.input_line, p.column, std::move(message), !edits.empty()});
  for (Edit& e : edits) edits_.push_back(std::move(e));
}

void Checker::Before(const Conversion& conversion, const char* text) {
  text_at_ = static_cast<int>(text - conversion.source.buf.data());
  std::strcpy(original_.data(), text);
}

void Checker::After(const Conversion& conversion, const char* marked_text, const unsigned char*, int size) {
  Line* line = line_.get();
  line->conversion = &conversion;
  line->text_at = text_at_;
  line->orig = reinterpret_cast<const unsigned char*>(original_.data());
  line->raw = reinterpret_cast<const unsigned char*>(marked_text);
  line->length = static_cast<int>(std::strlen(original_.data()));
  // The second byte of an extended keyword is no code of its own.
  std::memcpy(line->codes.data(), marked_text, static_cast<std::size_t>(line->length) + 1);
  for (int i = 0; i + 1 < line->length; ++i) {
    if (line->codes[static_cast<std::size_t>(i)] == kExtendedPrefix &&
        IsExtendedSecond(line->codes[static_cast<std::size_t>(i + 1)])) {
      line->codes[static_cast<std::size_t>(++i)] = kPlaceholder;
    }
  }
  line->marked = line->codes.data();
  line->end = line->length;
  for (int i = 0; i < line->length; ++i) {
    // The comment keyword reads 0x00 until it is written back, and 0x93 after.
    if (line->marked[i] == 0 || line->marked[i] == kRemCode) {
      line->end = i;
      break;
    }
  }
  const std::size_t first_finding = findings_.size();
  const std::size_t first_edit = edits_.size();
  // Strings, then the text after DATA, then the comment.
  bool in_string = false;
  for (int i = 0; i < line->length; ++i) {
    const bool quote = line->orig[i] == '"';
    line->zone[static_cast<std::size_t>(i)] = in_string || quote ? kString : kCode;
    if (quote) in_string = !in_string;
    if (i >= line->end) line->zone[static_cast<std::size_t>(i)] = kComment;
  }
  if (!numbered_) {
    // A label reference becomes a line number: the machine never sees its name.
    for (int i = 0; i < line->end; ++i) {
      if (line->orig[i] != '@' || line->zone[static_cast<std::size_t>(i)] == kComment || (i > 0 && line->orig[i - 1] == '\\')) {
        continue;
      }
      for (int j = i; j < line->end && (j == i || (line->orig[j] != ' ' && line->orig[j] != ':' && !IsControl(line->orig[j]))); ++j) {
        line->zone[static_cast<std::size_t>(j)] = kLabel;
      }
    }
  }
  for (int i = 0; i < line->end; ++i) {
    if (line->zone[static_cast<std::size_t>(i)] != kCode) continue;
    if (line->marked[i] == kData) {
      int j = i + 4;
      bool quoted = false;
      while (j < line->end && (quoted || line->orig[j] != ':')) {
        if (line->orig[j] == '"') quoted = !quoted;
        line->zone[static_cast<std::size_t>(j)] = kDataText;
        ++j;
      }
      CheckData(*line, i + 4, j);
      i = j - 1;
    } else if (line->orig[i] == '\'') {
      // The machine takes the rest of the line for a comment.
      const int before = line->Before(i);
      const bool after_colon = before >= 0 && line->marked[before] == ':';
      const bool blank_next = i + 1 >= line->length || line->orig[i + 1] == ' ';
      Report(Kind::kApostrophe, *line, i,
             "' is stored as a bare code, not as :REM' as typing stores it; the machine stops with ?SYNTAX ERROR "
             "here",
             {line->Change(i, 1, std::string(after_colon ? "REM" : ":REM") + (blank_next ? "" : " "))});
      for (int k = i; k < line->length; ++k) line->zone[static_cast<std::size_t>(k)] = kComment;
      line->end = i;
      break;
    }
  }
  if (size == 1) {
    // Nothing but the terminator: typed in, a line number alone deletes its line.
    const std::string number = std::to_string(conversion.source.line_number);
    Report(Kind::kOrder, *line, 0,
           numbered_ ? "line " + number + " holds only its number: typed in, it deletes line " + number +
                           "; lintora stores an empty line " + number + ", so the program runs on through it"
                     : "a line of blanks: lintora stores an empty line " + number +
                           ", which typing cannot give (a line number alone deletes its line)");
  }
  CheckStrings(*line);
  CheckEscapes(*line);
  CheckMarks(*line);
  CheckMachineTokens(*line);
  if (machine_ == Machine::kLaser) CheckExtendedNamesOnLaser(*line);
  CollectNames(*line);
  if (numbered_) CollectReferences(*line);
  if (edits_.size() > first_edit) {
    const std::string refused = FixRefused(*line, first_edit, size);
    if (!refused.empty()) {
      // A fix must never make a line that lintora refuses: this line is only reported, and says why.
      edits_.resize(first_edit);
      for (std::size_t k = first_finding; k < findings_.size(); ++k) {
        if (findings_[k].fixable) findings_[k].message += "; not fixed: " + refused;
        findings_[k].fixable = false;
      }
    }
  }

  lines_[static_cast<std::size_t>(conversion.source.line_number)] = true;
  // This line's record is appended next; the end link follows it.
  const int last_byte = conversion.image.running_address + size + 4 + 2 - 1;
  for (std::size_t m = 0; m < std::size(kMemorySizes); ++m) {
    if (kMemorySizes[m].machine == machine_ && last_byte > kMemorySizes[m].top && past_top_[m] == 0) {
      past_top_[m] = line->At(0).input_line;
    }
  }
}

std::string Checker::FixRefused(const Line& line, std::size_t first_edit, int size) {
  std::vector<Edit> edits(edits_.begin() + static_cast<long>(first_edit), edits_.end());
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
  std::string text;
  int at = 0;
  for (const Edit& e : edits) {
    if (e.at < at) continue;  // overlaps an earlier edit, which stands
    text.append(reinterpret_cast<const char*>(line.orig) + at, static_cast<std::size_t>(e.at - at));
    text += e.insert;
    at = e.at + static_cast<int>(e.erase);
  }
  text.append(reinterpret_cast<const char*>(line.orig) + at);
  // The logical line keeps what stands before the statement text.
  if (line.text_at - 1 + static_cast<int>(text.size()) > kMaxLineLength) {
    return "the fixed line would be longer than the 989 characters lintora takes";
  }
  // Like `buf`, the copy has a byte before the text: label references look back at it.
  std::array<char, kResolvedSize> copy{};
  copy[0] = ' ';
  std::memcpy(copy.data() + 1, text.c_str(), text.size() + 1);
  try {
    const Conversion& c = *line.conversion;
    const int fixed_size = ConvertStatement(copy.data() + 1, machine_, c.rules.labels ? &c.labels : nullptr,
                                            c.source.input_line, *scratch_, nullptr);
    if (c.image.length + growth_ + fixed_size + 4 >= kFileBufSize) {
      return "with the fixes the program would be too big for lintora's 32 KB image";
    }
    growth_ += fixed_size - size;
    return "";
  } catch (const FatalError& error) {
    std::string why = error.what();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    return "lintora would refuse the fixed line (" + why + ")";
  }
}

void Checker::CheckStrings(const Line& line) {
  if (machine_ != Machine::kGenie) return;
  bool in_string = false;
  bool told = false;
  for (int i = 0; i < line.end; ++i) {
    if (line.orig[i] == '"') {
      in_string = !in_string;
      told = false;
    } else if (in_string && !told && IsLower(line.orig[i])) {
      told = true;
      Report(Kind::kLowercase, line, i,
             "lower-case letters in a string become the Colour Genie's graphics characters (C1 to DA), not lower "
             "case");
    }
  }
}

void Checker::CheckEscapes(const Line& line) {
  for (int i = 0; i < line.end; ++i) {
    const Zone zone = line.zone[static_cast<std::size_t>(i)];
    if (zone == kComment || zone == kLabel) continue;
    const unsigned char c = line.orig[i];
    const unsigned char next = line.orig[i + 1];
    if (i > 0 && line.orig[i - 1] == '\\') continue;  // an escape's own second character
    if (c == '%') {
      char stored[8];
      std::snprintf(stored, sizeof stored, "0x%02X",
                    next == 0 ? kInverseBits : ASCIIToChar(next, zone == kString) | kInverseBits);
      const std::string pair = next == 0 ? "%" : std::string("%") + static_cast<char>(next);
      Report(Kind::kPercent, line, i,
             pair + " is one escape in lintora's text, stored as the one byte " + stored +
                 "; typed in, % is a character of its own; \\% stores it so (lintora warns about that escape), "
                 "and in --as-typed % is a plain character",
             {line.Change(i, 0, "\\")});
      ++i;
      continue;
    }
    if (c == '\\' && zone == kString && next != 0 && next != '"' && next != '\\' && next != '%' &&
        !StartsBlockGraphic(next)) {
      Report(Kind::kBackslash, line, i,
             std::string("\\") + static_cast<char>(next) + " in a string is an escape in lintora's text, stored as " +
                 static_cast<char>(next) + " alone; typed in, the backslash is a character of its own; \\\\ "
                 "stores it so (lintora warns about that escape)",
             {line.Change(i, 0, "\\")});
      ++i;
    }
  }
}

void Checker::CheckMarks(const Line& line) {
  const bool laser = machine_ == Machine::kLaser;
  for (int i = 0; i < line.end; ++i) {
    if (line.zone[static_cast<std::size_t>(i)] != kCode) continue;
    const unsigned char m = line.marked[i];
    const unsigned char o = line.orig[i];
    if (m == kElseCode) {
      const int before = line.Before(i);
      if (before < 0 || line.marked[before] != ':') {
        Report(Kind::kElse, line, i,
               "ELSE is stored without its ':'; the machine runs the THEN part and then stops with ?SYNTAX ERROR",
               {line.Change(i, 0, ":")});
      }
    }
    if (o == '?') {
      const std::string word = std::string(line.Letter(i - 1) ? " " : "") + "PRINT" + (line.Letter(i + 1) ? " " : "");
      Report(Kind::kQuestion, line, i,
             "? is stored as a character, not as PRINT as typing stores it; the machine stops with ?SYNTAX ERROR "
             "here",
             {line.Change(i, 1, word)});
    }
    // The Colour Genie's up-arrow key is written ^ as well as [: both stay characters there.
    if (m == o && (o == '^' || (!laser && o == '['))) {
      std::vector<Edit> blanks;
      if (line.Letter(i - 1)) blanks.push_back(line.Change(i, 0, " "));
      if (line.Letter(i + 1)) blanks.push_back(line.Change(i + 1, 0, " "));
      Report(Kind::kExponent, line, i,
             std::string(1, static_cast<char>(o)) +
                 " next to a letter stays a character, not the exponent; the machine stops with ?SYNTAX ERROR here",
             std::move(blanks));
    }
    if (m < kFirstCode || m > kLastCode || m == kExponentCode) continue;
    const char* main = MainSpelling(m);
    const char* second = SecondSpelling(m);
    if (laser && second[0] != '\0' && SpellsAt(line.orig + i, main)) {
      Report(Kind::kGenieWord, line, i,
             Upper(line.orig + i, static_cast<int>(std::strlen(main))) +
                 " is a Colour Genie word: the Laser runs its code as " + Spelled(m, Machine::kLaser));
    }
    if (!laser && second[0] != '\0' && SpellsAt(line.orig + i, second) && !SpellsAt(line.orig + i, main)) {
      Report(Kind::kLaserWord, line, i,
             Upper(line.orig + i, static_cast<int>(std::strlen(second))) +
                 " is a Laser word: the Colour Genie runs its code as " + Spelled(m, Machine::kGenie));
    }
    if (laser) {
      if (const BlankedCode* blanked = LaserBlanked(m)) {
        std::string what = Spelled(m, machine_) + " is a code the Laser's own keyword table leaves blank: ";
        switch (blanked->use) {
          case BlankedUse::kRuns: what += "in lintora's file it runs, but the Laser's LIST cuts the line here"; break;
          case BlankedUse::kFunctionCodeError: what += "in lintora's file the Laser gives ?FUNCTION CODE ERROR"; break;
          case BlankedUse::kDiskCommand:
            what += "in lintora's file the Laser stops with ?DISK COMMAND (then ?SYNTAX ERROR), and its LIST cuts "
                    "the line here";
            break;
          case BlankedUse::kLeavesBasic: what += "in lintora's file it leaves BASIC"; break;
        }
        // Typing never gives the code: the word stays letters.
        what += "; typed in, " + Spelled(m, machine_) + " stays letters and the line stops with ?SYNTAX ERROR";
        Report(Kind::kBlanked, line, i, what);
      }
    }
  }
}

void Checker::CheckData(const Line& line, int at, int end) {
  for (int start = at; start <= end;) {
    // One item: up to the next ',' outside quotes.
    int stop = start;
    bool quoted = false;
    while (stop < end && (quoted || line.orig[stop] != ',')) {
      if (line.orig[stop] == '"') quoted = !quoted;
      ++stop;
    }
    int s = start, e = stop;
    while (s < e && IsBlank(line.orig[s])) ++s;
    while (e > s && IsBlank(line.orig[e - 1])) --e;
    const unsigned char* item = line.orig + s;
    const int n = e - s;
    const std::string shown(reinterpret_cast<const char*>(item), static_cast<std::size_t>(n));
    if (n > 0 && item[0] != '"') {
      if (IsSignedNumber(item, n)) {
        Report(Kind::kDataSign, line, s,
               "DATA item " + shown +
                   ": its sign is stored as a code, and READ stops with ?SYNTAX ERROR, quoted or not; read a string "
                   "and take VAL of it (READ A$:A=VAL(A$))");
      } else {
        std::string why;
        bool writable = true;  // quotes give READ the same string
        for (int k = s; k < e && why.empty(); ++k) {
          const unsigned char m = line.marked[k];
          if (IsBlank(line.orig[k])) why = "loses its blanks: READ gets it without them";
          if (m >= kFirstCode && m <= kLastCode) {
            why = "holds " + Spelled(m, machine_) + ", stored as a code: READ gets a character for it";
          } else if (m == kExtendedPrefix && IsExtendedSecond(line.raw[k + 1])) {
            why = "holds " + Spelled(ExtendedSequence(line.raw[k + 1]), machine_) +
                  ", stored as a code: READ gets characters for it";
          }
          if (SelfCodedOperator(line.orig[k]) != 0) {
            why = std::string("holds ") + static_cast<char>(line.orig[k]) + ", stored as a code: READ gets a character for it";
          }
        }
        for (int k = s; k < e; ++k) {
          const unsigned char c = line.orig[k];
          if (IsLower(c) || c == '"' || c == '%' || c == '\\') writable = false;
        }
        if (!why.empty()) {
          std::vector<Edit> edits;
          if (writable && line.At(s).input_line == line.At(e).input_line) {
            edits.push_back(line.Change(s, static_cast<std::size_t>(n), "\"" + shown + "\""));
          }
          Report(Kind::kData, line, s, "DATA item " + shown + " " + why, std::move(edits));
        }
      }
    }
    start = stop + 1;
  }
}

void Checker::CheckMachineTokens(const Line& line) {
  MachineTokens(reinterpret_cast<const char*>(line.orig), machine_, tokens_);
  for (const MachineToken& t : tokens_) {
    if (t.at >= line.end) break;
    if (line.zone[static_cast<std::size_t>(t.at)] != kCode || !IsLetter(line.orig[t.at])) continue;
    if (!IsLetter(line.marked[t.at])) continue;  // lintora has a code there too
    const std::string word = Upper(line.orig + t.at, t.length);
    if (word.find(' ') != std::string::npos) {
      // GO TO
      std::vector<Edit> edits;
      if (line.At(t.at).input_line == line.At(t.at + t.length).input_line) {
        edits.push_back(line.Change(t.at, static_cast<std::size_t>(t.length),
                                    std::string(line.Letter(t.at - 1) ? " " : "") + "GOTO" +
                                        (line.Letter(t.at + t.length) ? " " : "")));
      }
      Report(Kind::kGlued, line, t.at,
             word + " is GOTO when typed in; lintora stores GO and TO apart, and the machine stops with ?SYNTAX ERROR",
             std::move(edits));
      continue;
    }
    int from = t.at, to = t.at + t.length;
    while (from > 0 && (IsLetter(line.orig[from - 1]) || IsDigit(line.orig[from - 1]))) --from;
    while (to < line.length && (IsLetter(line.orig[to]) || IsDigit(line.orig[to]) || line.orig[to] == '$')) ++to;
    std::vector<Edit> blanks;
    if (line.Letter(t.at - 1)) blanks.push_back(line.Change(t.at, 0, " "));
    if (line.Letter(t.at + t.length)) blanks.push_back(line.Change(t.at + t.length, 0, " "));
    Report(Kind::kGlued, line, t.at,
           "typed in, the machine finds " + Spelled(t.sequence, machine_) + " in " + Upper(line.orig + from, to - from) +
               "; lintora keeps the letters, which the machine reads as a name",
           std::move(blanks));
  }
}

void Checker::CheckExtendedNamesOnLaser(const Line& line) {
  for (int i = 0; i < line.end; ++i) {
    if (line.zone[static_cast<std::size_t>(i)] != kCode || !IsLetter(line.marked[i])) continue;
    if (i > 0 && IsLetter(line.marked[i - 1])) continue;
    int j = i;
    while (j < line.end && IsLetter(line.marked[j])) ++j;
    for (int n = 0; n < kExtendedNames; ++n) {
      const char* name = MainSpelling(kFirstExtended + n);
      if (static_cast<int>(std::strlen(name)) == j - i && SpellsAt(line.orig + i, name)) {
        Report(Kind::kGenieWord, line, i,
               Upper(line.orig + i, j - i) + " is a Colour Genie keyword: on the Laser it stays letters, read as a name");
      }
    }
    i = j;
  }
}

void Checker::CollectNames(const Line& line) {
  for (int i = 0; i < line.end; ++i) {
    if (line.zone[static_cast<std::size_t>(i)] != kCode || !IsLetter(line.marked[i])) continue;
    const unsigned char before = i > 0 ? line.marked[i - 1] : ' ';
    int j = i;
    while (j < line.end && (IsLetter(line.marked[j]) || IsDigit(line.marked[j]))) ++j;
    // Not a name: part of a number (1E5), a label reference, a function name after FN.
    const int previous = line.Before(i);
    if (IsLetter(before) || IsDigit(before) || before == '.' || before == '@' ||
        (previous >= 0 && line.marked[previous] == kFn)) {
      i = j;
      continue;
    }
    std::string suffix;
    if (j < line.end && std::strchr("$%!#", line.marked[j]) != nullptr && line.marked[j] != 0) {
      suffix = static_cast<char>(line.marked[j]);
    }
    const std::string name = Upper(line.orig + i, j - i) + suffix;
    const std::string key = name.substr(0, std::min<std::size_t>(2, static_cast<std::size_t>(j - i))) + suffix;
    auto& seen = names_[key];
    const bool known = std::any_of(seen.begin(), seen.end(), [&](const Name& n) { return n.name == name; });
    if (!known) {
      const SourcePosition p = line.At(i);
      seen.push_back({name, p.input_line, p.column, line.conversion->source.line_number});
    }
    i = j;
  }
}

void Checker::CollectReferences(const Line& line) {
  const unsigned char* m = line.marked;
  auto skip = [&](int j) {
    while (j < line.end && IsBlankOrPlaceholder(m[j])) ++j;
    return j;
  };
  // The number at j, if any; `j` moves past it.
  auto number = [&](int& j, int code, int at) {
    j = skip(j);
    if (j >= line.end || !IsDigit(m[j])) return false;
    int value = 0;
    while (j < line.end && IsDigit(m[j])) value = std::min(value * 10 + (m[j++] - '0'), 99999);
    const SourcePosition p = line.At(at);
    references_.push_back({value, p.input_line, p.column, Spelled(code, machine_)});
    return true;
  };
  for (int i = 0; i < line.end; ++i) {
    if (line.zone[static_cast<std::size_t>(i)] != kCode) continue;
    const int code = m[i];
    if (code != kGoto && code != kGosub && code != kThen && code != kElseCode && code != kRestore && code != kRun &&
        code != kList) {
      continue;
    }
    int j = i + 1;
    if (!number(j, code, i)) continue;
    if (code == kGoto || code == kGosub) {
      for (j = skip(j); j < line.end && m[j] == ','; j = skip(j)) {
        ++j;
        if (!number(j, code, i)) break;
      }
    } else if (code == kList) {
      j = skip(j);
      if (j < line.end && (m[j] == '-' || m[j] == kMinus)) {
        ++j;
        number(j, code, i);
      }
    }
    i = j - 1;
  }
}

void Checker::Finish(const Conversion& conversion) {
  if (conversion.image.length + growth_ >= kFileBufSize) {
    // The fixes together would make the program too big for lintora: none is made.
    edits_.clear();
    for (Finding& f : findings_) {
      if (f.fixable) f.message += "; not fixed: with all the fixes the program would be too big for lintora's 32 KB image";
      f.fixable = false;
    }
  }
  for (const Reference& r : references_) {
    if (r.number <= kMaxLineNumber && lines_[static_cast<std::size_t>(r.number)]) continue;
    if (!kinds_[static_cast<std::size_t>(Kind::kUndefinedLine)]) break;
    findings_.push_back({Kind::kUndefinedLine, r.input_line, r.column,
                         r.word + " " + std::to_string(r.number) + ": the program has no line " +
                             std::to_string(r.number) + "; the machine stops with an undefined-line error"});
  }
  if (kinds_[static_cast<std::size_t>(Kind::kVariables)]) {
    for (const auto& [key, names] : names_) {
      for (std::size_t k = 1; k < names.size(); ++k) {
        findings_.push_back({Kind::kVariables, names[k].input_line, names[k].column,
                             names[k].name + " is the same variable as " + names[0].name + " (in line " +
                                 std::to_string(names[0].number) + ", input line " +
                                 std::to_string(names[0].input_line) +
                                 ") to the machine: only the first two characters of a name count"});
      }
    }
  }
  Finding memory;
  if (kinds_[static_cast<std::size_t>(Kind::kMemory)] &&
      MemoryFinding(machine_, past_top_, conversion.image.running_address + 2 - 1, memory)) {
    findings_.push_back(memory);
  }
}

bool MemoryFinding(Machine machine, const std::array<LineCount, 4>& past_top, int last_byte, Finding& finding) {
  std::string past, fits;
  LineCount at_line = 0;
  for (std::size_t m = 0; m < std::size(kMemorySizes); ++m) {
    const MemorySize& memory = kMemorySizes[m];
    if (memory.machine != machine) continue;
    char text[80];
    std::snprintf(text, sizeof text, "a %s (RAM to 0x%04X)", memory.model, memory.top);
    if (past_top[m] != 0) {
      past += (past.empty() ? "" : " and of ") + std::string(text);
      if (at_line == 0) at_line = past_top[m];
    } else if (last_byte <= memory.top && fits.empty()) {
      fits = memory.model;
    }
  }
  if (at_line == 0) return false;
  // The end address as lintora-list -v gives it: one past the end link.
  char end[16];
  std::snprintf(end, sizeof end, "0x%04X", last_byte + 1);
  finding = {Kind::kMemory, at_line, 1,
             std::string("the program's end address is ") + end + ", past the memory of " + past +
                 (fits.empty() ? "" : "; it fits a " + fits)};
  return true;
}

std::vector<Finding> InSourceOrder(std::vector<Finding> findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.input_line != b.input_line ? a.input_line < b.input_line : a.column < b.column;
  });
  return findings;
}

std::vector<Finding> Checker::Findings() const { return InSourceOrder(findings_); }

std::vector<Edit> Checker::Edits() const {
  std::vector<Edit> sorted = edits_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Edit& a, const Edit& b) { return a.offset < b.offset; });
  std::vector<Edit> kept;
  for (const Edit& e : sorted) {
    if (!kept.empty()) {
      const Edit& last = kept.back();
      if (e.offset == last.offset && e.erase == 0 && last.erase == 0 && e.insert == last.insert) continue;
      if (e.offset < last.offset + last.erase) continue;  // overlaps: the first one stands
    }
    kept.push_back(e);
  }
  return kept;
}

}  // namespace lintora
