#include "check/checker.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/byte_words.h"
#include "base/chars.h"
#include "base/escape.h"
#include "base/fatal.h"
#include "source/labels.h"
#include "source/lines.h"
#include "tokenizer/encoder.h"
#include "tokenizer/keywords.h"
#include "tokenizer/line_references.h"
#include "tokenizer/machine_rules.h"
#include "tokenizer/marking.h"
#include "tokenizer/statement.h"

namespace lintora {
namespace {

constexpr int kData = CodeOf("data");
constexpr int kGoto = CodeOf("goto");
constexpr int kThen = CodeOf("then");
constexpr int kIf = CodeOf("if");
constexpr int kFn = CodeOf("fn");
constexpr int kMinus = CodeOf("-");
constexpr int kPlus = CodeOf("+");
constexpr int kEquals = CodeOf("=");

// What a byte of the statement text is to the machine.
enum Zone : unsigned char { kCode, kString, kDataText, kComment, kLabel };

bool IsBlankOrPlaceholder(unsigned char c) { return c == ' ' || c == '\t' || c == kPlaceholder; }

// A line number named past this one is shown as this one: no line has either.
constexpr int kLargestNamedNumber = 99999;

// What lintora's file does on the Laser with a code its table leaves blank, by use.
struct BlankedBehaviour {
  BlankedUse use;
  const char* in_lintoras_file;
};
constexpr BlankedBehaviour kBlankedBehaviour[] = {
    {BlankedUse::kRuns, "in lintora's file it runs, but the Laser's LIST cuts the line here"},
    {BlankedUse::kFunctionCodeError, "in lintora's file the Laser gives ?FUNCTION CODE ERROR"},
    {BlankedUse::kDiskCommand,
     "in lintora's file the Laser stops with ?DISK COMMAND (then ?SYNTAX ERROR), and its LIST cuts the line here"},
    {BlankedUse::kLeavesBasic, "in lintora's file it leaves BASIC"},
};

// A character that ends a name with its type: A$, A%, A!, A#.
bool IsTypeSuffix(unsigned char c) { return c == '$' || c == '%' || c == '!' || c == '#'; }

// What the machine sees of a name (an upper-case letter, then an upper-case
// letter, a digit or nothing, then a type suffix or nothing) as one number
// below Checker::kNameKeys, in the order of those characters as text.
int NameKey(char first, char second, char suffix) {
  const int second_at = second == '\0' ? 0 : IsDigit(static_cast<unsigned char>(second)) ? 1 + (second - '0') : 11 + (second - 'A');
  const int suffix_at = suffix == '\0' ? 0 : suffix == '!' ? 1 : suffix == '#' ? 2 : suffix == '$' ? 3 : 4;
  return ((first - 'A') * 37 + second_at) * 5 + suffix_at;
}

// "0xNN".
std::string ByteName(unsigned value) { return "0x" + HexDigits(static_cast<unsigned char>(value)); }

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

// Edits in the order of `key`, none overlapping another: where two overlap,
// the first one stands; the same insertion twice is made once.
template <typename AnyEdit, typename Key>
std::vector<const AnyEdit*> Settled(std::vector<const AnyEdit*> edits, Key key) {
  const auto before = [&](const AnyEdit* a, const AnyEdit* b) { return key(*a) < key(*b); };
  if (!std::is_sorted(edits.begin(), edits.end(), before)) std::stable_sort(edits.begin(), edits.end(), before);
  std::vector<const AnyEdit*> kept;
  for (const AnyEdit* e : edits) {
    if (!kept.empty()) {
      const AnyEdit& last = *kept.back();
      if (key(*e) == key(last) && e->erase == 0 && last.erase == 0 && e->insert == last.insert) continue;
      if (key(*e) < key(last) + last.erase) continue;
    }
    kept.push_back(e);
  }
  return kept;
}

// The passes of fixing a line before its fixes are taken to be endless.
constexpr int kMaxFixRounds = 8;

// Bytes a message keeps free for the reason its fix is not made, should it be
// refused, so that the reason is added in place (a longer one still fits, moved).
constexpr std::size_t kRoomForReason = 128;

}  // namespace

// A reading of the line in hand: its text before and after marking, and what
// each byte is. The line as written stands in the source; a fixed reading
// stands in the text with its fixes, and finds its source positions through
// the line as written.
struct Checker::Line {
  const Conversion* conversion;
  int text_at;                 // where the statement text begins in `line_text`
  const unsigned char* orig;   // before marking
  const unsigned char* marked; // after marking, the same positions, an extended keyword's second byte as a placeholder
  const unsigned char* raw;    // after marking, as marking left it
  std::array<unsigned char, kBufSize> codes;  // what `marked` points to
  std::array<std::uint64_t, kBufSize / 64 + 1> letters;  // bit i: `marked[i]` is a letter
  int length;                  // of the statement text
  int end;                     // where the machine's comment begins, or `length`
  std::array<Zone, kBufSize> zone;
  const Line* written = nullptr;              // for a fixed reading: the line as written
  const std::vector<int>* origin = nullptr;   // for a fixed reading: each byte's position as written, -1 if inserted

  // The position as written of byte `i` (an inserted byte: of the next written one).
  int WrittenAt(int i) const {
    if (written == nullptr) return i;
    for (; i < static_cast<int>(origin->size()); ++i) {
      if ((*origin)[static_cast<std::size_t>(i)] >= 0) return (*origin)[static_cast<std::size_t>(i)];
    }
    return written->length;
  }
  SourcePosition At(int i) const {
    return written != nullptr ? written->At(WrittenAt(i)) : PositionOf(conversion->source, text_at + i);
  }
  TextEdit Change(int i, std::size_t erase, std::string insert) const { return {i, erase, std::move(insert)}; }
  bool Letter(int i) const { return i >= 0 && i < length && IsLetter(orig[i]); }
  // Sets the bits of `letters` for the letters of the marked text, sixteen
  // bytes at a time where the processor allows.
  void MarkLetters() {
    letters.fill(0);
    int i = 0;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8('a');
    const __m128i last = _mm_set1_epi8(25);
    const __m128i lower = _mm_set1_epi8(0x20);
    for (; i + 16 <= length; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marked + i));
      const __m128i from_a = _mm_sub_epi8(_mm_or_si128(bytes, lower), a);
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(from_a, last), from_a)));
      letters[static_cast<std::size_t>(i >> 6)] |= static_cast<std::uint64_t>(mask) << (i & 63);
    }
#endif
    for (; i < length; ++i) {
      if (IsLetter(marked[i])) letters[static_cast<std::size_t>(i >> 6)] |= std::uint64_t{1} << (i & 63);
    }
  }
  // The positions below `stop` at which the marked text holds a code (a byte
  // above 0x7F) or the text as written holds `a`, `b` or `c`, one bit each;
  // sixteen bytes at a time where the processor allows.
  using Positions = std::array<std::uint64_t, kBufSize / 64 + 1>;
  Positions CodesOr(int stop, unsigned char a, unsigned char b, unsigned char c) const {
    Positions bits{};
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= stop; i += 16) {
      // 0x80 is above 0x7F: asking for it as well adds nothing.
      const unsigned mask = SixteenBytesOf(marked + i, 0x80, 0x80, 0x80, true) | SixteenBytesOf(orig + i, a, b, c, false);
      bits[static_cast<std::size_t>(i >> 6)] |= static_cast<std::uint64_t>(mask) << (i & 63);
    }
#endif
    for (; i < stop; ++i) {
      if (marked[i] > 0x7F || orig[i] == a || orig[i] == b || orig[i] == c) {
        bits[static_cast<std::size_t>(i >> 6)] |= std::uint64_t{1} << (i & 63);
      }
    }
    return bits;
  }
  // Calls `visit(i)`, in order, for each position i whose bit is set.
  template <typename Visit>
  static void ForEachPosition(const Positions& bits, Visit visit) {
    for (std::size_t word = 0; word < bits.size(); ++word) {
      for (std::uint64_t rest = bits[word]; rest != 0; rest &= rest - 1) {
        visit(static_cast<int>(word * 64) + std::countr_zero(rest));
      }
    }
  }
  // Calls `visit(i)`, in order, for each position i below `stop` at which a
  // run of letters of the marked text begins.
  template <typename Visit>
  void ForEachLetterRun(int stop, Visit visit) const {
    std::uint64_t letter_before = 0;
    for (int base = 0; base < stop; base += 64) {
      const std::uint64_t bits = letters[static_cast<std::size_t>(base >> 6)];
      std::uint64_t starts = bits & ~((bits << 1) | letter_before);
      letter_before = bits >> 63;
      if (stop - base < 64) starts &= (std::uint64_t{1} << (stop - base)) - 1;
      for (; starts != 0; starts &= starts - 1) visit(base + std::countr_zero(starts));
    }
  }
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
      fixed_line_(std::make_unique<Line>()),
      scratch_(std::make_unique<StatementBuffers>()) {
  group_of_key_.fill(-1);
}

Checker::~Checker() = default;

void Checker::Report(Kind kind, const Line&, int at, std::string message, std::vector<TextEdit> edits) {
  if (!kinds_[static_cast<std::size_t>(kind)]) return;
  spots_.push_back({kind, at, std::move(message), std::move(edits)});
}

void Checker::Before(const Conversion& conversion, const char* text) {
  text_at_ = static_cast<int>(text - conversion.source.line_text.data());
  std::strcpy(original_.data(), text);
}

void Checker::Prepare(Line& line, const Conversion& conversion, const char* text, const char* marked_text) {
  line.conversion = &conversion;
  line.text_at = text_at_;
  line.orig = reinterpret_cast<const unsigned char*>(text);
  line.raw = reinterpret_cast<const unsigned char*>(marked_text);
  line.length = static_cast<int>(std::strlen(text));
  // The second byte of an extended keyword is no code of its own.
  std::memcpy(line.codes.data(), marked_text, static_cast<std::size_t>(line.length) + 1);
  unsigned char* codes = line.codes.data();
  for (auto* prefix = static_cast<unsigned char*>(std::memchr(codes, kExtendedPrefix, static_cast<std::size_t>(line.length)));
       prefix != nullptr && prefix + 1 < codes + line.length;) {
    unsigned char* next = prefix + 1;
    if (IsExtendedSecond(*next)) *next++ = kPlaceholder;
    prefix = static_cast<unsigned char*>(std::memchr(next, kExtendedPrefix, static_cast<std::size_t>(codes + line.length - next)));
  }
  line.marked = line.codes.data();
  line.MarkLetters();
  line.written = nullptr;
  line.origin = nullptr;
}

void Checker::Analyze(Line& line, int size) {
  // The comment keyword reads 0x00 until it is written back, and 0x93 after.
  const auto length = static_cast<std::size_t>(line.length);
  const void* nul = std::memchr(line.marked, 0, length);
  const void* rem = std::memchr(line.marked, kRemCode, nul == nullptr ? length : static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - line.marked));
  const void* comment = rem != nullptr ? rem : nul;
  line.end = comment == nullptr ? line.length : static_cast<int>(static_cast<const unsigned char*>(comment) - line.marked);
  // Strings, then the text after DATA, then the comment.
  // A string runs from a quote to the next, both quotes in it.
  bool in_string = false;
  for (int i = 0; i < line.end;) {
    const void* quote = std::memchr(line.orig + i, '"', static_cast<std::size_t>(line.end - i));
    const int stop = quote == nullptr ? line.end : static_cast<int>(static_cast<const unsigned char*>(quote) - line.orig);
    std::fill(line.zone.begin() + i, line.zone.begin() + stop, in_string ? kString : kCode);
    if (stop == line.end) break;
    line.zone[static_cast<std::size_t>(stop)] = kString;
    in_string = !in_string;
    i = stop + 1;
  }
  std::fill(line.zone.begin() + line.end, line.zone.begin() + line.length, kComment);
  if (!numbered_) {
    // A label reference becomes a line number: the machine never sees its name.
    for (int i = 0; i < line.end; ++i) {
      if (line.orig[i] != '@' || line.zone[static_cast<std::size_t>(i)] == kComment || (i > 0 && line.orig[i - 1] == '\\')) {
        continue;
      }
      // The reference is as long as the name of the label it names.
      const LabelTable& labels = line.conversion->labels;
      const int slot = FindReference(labels, reinterpret_cast<const char*>(line.orig) + i + 1);
      int j = i + 1;
      if (slot >= 0) {
        j = std::min(line.end, i + 1 + labels.label_lengths[static_cast<std::size_t>(slot)]);
      } else {
        while (j < line.end && line.orig[j] != ' ' && line.orig[j] != ':' && !IsControl(line.orig[j])) ++j;
      }
      for (int k = i; k < j; ++k) line.zone[static_cast<std::size_t>(k)] = kLabel;
      i = j - 1;
    }
  }
  for (int i = 0; (i = NextByteOf(line.orig, i, line.end, '\'', '\'', false, line.marked, kData)) < line.end; ++i) {
    if (line.marked[i] != kData && line.orig[i] != '\'') continue;
    if (line.zone[static_cast<std::size_t>(i)] != kCode) continue;
    if (line.marked[i] == kData) {
      int j = i + 4;
      bool quoted = false;
      while (j < line.end && (quoted || line.orig[j] != ':')) {
        if (line.orig[j] == '"') quoted = !quoted;
        line.zone[static_cast<std::size_t>(j)] = kDataText;
        ++j;
      }
      CheckData(line, i + 4, j);
      i = j - 1;
    } else if (line.orig[i] == '\'') {
      // The machine takes the rest of the line for a comment.
      const int before = line.Before(i);
      const bool after_colon = before >= 0 && line.marked[before] == ':';
      const bool blank_next = i + 1 >= line.length || line.orig[i + 1] == ' ';
      Report(Kind::kApostrophe, line, i,
             "' is stored as a bare code, not as :REM' as typing stores it; the machine stops with ?SYNTAX ERROR "
             "here",
             {line.Change(i, 1, std::string(after_colon ? "REM" : ":REM") + (blank_next ? "" : " "))});
      for (int k = i; k < line.length; ++k) line.zone[static_cast<std::size_t>(k)] = kComment;
      line.end = i;
      break;
    }
  }
  if (size == 1) {
    // Nothing but the terminator: typed in, a line number alone deletes its line.
    const std::string number = std::to_string(line.conversion->source.line_number);
    Report(Kind::kOrder, line, 0,
           numbered_ ? "line " + number + " holds only its number: typed in, it deletes line " + number +
                           "; lintora stores an empty line " + number + ", so the program runs on through it"
                     : "a line of blanks: lintora stores an empty line " + number +
                           ", which typing cannot give (a line number alone deletes its line)");
  }
  CheckBytes(line);
  CheckStrings(line);
  CheckEscapes(line);
  CheckMarks(line);
  CheckMachineTokens(line);
  if (machine_ == Machine::kLaser) CheckExtendedNamesOnLaser(line);
}

void ProgramChecker::LineDone(std::vector<Finding>& findings, std::size_t first) const {
  if (!std::is_sorted(findings.begin() + static_cast<long>(first), findings.end(), StandsBefore)) {
    std::stable_sort(findings.begin() + static_cast<long>(first), findings.end(), StandsBefore);
  }
  if (!line_sink_) return;
  for (std::size_t k = first; k < findings.size(); ++k) line_sink_(std::move(findings[k]));
  findings.resize(first);
}

void Checker::After(const Conversion& conversion, const char* marked_text, const unsigned char*, int size) {
  const std::size_t first_finding = findings_.size();
  Prepare(*line_, conversion, original_.data(), marked_text);
  spots_.clear();
  Analyze(*line_, size);
  // The spots of the line as written; both lists keep their room from line to line.
  std::vector<Spot>& first = first_spots_;
  first.swap(spots_);
  spots_.clear();
  const bool fixes = std::any_of(first.begin(), first.end(), [](const Spot& s) { return !s.edits.empty(); });
  std::string refused;
  int fixed_size = size;
  std::vector<Edit> source_edits;
  if (fixes) {
    refused = FixLine(conversion, first, fixed_size);
    if (refused.empty() && !SourceEdits(source_edits)) {
      refused = "the fix would join the physical lines of the continued line";
    }
  }
  if (!fixes || !refused.empty()) {
    // A fix must never make a line that lintora refuses: this line is only reported, and says why.
    for (Spot& s : first) {
      const SourcePosition p = line_->At(s.at);
      if (!s.edits.empty()) s.message.append("; not fixed: ").append(refused);
      findings_.push_back({s.kind, p.input_line, p.column, std::move(s.message), false});
    }
    CollectNames(*line_, kAsWritten | kAsFixed);
    CollectReferences(*line_);
  } else {
    // What is left after the fixes is what checking the fixed line finds;
    // a finding of the line as written that is not left is fixed.
    growth_ += fixed_size - size;
    for (Edit& e : source_edits) edits_.push_back(std::move(e));
    for (const Spot& s : spots_) {
      const SourcePosition p = fixed_line_->At(s.at);
      findings_.push_back({s.kind, p.input_line, p.column, s.message, false});
    }
    for (Spot& s : first) {
      const bool left = std::any_of(spots_.begin(), spots_.end(), [&](const Spot& f) {
        const int written = f.at < static_cast<int>(origin_.size()) ? origin_[static_cast<std::size_t>(f.at)] : line_->length;
        return f.kind == s.kind && written == s.at;
      });
      if (left) continue;
      const SourcePosition p = line_->At(s.at);
      findings_.push_back({s.kind, p.input_line, p.column, std::move(s.message), true});
    }
    CollectNames(*line_, kAsWritten);
    CollectNames(*fixed_line_, kAsFixed);
    CollectReferences(*fixed_line_);
  }
  spots_.clear();

  lines_[static_cast<std::size_t>(conversion.source.line_number)] = true;
  // This line's record is appended next; the end link follows it.
  const int last_byte = conversion.image.running_address + size + 4 + 2 - 1;
  for (std::size_t m = 0; m < std::size(kMemorySizes); ++m) {
    if (kMemorySizes[m].machine == machine_ && last_byte > kMemorySizes[m].top && past_top_[m] == 0) {
      past_top_[m] = line_->At(0).input_line;
    }
  }
  LineDone(findings_, first_finding);
}

std::string Checker::FixLine(const Conversion& conversion, const std::vector<Spot>& first, int& fixed_size) {
  fixed_text_.assign(original_.data());
  bool changed = false;  // once it is, `origin_` tells where each byte was written
  const std::vector<Spot>* spots = &first;
  for (int round = 0;; ++round) {
    std::vector<const TextEdit*> all;
    for (const Spot& s : *spots) {
      for (const TextEdit& e : s.edits) all.push_back(&e);
    }
    const std::vector<const TextEdit*> edits = Settled(std::move(all), [](const TextEdit& e) { return static_cast<std::uint64_t>(e.at); });
    if (edits.empty()) break;
    if (round == kMaxFixRounds) return "its fixes do not settle";
    std::size_t size = fixed_text_.size();
    for (const TextEdit* e : edits) size += e->insert.size() - e->erase;
    // The logical line keeps what stands before the statement text.
    if (text_at_ - 1 + static_cast<int>(size) > kMaxLineLength) {
      return "the fixed line would be longer than the 989 characters lintora takes";
    }
    // The text with the edits made, each byte knowing where it was written.
    if (!changed) {
      origin_.resize(fixed_text_.size());
      std::iota(origin_.begin(), origin_.end(), 0);
      changed = true;
    }
    std::string text;
    std::vector<int> origin;
    std::size_t at = 0;
    for (const TextEdit* e : edits) {
      const auto to = static_cast<std::size_t>(e->at);
      text.append(fixed_text_, at, to - at);
      origin.insert(origin.end(), origin_.begin() + static_cast<long>(at), origin_.begin() + static_cast<long>(to));
      text += e->insert;
      origin.insert(origin.end(), e->insert.size(), -1);
      at = to + e->erase;
    }
    text.append(fixed_text_, at);
    origin.insert(origin.end(), origin_.begin() + static_cast<long>(at), origin_.end());
    fixed_text_ = std::move(text);
    origin_ = std::move(origin);
    const std::string why = ConvertFixed(conversion, fixed_text_, fixed_size);
    if (!why.empty()) return why;
    Prepare(*fixed_line_, conversion, fixed_text_.c_str(), fixed_marked_.data() + 1);
    fixed_line_->written = line_.get();
    fixed_line_->origin = &origin_;
    spots_.clear();
    Analyze(*fixed_line_, fixed_size);
    spots = &spots_;
  }
  if (conversion.image.length + growth_ + fixed_size + 4 >= kFileBufSize) {
    return "with the fixes the program would be too big for lintora's 32 KB image";
  }
  return "";
}

std::string Checker::ConvertFixed(const Conversion& conversion, const std::string& text, int& fixed_size) {
  // Like `line_text`, the copy has a byte before the text: label references look back at it.
  fixed_marked_[0] = ' ';
  std::memcpy(fixed_marked_.data() + 1, text.c_str(), text.size() + 1);
  Refusal refusal;
  fixed_size = ConvertStatement(fixed_marked_.data() + 1, machine_, conversion.rules.labels ? &conversion.labels : nullptr,
                                conversion.source.input_line, *scratch_, nullptr, false, &refusal);
  if (!refusal.refused()) return "";
  std::string why = refusal.message;
  while (!why.empty() && why.back() == '\n') why.pop_back();
  return "lintora would refuse the fixed line (" + why + ")";
}

bool Checker::SourceEdits(std::vector<Edit>& edits) const {
  const int length = line_->length;
  const std::size_t n = fixed_text_.size();
  int o = 0;  // position as written
  std::size_t i = 0;
  for (;;) {
    while (i < n && origin_[i] == o) ++i, ++o;
    if (i == n && o == length) return true;
    std::string insert;
    while (i < n && origin_[i] < 0) insert += fixed_text_[i++];
    const int resume = i < n ? origin_[i] : length;
    const SourcePosition from = line_->At(o);
    const SourcePosition to = line_->At(resume);
    if (resume > o && from.input_line != to.input_line) return false;
    edits.push_back({from.offset, static_cast<std::size_t>(to.offset - from.offset), std::move(insert)});
    o = resume;
  }
}

void Checker::CheckBytes(const Line& line) {
  bool told_cr = false;
  for (int i = 0; (i = NextByteOf(line.orig, i, line.length, '\r', '\r', true)) < line.length; ++i) {
    const unsigned char c = line.orig[i];
    if (c < 0x80 && c != '\r') continue;
    if (c == '\r' && !told_cr) {
      told_cr = true;
      Report(Kind::kBytes, line, i,
             "a CR that is not part of a CR LF line end: lintora keeps it in this line as the byte 0x0D, and what "
             "follows it with it; typed in, it is RETURN and ends the line (save the file with LF or CR LF line "
             "ends)");
    }
    if (c < 0x80 || (i > 0 && line.orig[i - 1] >= 0x80) || line.zone[static_cast<std::size_t>(i)] == kComment) continue;
    const std::string byte = ByteName(c);
    std::string what;
    const Zone zone = line.zone[static_cast<std::size_t>(i)];
    if (zone == kString || zone == kDataText) {
      what = std::string("byte ") + byte + (zone == kString ? " in a string" : " in DATA text") +
             " is stored as it stands: the " +
             (machine_ == Machine::kGenie ? "Colour Genie shows it as a graphics or user-defined character"
              : c >= 0xC0                 ? "Laser shows it as an inverse character"
                                          : "Laser shows it as a block graphics cell") +
             ", not as the character a UTF-8 editor shows";
    } else {
      what = std::string("byte ") + byte + " is stored as it stands, and the machine reads it as ";
      if (c <= kLastCode && MainSpelling(c)[0] != '\0') {
        what += "the keyword code of " + Spelling(c, machine_);
      } else if (c == kExtendedPrefix && machine_ == Machine::kGenie) {
        what += "the first byte of an extended keyword";
      } else {
        what += "no keyword: ?SYNTAX ERROR";
      }
    }
    Report(Kind::kBytes, line, i, what);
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
    } else if (in_string && line.orig[i] == '^') {
      Report(Kind::kExponent, line, i,
             "^ in a string is stored as 0x5E; the Colour Genie's up-arrow key, which ^ stands for, types 0x5B, "
             "which [ stores",
             {line.Change(i, 1, "[")});
    } else if (in_string && !told && IsLower(line.orig[i])) {
      told = true;
      Report(Kind::kLowercase, line, i,
             "lower-case letters in a string become the Colour Genie's graphics characters (C1 to DA), not lower "
             "case");
    }
  }
}

void Checker::CheckEscapes(const Line& line) {
  for (int i = 0; (i = NextByteOf(line.orig, i, line.end, '%', '\\')) < line.end; ++i) {
    const unsigned char c = line.orig[i];
    if (c != '%' && c != '\\') continue;
    const Zone zone = line.zone[static_cast<std::size_t>(i)];
    if (zone == kComment || zone == kLabel) continue;
    const unsigned char next = line.orig[i + 1];
    if (i > 0 && line.orig[i - 1] == '\\') continue;  // an escape's own second character
    if (c == '%') {
      // A program repeats its escapes: the message of the last pair like this one is kept.
      const unsigned key = next | (zone == kString ? 0x100u : 0u);
      if (key != percent_key_) {
        const std::string stored = ByteName(next == 0 ? kInverseBits : MachineCharacter(next, zone == kString) | kInverseBits);
        const std::string pair = next == 0 ? "%" : std::string("%") + static_cast<char>(next);
        percent_message_ = pair + " is one escape in lintora's text, stored as the one byte " + stored +
                           "; typed in, % is a character of its own; \\% stores it so (lintora warns about that "
                           "escape), and in --as-typed % is a plain character";
        percent_key_ = key;
      }
      // With room for the reason, should the fix be refused.
      std::string message;
      message.reserve(percent_message_.size() + kRoomForReason);
      message = percent_message_;
      Report(Kind::kPercent, line, i, std::move(message), {line.Change(i, 0, "\\")});
      ++i;
      continue;
    }
    if (c == '\\' && next == '"') {
      const std::string stored = ByteName(kInverseAt);
      Report(Kind::kBackslash, line, i,
             std::string("\\\" is one escape in lintora's text, stored as the one byte ") + stored +
                 ", but its quote ends a string for lintora's keyword marking: what follows is stored as neither "
                 "reading gives it, keywords as letters and text as codes; typed in, the backslash is a character "
                 "and the quote ends the string (CHR$(34) gives a quote in a string)");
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

namespace {

// The marked bytes that CheckMarks has something to tell of, for each machine:
// ELSE, and the codes of words that one machine spells its own way or that
// the Laser leaves blank.
struct MarksWorthALook {
  std::array<bool, 256> laser{}, genie{};
};
const MarksWorthALook kMarksWorthALook = [] {
  MarksWorthALook look;
  look.laser[kElseCode] = look.genie[kElseCode] = true;
  for (int m = kFirstCode; m <= kLastCode; ++m) {
    if (m == kExponentCode) continue;
    const bool spelt_apart = SecondSpelling(m)[0] != '\0';
    look.laser[static_cast<std::size_t>(m)] |= spelt_apart || LaserBlanked(m) != nullptr;
    look.genie[static_cast<std::size_t>(m)] |= spelt_apart;
  }
  return look;
}();

}  // namespace

void Checker::CheckMarks(const Line& line) {
  const bool laser = machine_ == Machine::kLaser;
  const bool* worth_a_look = laser ? kMarksWorthALook.laser.data() : kMarksWorthALook.genie.data();
  Line::ForEachPosition(line.CodesOr(line.end, '?', '^', '['), [&](int i) {
    const unsigned char m = line.marked[i];
    const unsigned char o = line.orig[i];
    if (!worth_a_look[m] && o != '?' && o != '^' && o != '[') return;
    if (line.zone[static_cast<std::size_t>(i)] != kCode) return;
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
      std::vector<TextEdit> blanks;
      if (line.Letter(i - 1)) blanks.push_back(line.Change(i, 0, " "));
      if (line.Letter(i + 1)) blanks.push_back(line.Change(i + 1, 0, " "));
      Report(Kind::kExponent, line, i,
             std::string(1, static_cast<char>(o)) +
                 " next to a letter stays a character, not the exponent; the machine stops with ?SYNTAX ERROR here",
             std::move(blanks));
    }
    // A byte above 0x7F that marking left is no word (the bytes finding tells of it).
    if (m < kFirstCode || m > kLastCode || m == kExponentCode || o >= kFirstCode) return;
    const char* main = MainSpelling(m);
    const char* second = SecondSpelling(m);
    if (laser && second[0] != '\0' && SpellsAt(line.orig + i, main)) {
      Report(Kind::kGenieWord, line, i,
             UpperCased(line.orig + i, static_cast<int>(std::strlen(main))) +
                 " is a Colour Genie word: the Laser runs its code as " + Spelling(m, Machine::kLaser));
    }
    if (!laser && second[0] != '\0' && SpellsAt(line.orig + i, second) && !SpellsAt(line.orig + i, main)) {
      Report(Kind::kLaserWord, line, i,
             UpperCased(line.orig + i, static_cast<int>(std::strlen(second))) +
                 " is a Laser word: the Colour Genie runs its code as " + Spelling(m, Machine::kGenie));
    }
    if (laser) {
      if (const BlankedCode* blanked = LaserBlanked(m)) {
        std::string what = Spelling(m, machine_) + " is a code the Laser's own keyword table leaves blank: ";
        for (const BlankedBehaviour& row : kBlankedBehaviour) {
          if (row.use == blanked->use) what += row.in_lintoras_file;
        }
        // Typing never gives the code: the word stays letters.
        what += "; typed in, " + Spelling(m, machine_) + " stays letters and the line stops with ?SYNTAX ERROR";
        Report(Kind::kBlanked, line, i, what);
      }
    }
  });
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
            why = "holds " + Spelling(m, machine_) + ", stored as a code: READ gets a character for it";
          } else if (m == kExtendedPrefix && IsExtendedSecond(line.raw[k + 1])) {
            why = "holds " + Spelling(ExtendedSequence(line.raw[k + 1]), machine_) +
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
          std::vector<TextEdit> edits;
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

bool Checker::StatementRuns(const Line& line, int from, int to) const {
  const unsigned char* m = line.marked;
  auto code = [&](int i) { return line.zone[static_cast<std::size_t>(i)] == kCode; };
  auto skip = [&](int i) {
    while (i < to && IsBlankOrPlaceholder(m[i])) ++i;
    return i;
  };
  int p = skip(from);
  if (p >= to) return true;
  // What THEN follows begins with IF.
  if (to < line.end && m[to] == kThen && !(code(p) && m[p] == kIf)) return false;
  bool assignment = false;
  if (code(p) && IsLetter(m[p])) {
    // A name begins the statement: a value is assigned to it, or to an element of it.
    int j = p;
    while (j < to && (IsLetter(m[j]) || IsDigit(m[j]))) ++j;
    if (j + 1 < to && m[j] == '\\' && IsTypeSuffix(m[j + 1])) ++j;  // \% stores the %
    if (j < to && IsTypeSuffix(m[j])) ++j;
    j = skip(j);
    if (j < to && m[j] == '(') {
      for (int depth = 0; j < to; ++j) {
        if (!code(j)) continue;
        if (m[j] == '(') ++depth;
        if (m[j] == ')' && --depth == 0) break;
      }
      j = skip(j + 1);
    }
    if (j >= to || (m[j] != '=' && m[j] != kEquals)) return false;
    assignment = true;
    p = j + 1;
  } else if (code(p) && m[p] == kIf) {
    // IF needs its THEN or GOTO.
    bool then = to < line.end && m[to] == kThen;
    for (int i = p; i < to && !then; ++i) then = code(i) && m[i] == kGoto;
    if (!then) return false;
  }
  for (int i = p; i < to; ++i) {
    if (!code(i)) continue;
    const unsigned char c = m[i];
    if (assignment && c >= kFirstCode && c != kPlaceholder && !IsExpressionCode(c)) return false;
    const bool number = IsDigit(c) || (c == '.' && i + 1 < to && IsDigit(m[i + 1]));
    if (!number || (i > 0 && (IsLetter(m[i - 1]) || IsDigit(m[i - 1])))) continue;
    // A number, 1E5 included: letters right after it are glued to it.
    int j = i;
    while (j < to && (IsDigit(m[j]) || m[j] == '.')) ++j;
    if (j < to && (m[j] == 'E' || m[j] == 'e' || m[j] == 'D' || m[j] == 'd')) {
      int k = j + 1;
      if (k < to && (m[k] == '+' || m[k] == '-' || m[k] == kPlus || m[k] == kMinus)) ++k;
      if (k < to && IsDigit(m[k])) {
        j = k;
        while (j < to && IsDigit(m[j])) ++j;
      }
    }
    j = skip(j);  // lintora stores no blanks there
    if (j < to && code(j) && IsLetter(m[j])) return false;
    i = j - 1;
  }
  return true;
}

void Checker::CheckMachineTokens(const Line& line) {
  MachineTokens(reinterpret_cast<const char*>(line.orig), machine_, tokens_);
  int statement_from = -1, statement_to = -1;  // the statement of the token in hand
  bool runs = true;                            // whether it runs as lintora stores it
  int fixed_word = -1;                         // where the last word given a fix begins
  for (const MachineToken& t : tokens_) {
    if (t.at >= line.end) break;
    if (line.zone[static_cast<std::size_t>(t.at)] != kCode || !IsLetter(line.orig[t.at])) continue;
    if (!IsLetter(line.marked[t.at])) continue;  // lintora has a code there too
    const std::string word = UpperCased(line.orig + t.at, t.length);
    if (word.find(' ') != std::string::npos) {
      // GO TO
      std::vector<TextEdit> edits;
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
    if (t.at >= statement_to) {
      // Statements end at ':', and THEN and ELSE begin one.
      statement_from = t.at;
      while (statement_from > 0) {
        const unsigned char c = line.marked[statement_from - 1];
        if (line.zone[static_cast<std::size_t>(statement_from - 1)] == kCode && (c == ':' || c == kThen || c == kElseCode)) break;
        --statement_from;
      }
      statement_to = t.at;
      while (statement_to < line.end) {
        const unsigned char c = line.marked[statement_to];
        if (line.zone[static_cast<std::size_t>(statement_to)] == kCode && (c == ':' || c == kThen || c == kElseCode)) break;
        ++statement_to;
      }
      runs = StatementRuns(line, statement_from, statement_to);
    }
    int from = t.at, to = t.at + t.length;
    while (from > 0 && (IsLetter(line.orig[from - 1]) || IsDigit(line.orig[from - 1]))) --from;
    while (to < line.length && (IsLetter(line.orig[to]) || IsDigit(line.orig[to]) || line.orig[to] == '$')) ++to;
    const std::string name = UpperCased(line.orig + from, to - from);
    const std::string keyword = Spelling(t.sequence, machine_);
    if (runs) {
      // lintora's file reads a name here: making it a keyword would stop a line that runs.
      std::string prefix = name.substr(0, std::min<std::size_t>(2, name.size()));
      if (name.back() == '$' && prefix.back() != '$') prefix += '$';
      std::vector<MachineToken> in_prefix;
      MachineTokens(prefix.c_str(), machine_, in_prefix);
      Report(Kind::kGlued, line, t.at,
             "typed in, the machine finds " + keyword + " in " + name +
                 ", so the line cannot be typed in as it stands; lintora's file reads " + name +
                 " as a name, and it is left so: rename it" +
                 (in_prefix.empty() ? " " + prefix + ", the same variable to the machine"
                                    : " (its first two characters, " + prefix.substr(0, 2) +
                                          ", are a keyword themselves: a name of its own)"));
      continue;
    }
    // One fix a word at a time: what is left of the word is looked at again once it is made.
    std::vector<TextEdit> blanks;
    if (from != fixed_word) {
      if (line.Letter(t.at - 1)) blanks.push_back(line.Change(t.at, 0, " "));
      if (line.Letter(t.at + t.length)) blanks.push_back(line.Change(t.at + t.length, 0, " "));
      if (!blanks.empty()) fixed_word = from;
    }
    Report(Kind::kGlued, line, t.at,
           "typed in, the machine finds " + keyword + " in " + name +
               "; lintora keeps the letters, which the machine reads as a name",
           std::move(blanks));
  }
}

void Checker::CheckExtendedNamesOnLaser(const Line& line) {
  line.ForEachLetterRun(line.end, [&](int i) {
    if (line.zone[static_cast<std::size_t>(i)] != kCode) return;
    int j = i;
    while (j < line.end && IsLetter(line.marked[j])) ++j;
    static constexpr auto kLengths = [] {
      std::array<int, kExtendedNames> lengths{};
      for (int n = 0; n < kExtendedNames; ++n) {
        for (const char* p = MainSpelling(kFirstExtended + n); *p != '\0'; ++p) ++lengths[static_cast<std::size_t>(n)];
      }
      return lengths;
    }();
    // The first letters of the names of each length, one bit a letter.
    static constexpr auto kFirstLetters = [] {
      std::array<std::uint32_t, 8> letters{};
      for (int n = 0; n < kExtendedNames; ++n) {
        letters[static_cast<std::size_t>(kLengths[static_cast<std::size_t>(n)])] |=
            1u << (MainSpelling(kFirstExtended + n)[0] - 'a');
      }
      return letters;
    }();
    const int length = j - i;
    if (length >= static_cast<int>(kFirstLetters.size()) ||
        (kFirstLetters[static_cast<std::size_t>(length)] >> (ToLower(line.orig[i]) - 'a') & 1u) == 0) {
      return;
    }
    for (int n = 0; n < kExtendedNames; ++n) {
      const char* name = MainSpelling(kFirstExtended + n);
      if (kLengths[static_cast<std::size_t>(n)] == j - i && SpellsAt(line.orig + i, name)) {
        Report(Kind::kGenieWord, line, i,
               UpperCased(line.orig + i, j - i) + " is a Colour Genie keyword: on the Laser it stays letters, read as a name");
      }
    }
  });
}

void Checker::CollectNames(const Line& line, unsigned reading) {
  // A name begins a run of letters; its digits are part of it.
  line.ForEachLetterRun(line.end, [&](int i) {
    if (line.zone[static_cast<std::size_t>(i)] != kCode) return;
    const unsigned char before = i > 0 ? line.marked[i - 1] : ' ';
    int j = i;
    while (j < line.end && (IsLetter(line.marked[j]) || IsDigit(line.marked[j]))) ++j;
    // Not a name: part of a number (1E5), a label reference, a function name after FN.
    if (IsLetter(before) || IsDigit(before) || before == '.' || before == '@') return;
    const int previous = line.Before(i);
    if (previous >= 0 && line.marked[previous] == kFn) return;
    const int at = j + 1 < line.end && line.marked[j] == '\\' ? j + 1 : j;  // \% stores the %
    const char suffix = at < line.end && IsTypeSuffix(line.marked[at]) ? static_cast<char>(line.marked[at]) : '\0';
    // The name as the machine lists it: its letters and digits in capitals, and its suffix.
    const unsigned char* letters = line.orig + i;
    const auto length = static_cast<std::size_t>(j - i);
    const auto upper = [](unsigned char c) { return static_cast<char>(ToUpper(c)); };
    const int key = NameKey(upper(letters[0]), length > 1 ? upper(letters[1]) : '\0', suffix);
    auto& group_at = group_of_key_[static_cast<std::size_t>(key)];
    if (group_at < 0) {
      group_at = static_cast<std::int16_t>(name_groups_.size());
      name_groups_.push_back({key, {}});
    }
    auto& seen = name_groups_[static_cast<std::size_t>(group_at)].names;
    const std::size_t size = length + (suffix != '\0' ? 1 : 0);
    const auto known = std::find_if(seen.begin(), seen.end(), [&](const Name& n) {
      if (n.name.size() != size || (suffix != '\0' && n.name.back() != suffix)) return false;
      for (std::size_t k = 0; k < length; ++k) {
        if (n.name[k] != upper(letters[k])) return false;
      }
      return true;
    });
    if (known != seen.end()) {
      known->reading |= reading;
    } else {
      std::string name(size, suffix);
      for (std::size_t k = 0; k < length; ++k) name[k] = upper(letters[k]);
      const SourcePosition p = line.At(i);
      seen.push_back({std::move(name), p.input_line, p.column, line.conversion->source.line_number, reading});
    }
  });
}

void Checker::CollectReferences(const Line& line) {
  if (!numbered_) {
    // A label reference names the line its label marks.
    const LabelTable& labels = line.conversion->labels;
    for (int i = 0; i < line.end; ++i) {
      if (line.zone[static_cast<std::size_t>(i)] != kLabel || line.orig[i] != '@') continue;
      const int slot = FindReference(labels, reinterpret_cast<const char*>(line.orig) + i + 1);
      if (slot < 0) continue;
      const auto k = static_cast<std::size_t>(slot);
      const SourcePosition p = line.At(i);
      references_.push_back({labels.label_lines[k], p.input_line, p.column, 0, slot});
    }
    return;
  }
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
    while (j < line.end && IsDigit(m[j])) value = std::min(value * 10 + (m[j++] - '0'), kLargestNamedNumber);
    const SourcePosition p = line.At(at);
    references_.push_back({value, p.input_line, p.column, code, -1});
    return true;
  };
  int resume = 0;  // past the numbers of the last keyword that named lines
  // Every code: no byte of the text before its end is 0x00.
  Line::ForEachPosition(line.CodesOr(line.end, 0, 0, 0), [&](int i) {
    const int code = m[i];
    if (i < resume || line.zone[static_cast<std::size_t>(i)] != kCode) return;
    const LineNumbers takes = LineNumbersAfter(static_cast<unsigned char>(code), machine_);
    if (takes == LineNumbers::kNone) return;
    int j = i + 1;
    if (!number(j, code, i) && takes != LineNumbers::kRange) return;
    if (takes == LineNumbers::kList) {
      for (j = skip(j); j < line.end && m[j] == ','; j = skip(j)) {
        ++j;
        if (!number(j, code, i)) break;
      }
    } else if (takes == LineNumbers::kRange) {
      j = skip(j);
      if (j < line.end && (m[j] == '-' || m[j] == kMinus)) {
        ++j;
        number(j, code, i);
      }
    }
    resume = j;
  });
}

void Checker::Finish(const Conversion& conversion) {
  if (kinds_[static_cast<std::size_t>(Kind::kUndefinedLine)]) ReportUndefinedLines(conversion);
  if (kinds_[static_cast<std::size_t>(Kind::kVariables)]) ReportSharedVariables();
  Finding memory;
  if (kinds_[static_cast<std::size_t>(Kind::kMemory)] &&
      MemoryFinding(machine_, past_top_, conversion.image.running_address + 2 - 1, memory)) {
    findings_.push_back(memory);
  }
  if (conversion.image.length + growth_ >= kFileBufSize) DropFixes();
}

void Checker::ReportUndefinedLines(const Conversion& conversion) {
  for (const Reference& r : references_) {
    if (r.number <= kMaxLineNumber && lines_[static_cast<std::size_t>(r.number)]) continue;
    const std::string number = std::to_string(r.number);
    const auto slot = static_cast<std::size_t>(r.label);
    findings_.push_back({Kind::kUndefinedLine, r.input_line, r.column,
                         r.label < 0
                             ? Spelling(r.code, machine_) + " " + number + ": the program has no line " + number +
                                   "; the machine stops with an undefined-line error"
                             : "@" + std::string(conversion.labels.labels[slot].data(), conversion.labels.label_lengths[slot]) +
                                   " is defined after the last line: lintora gives it line " + number +
                                   ", which the program does not have, and the machine stops with an undefined-line "
                                   "error"});
  }
}

void Checker::ReportSharedVariables() {
  // What is left is what the fixed text holds; the rest goes with the fixes.
  auto same = [](const Name& name, const Name& first) {
    return name.name + " is the same variable as " + first.name + " (in line " + std::to_string(first.number) +
           ", input line " + std::to_string(first.input_line) +
           ") to the machine: only the first two characters of a name count";
  };
  // In the order of what the machine sees.
  std::vector<const NameGroup*> groups;
  for (const NameGroup& group : name_groups_) groups.push_back(&group);
  std::sort(groups.begin(), groups.end(), [](const NameGroup* a, const NameGroup* b) { return a->key < b->key; });
  for (const NameGroup* group : groups) {
    const std::vector<Name>& names = group->names;
    const Name* first_fixed = nullptr;
    for (const Name& n : names) {
      if ((n.reading & kAsFixed) == 0) continue;
      if (first_fixed == nullptr) {
        first_fixed = &n;
      } else {
        findings_.push_back({Kind::kVariables, n.input_line, n.column, same(n, *first_fixed), false});
      }
    }
    const Name* first_written = nullptr;
    for (const Name& n : names) {
      if ((n.reading & kAsWritten) == 0) continue;
      if (first_written == nullptr) {
        first_written = &n;
      } else if ((n.reading & kAsFixed) == 0 || &n == first_fixed) {
        findings_.push_back({Kind::kVariables, n.input_line, n.column, same(n, *first_written), true});
      }
    }
  }
}

void Checker::DropFixes() {
  // The fixes together would make the program too big for lintora: none is made.
  edits_.clear();
  fixes_dropped_ = true;
  for (Finding& f : findings_) {
    if (f.fixable) f.message += kFixesTooBig;
    f.fixable = false;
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
  std::stable_sort(findings.begin(), findings.end(), StandsBefore);
  return findings;
}

std::vector<Finding> Checker::Findings() const { return InSourceOrder(findings_); }

std::vector<Edit> Checker::Edits() const {
  std::vector<const Edit*> all;
  for (const Edit& e : edits_) all.push_back(&e);
  std::vector<Edit> settled;
  for (const Edit* e : Settled(std::move(all), [](const Edit& e) { return e.offset; })) settled.push_back(*e);
  return settled;
}

}  // namespace lintora
