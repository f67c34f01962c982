// The grammar reads a line's tokens as the ROM's interpreter does: a
// statement by its first byte, an expression by the machine's precedence,
// IF with its THEN and ELSE parts. Where the ROM would do what the text does
// not tell (a disk word, a tape command, a value only known at run time), the
// reading of that way through the line ends without a stop: a stop that may
// be false is worse than none.
#include "grammar/grammar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/chars.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"

namespace lintora {
namespace {

constexpr int kEndCode = CodeOf("end");
constexpr int kForCode = CodeOf("for");
constexpr int kResetCode = CodeOf("reset");
constexpr int kSetCode = CodeOf("set");
constexpr int kClsCode = CodeOf("cls");
constexpr int kRandomCode = CodeOf("random");
constexpr int kNextCode = CodeOf("next");
constexpr int kDataCode = CodeOf("data");
constexpr int kInputCode = CodeOf("input");
constexpr int kDimCode = CodeOf("dim");
constexpr int kReadCode = CodeOf("read");
constexpr int kLetCode = CodeOf("let");
constexpr int kGotoCode = CodeOf("goto");
constexpr int kRunCode = CodeOf("run");
constexpr int kIfCode = CodeOf("if");
constexpr int kRestoreCode = CodeOf("restore");
constexpr int kGosubCode = CodeOf("gosub");
constexpr int kReturnCode = CodeOf("return");
constexpr int kStopCode = CodeOf("stop");
constexpr int kTronCode = CodeOf("tron");    // the Laser's COPY
constexpr int kTroffCode = CodeOf("troff");  // the Laser's COLOR
constexpr int kDefstrCode = CodeOf("defstr");
constexpr int kDefintCode = CodeOf("defint");
constexpr int kDefsngCode = CodeOf("defsng");
constexpr int kDefdblCode = CodeOf("defdbl");
constexpr int kLineCode = CodeOf("line");
constexpr int kEditCode = CodeOf("edit");    // the Laser's MODE
constexpr int kErrorCode = CodeOf("error");  // the Laser's SOUND
constexpr int kOutCode = CodeOf("out");
constexpr int kOnCode = CodeOf("on");
constexpr int kNewCode = CodeOf("new");
constexpr int kLprintCode = CodeOf("lprint");
constexpr int kPokeCode = CodeOf("poke");
constexpr int kPrintCode = CodeOf("print");
constexpr int kClearCode = CodeOf("clear");
constexpr int kTabCode = CodeOf("tab(");
constexpr int kToCode = CodeOf("to");
constexpr int kFnCode = CodeOf("fn");
constexpr int kUsingCode = CodeOf("using");
constexpr int kCheckCode = CodeOf("check");  // the Laser's POINT
constexpr int kThenCode = CodeOf("then");
constexpr int kNotCode = CodeOf("not");
constexpr int kStepCode = CodeOf("step");
constexpr int kPlusCode = CodeOf("+");
constexpr int kMinusCode = CodeOf("-");
constexpr int kTimesCode = CodeOf("*");
constexpr int kDivideCode = CodeOf("/");
constexpr int kAndCode = CodeOf("and");
constexpr int kOrCode = CodeOf("or");
constexpr int kGreaterCode = CodeOf(">");
constexpr int kEqualsCode = CodeOf("=");
constexpr int kLessCode = CodeOf("<");


enum class Lex : std::uint8_t { kEnd, kKeyword, kName, kNumber, kString, kChar, kLineNumber };

// A token as the interpreter takes it: a name and a number joined across
// blanks, a number cut at its second point.
struct Lexeme {
  Lex kind;
  int at;
  int length;
  int code = 0;  // a keyword's code or extended number; a character; a line number
  VariableKey key{};
  bool bad_suffix = false;  // a name ending in ! or # on the Laser
  bool unknown = false;     // a number whose reading the grammar does not know
  double value = 0;
};

enum class Type : std::uint8_t { kNumber, kString, kUnknown };

struct Value {
  Type type = Type::kUnknown;
  int at = 0;
  int length = 0;
  bool constant = false;
  double number = 0;
  bool from_name = false;  // its type is that of an unsuffixed name
};

// How a statement leaves the reading.
enum class Flow : std::uint8_t {
  kOn,       // the statement is read: its end follows
  kSkipped,  // the rest of the statement is not read
  kJumped,   // nothing after it runs
  kDone,     // it took the rest of the line
};

struct Halt {
  bool gave_up;  // the reading does not know what follows; else the machine stops here
};

double NumberValue(const unsigned char* p, int n) {
  // Digits alone, as most numbers are: their value is exact as it is summed.
  long long whole = 0;
  int digits = 0;
  bool plain = true;
  for (int i = 0; i < n && plain; ++i) {
    if (p[i] == ' ') continue;
    plain = IsDigit(p[i]) && ++digits <= 15;
    whole = whole * 10 + (p[i] - '0');
  }
  if (plain) return static_cast<double>(whole);
  std::string text;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (c == ' ') continue;
    if (c == 'D' || c == 'd') {
      text += 'E';
    } else if (c == kMinusCode || c == kPlusCode) {
      text += c == kMinusCode ? '-' : '+';
    } else if (c != '%' && c != '!' && c != '#') {
      text += static_cast<char>(c);
    }
  }
  return std::strtod(text.c_str(), nullptr);
}

class GrammarReader {
 public:
  GrammarReader(const unsigned char* body, std::size_t size, const StoredReading& reading, Machine machine,
                LineGrammar& out)
      : body_(body), size_(static_cast<int>(size)), machine_(machine), laser_(machine != Machine::kGenie), out_(out) {
    lexemes_.clear();
    Lexemes(reading);
    PairElses();
    // READ reaches DATA wherever it stands, whatever the way through the line.
    for (std::size_t i = 0; i < lexemes_.size(); ++i) {
      if (lexemes_[i].kind == Lex::kKeyword && lexemes_[i].code == kDataCode) {
        Data(lexemes_[i], i + 1 < lexemes_.size() ? lexemes_[i + 1].at : size_);
      }
    }
  }

  void ReadLine() { Way(0, lexemes_.size(), Branch::kAlways, false); }

 private:
  // The tokens as the interpreter takes them.
  void Lexemes(const StoredReading& reading) {
    const std::vector<Token>& tokens = reading.tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (reading.zones[static_cast<std::size_t>(t.at)] == Zone::kDataText) continue;
      switch (t.kind) {
        case TokenKind::kKeyword:
          lexemes_.push_back({Lex::kKeyword, t.at, t.length, t.value});
          if (t.value == kThenCode || t.value == kElseCode) out_.statement_ends.push_back(t.at);
          break;
        case TokenKind::kLineNumber:
          lexemes_.push_back({Lex::kLineNumber, t.at, t.length, t.value});
          break;
        case TokenKind::kString:
          lexemes_.push_back({Lex::kString, t.at, t.length});
          break;
        case TokenKind::kOther:
          lexemes_.push_back({Lex::kChar, t.at, t.length, body_[t.at]});
          if (body_[t.at] == ':') out_.statement_ends.push_back(t.at);
          break;
        case TokenKind::kName:
          i = Name(tokens, i);
          break;
        case TokenKind::kNumber:
          i = Number(tokens, i);
          break;
      }
    }
  }

  bool BlanksOnly(int from, int to) const {
    for (int i = from; i < to; ++i) {
      if (body_[i] != ' ') return false;
    }
    return true;
  }
  bool DigitsOnly(const Token& t) const {
    for (int i = t.at; i < t.at + t.length; ++i) {
      if (!IsDigit(body_[i])) return false;
    }
    return true;
  }

  // A name, and the letters and digits after it across blanks: A B is AB.
  std::size_t Name(const std::vector<Token>& tokens, std::size_t i) {
    const Token& t = tokens[i];
    Lexeme l{Lex::kName, t.at, t.length};
    std::string letters;
    auto take = [&](const Token& part) {
      for (int k = part.at; k < part.at + part.length; ++k) {
        const unsigned char c = body_[k];
        if (IsLetter(c) || IsDigit(c)) {
          letters += static_cast<char>(ToUpper(c));
        } else {
          l.key.suffix = static_cast<char>(c);
        }
      }
    };
    take(t);
    while (l.key.suffix == 0 && i + 1 < tokens.size()) {
      const Token& next = tokens[i + 1];
      const bool joins = (next.kind == TokenKind::kName || (next.kind == TokenKind::kNumber && DigitsOnly(next))) &&
                         BlanksOnly(l.at + l.length, next.at);
      if (!joins) break;
      take(next);
      l.length = next.at + next.length - l.at;
      ++i;
    }
    l.key.first = letters[0];
    l.key.second = letters.size() > 1 ? letters[1] : '\0';
    l.bad_suffix = laser_ && (l.key.suffix == '!' || l.key.suffix == '#');
    lexemes_.push_back(l);
    return i;
  }

  // A number: its digits across blanks (1 2 is 12), cut before a second
  // point (1.2.3 is 1.2 and .3), with E or D alone as an empty exponent and
  // a type suffix.
  std::size_t Number(const std::vector<Token>& tokens, std::size_t i) {
    const Token& t = tokens[i];
    int from = t.at;
    int end = t.at + t.length;
    while (i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::kNumber && DigitsOnly(tokens[i + 1]) &&
           BlanksOnly(end, tokens[i + 1].at)) {
      end = tokens[i + 1].at + tokens[i + 1].length;
      ++i;
    }
    // Each piece ends before a second point.
    for (;;) {
      int points = 0;
      int cut = end;
      for (int k = from; k < end; ++k) {
        if (body_[k] == '.' && ++points == 2) {
          cut = k;
          break;
        }
      }
      if (cut == end) break;
      lexemes_.push_back({Lex::kNumber, from, cut - from, 0, {}, false, false, NumberValue(body_ + from, cut - from)});
      from = cut;
    }
    Lexeme l{Lex::kNumber, from, end - from};
    bool exponent = false;
    for (int k = from; k < end; ++k) exponent = exponent || body_[k] == 'E' || body_[k] == 'D';
    if (!exponent && i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::kName && tokens[i + 1].at == end) {
      const unsigned char c = body_[end];
      if (c == 'E' || c == 'D') {
        if (tokens[i + 1].length == 1) {
          l.length = end + 1 - from;
          ++i;
        } else {
          l.unknown = true;
        }
      }
    }
    if (i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::kOther && BlanksOnly(from + l.length, tokens[i + 1].at)) {
      const unsigned char c = body_[tokens[i + 1].at];
      if (c == '%' || c == '!' || c == '#') {
        l.length = tokens[i + 1].at + 1 - from;
        ++i;
      }
    }
    l.value = NumberValue(body_ + from, l.length);
    lexemes_.push_back(l);
    return i;
  }

  // Each IF's ELSE: the first ELSE that begins a statement after it and is
  // not an IF's within it.
  void PairElses() {
    else_of_.assign(lexemes_.size(), kNone);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < lexemes_.size(); ++i) {
      const Lexeme& l = lexemes_[i];
      if (l.kind != Lex::kKeyword) continue;
      if (l.code == kIfCode) open.push_back(i);
      if (l.code == kElseCode && i > 0 && !open.empty()) {
        const Lexeme& before = lexemes_[i - 1];
        if ((before.kind == Lex::kChar && before.code == ':') || (before.kind == Lex::kKeyword && before.code == kThenCode)) {
          else_of_[open.back()] = i;
          open.pop_back();
        }
      }
    }
  }

  // One way through the lexemes [from, to): its first stop, if any.
  void Way(std::size_t from, std::size_t to, Branch branch, bool part = true) {
    const std::size_t saved_at = k_, saved_limit = limit_;
    const Branch saved_branch = branch_;
    const bool saved_stopped = stopped_;
    k_ = from;
    limit_ = to;
    branch_ = branch;
    try {
      const Deeper deeper(*this);
      if (part) {
        Part();
      } else {
        Statements();
      }
    } catch (const Halt& halt) {
      if (halt.gave_up) Unread();
    }
    k_ = saved_at;
    limit_ = saved_limit;
    branch_ = saved_branch;
    stopped_ = saved_stopped;
  }

  // The reading of this way ends here, not knowing what the machine does: the
  // keywords of the rest are kept, so that the program as a whole claims
  // nothing that they might hold.
  void Unread() {
    out_.facts.unread = true;
    for (std::size_t i = k_; i < limit_; ++i) {
      if (lexemes_[i].kind == Lex::kKeyword) out_.facts.unread_keywords.push_back(lexemes_[i].code);
      // Any name there may be given a value.
      if (lexemes_[i].kind == Lex::kName) out_.facts.set_names.push_back(lexemes_[i].key);
    }
  }
  // A statement whose stop the program as a whole decides runs whenever the line does.
  bool Surely() const { return branch_ == Branch::kAlways && !stopped_; }

  // What follows THEN or ELSE: a line number to go to, or statements.
  void Part() {
    const Lexeme& l = Peek();
    if (l.kind == Lex::kLineNumber || (l.kind == Lex::kNumber && DigitsOnlyLexeme(l))) {
      LineNumber(l);
      return;
    }
    Statements();
  }

  bool DigitsOnlyLexeme(const Lexeme& l) const {
    for (int i = l.at; i < l.at + l.length; ++i) {
      if (!IsDigit(body_[i]) && body_[i] != ' ') return false;
    }
    return true;
  }

  void Statements() {
    for (;;) {
      while (IsChar(':')) Next();
      if (AtEnd() || IsKeyword(kElseCode)) return;  // ELSE ends the part it stands in
      out_.statements_read.push_back(Peek().at);
      try {
        const Flow flow = Statement();
        if (flow == Flow::kJumped || flow == Flow::kDone) return;
        if (AtEnd()) return;
        if (IsChar(':')) continue;
        Fail(MachineError::kSyntax, Peek(), "where the machine wants ':' or the end of the line");
      } catch (const Halt& halt) {
        if (halt.gave_up) throw;
        // The machine stops here; the statements after it are still read, to know whether each would run.
        stopped_ = true;
        SkipStatement();
      }
    }
  }

  // ----- the lexemes in hand

  const Lexeme& Peek() const {
    if (k_ >= limit_) {
      end_ = Lexeme{Lex::kEnd, 0, 0};
      end_.at = k_ < lexemes_.size() ? lexemes_[k_].at : size_;
      return end_;
    }
    return lexemes_[k_];
  }
  void Next() {
    if (k_ < limit_) ++k_;
  }
  bool AtEnd() const { return k_ >= limit_; }
  bool AtStatementEnd() const { return AtEnd() || IsChar(':'); }
  bool IsChar(int c) const { return !AtEnd() && lexemes_[k_].kind == Lex::kChar && lexemes_[k_].code == c; }
  bool IsKeyword(int code) const {
    return !AtEnd() && lexemes_[k_].kind == Lex::kKeyword && lexemes_[k_].code == code;
  }
  bool IsEquals() const { return IsKeyword(kEqualsCode) || IsChar('='); }

  // ----- stops

  std::string Describe(const Lexeme& l) const {
    switch (l.kind) {
      case Lex::kEnd:
        return l.at >= size_ ? "the line ends" : "the statement ends";
      case Lex::kKeyword:
        return Spelling(l.code, machine_);
      case Lex::kChar:
        return l.code == ':' ? "':'" : "'" + std::string(1, static_cast<char>(l.code)) + "'";
      default: {
        std::string text;
        for (int i = l.at; i < l.at + l.length && text.size() < 20; ++i) {
          text += IsControl(body_[i]) || body_[i] > 0x7E ? '?' : static_cast<char>(body_[i]);
        }
        if (l.length > 20) text += "...";
        return text;
      }
    }
  }
  // The text of a value as the source writes it: its keywords spelled.
  std::string Described(const Value& v) const {
    std::string text;
    for (int i = v.at; i < v.at + v.length && text.size() < 20; ++i) {
      const Lexeme* keyword = KeywordAt(i);
      if (keyword != nullptr) {
        text += Spelling(keyword->code, machine_);
        i += keyword->length - 1;
        continue;
      }
      text += IsControl(body_[i]) || body_[i] > 0x7E ? '?' : static_cast<char>(body_[i]);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (v.length > 20) text += "...";
    return text;
  }

  // The keyword that begins at body byte `at`, or nullptr.
  const Lexeme* KeywordAt(int at) const {
    const auto found = std::lower_bound(lexemes_.begin(), lexemes_.end(), at,
                                        [](const Lexeme& l, int position) { return l.at < position; });
    if (found == lexemes_.end() || found->at != at || found->kind != Lex::kKeyword) return nullptr;
    return &*found;
  }

  [[noreturn]] void Fail(MachineError error, const Lexeme& l, const std::string& wants, bool once_read = false) {
    Stop stop{error, l.at, l.length, Describe(l) + (l.kind == Lex::kEnd ? " " : " stands ") + wants, branch_};
    stop.once_read = once_read;
    stop.after_stop = stopped_;
    out_.stops.push_back(std::move(stop));
    throw Halt{false};
  }
  [[noreturn]] void FailValue(MachineError error, const Value& v, const std::string& why, bool from_name = false) {
    Stop stop{error, v.at, v.length, why, branch_};
    stop.names_numbers = from_name;
    stop.after_stop = stopped_;
    out_.stops.push_back(std::move(stop));
    throw Halt{false};
  }
  [[noreturn]] void GiveUp() { throw Halt{true}; }

  void Expect(int c, const char* wants) {
    if (!IsChar(c)) Fail(MachineError::kSyntax, Peek(), wants);
    Next();
  }

  // ----- values

  void NeedNumber(const Value& v) {
    if (v.type == Type::kString) {
      FailValue(MachineError::kTypeMismatch, v, Described(v) + " is a string, where the machine wants a number");
    }
  }
  void NeedString(const Value& v) {
    if (v.type == Type::kNumber) {
      FailValue(MachineError::kTypeMismatch, v, Described(v) + " is a number, where the machine wants a string",
                v.from_name);
    }
  }
  // A value written in the statement that the machine does not take there.
  void Within(const Value& v, double low, double high, const char* what, MachineError error = MachineError::kFunctionCode) {
    if (!v.constant || (v.number >= low && v.number <= high)) return;
    FailValue(error, v,
              std::string(what) + " " + Described(v) + " is out of the range " + Whole(low) + " to " + Whole(high));
  }
  static std::string Whole(double x) { return std::to_string(static_cast<long long>(x)); }
  // A memory address as PEEK and POKE take it.
  void Address(const Value& v, const char* what) { Within(v, -32768, 32767, what, MachineError::kOverflow); }

  Value Numeric() {
    Value v = Expression();
    NeedNumber(v);
    return v;
  }

  // Nesting: expressions inside expressions (parentheses, arguments,
  // subscripts, signs, NOT) and IFs inside IFs. Past kDeepest the reading
  // tells nothing: the machines' own stack ends somewhere below what a line
  // can hold (?OUT OF MEMORY), and where is not measured; 29 parentheses
  // inside a statement's expression ran on both ROMs (docs/machine-facts.md):
  // the line's way, the expression and those 29 are 31 levels.
  static constexpr int kDeepest = 31;
  struct Deeper {
    explicit Deeper(GrammarReader& reader) : reader_(reader) {
      if (reader_.depth_ == kDeepest) reader_.GiveUp();
      ++reader_.depth_;
    }
    ~Deeper() { --reader_.depth_; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;

   private:
    GrammarReader& reader_;
  };

  Value Expression() {
    const Deeper deeper(*this);
    return Or();
  }

  Value Spanned(Value v, int from) const {
    v.at = from;
    v.length = std::max(0, EndOfLast() - from);
    return v;
  }
  int EndOfLast() const {
    if (k_ == 0) return 0;
    const Lexeme& last = lexemes_[std::min(k_, lexemes_.size()) - 1];
    return last.at + last.length;
  }

  // Both sides of an operator that takes numbers.
  Value NumberOperation(const Value& a, const Value& b, int from) {
    NeedNumber(a);
    NeedNumber(b);
    Value v;
    v.type = Type::kNumber;
    return Spanned(v, from);
  }

  Value Or() {
    const int from = Peek().at;
    Value v = And();
    while (IsKeyword(kOrCode)) {
      Next();
      const Value w = And();
      v = NumberOperation(v, w, from);
    }
    return v;
  }
  Value And() {
    const int from = Peek().at;
    Value v = Not();
    while (IsKeyword(kAndCode)) {
      Next();
      const Value w = Not();
      v = NumberOperation(v, w, from);
    }
    return v;
  }
  Value Not() {
    if (!IsKeyword(kNotCode)) return Relation();
    const Deeper deeper(*this);
    const int from = Peek().at;
    Next();
    const Value v = Not();
    NeedNumber(v);
    Value r;
    r.type = Type::kNumber;
    return Spanned(r, from);
  }
  int RelationBit() const {
    if (IsKeyword(kGreaterCode) || IsChar('>')) return 1;
    if (IsEquals()) return 2;
    if (IsKeyword(kLessCode) || IsChar('<')) return 4;
    return 0;
  }
  Value Relation() {
    const int from = Peek().at;
    Value v = Sum();
    while (RelationBit() != 0) {
      int bits = 0;
      // < >, =<, >= and the like: each of the three once.
      for (int bit; (bit = RelationBit()) != 0; Next()) {
        if ((bits & bit) != 0) Fail(MachineError::kSyntax, Peek(), "where the machine wants a value");
        bits |= bit;
      }
      const Value w = Sum();
      if (v.type != Type::kUnknown && w.type != Type::kUnknown && v.type != w.type) {
        Value both = Spanned(v, from);
        FailValue(MachineError::kTypeMismatch, both,
                  Described(both) + " compares a string with a number", v.from_name || w.from_name);
      }
      Value r;
      r.type = Type::kNumber;
      v = Spanned(r, from);
    }
    return v;
  }
  Value Sum() {
    const int from = Peek().at;
    Value v = Product();
    while (IsKeyword(kPlusCode) || IsKeyword(kMinusCode)) {
      const bool plus = IsKeyword(kPlusCode);
      Next();
      const Value w = Product();
      if (plus && (v.type == Type::kString || w.type == Type::kString || v.type == Type::kUnknown ||
                   w.type == Type::kUnknown)) {
        if (v.type != Type::kUnknown && w.type != Type::kUnknown && v.type != w.type) {
          const Value both = Spanned(v, from);
          FailValue(MachineError::kTypeMismatch, both, Described(both) + " adds a string and a number",
                    v.from_name || w.from_name);
        }
        Value r;
        r.type = v.type == w.type ? v.type : Type::kUnknown;
        v = Spanned(r, from);
        continue;
      }
      v = NumberOperation(v, w, from);
    }
    return v;
  }
  Value Product() {
    const int from = Peek().at;
    Value v = Power();
    while (IsKeyword(kTimesCode) || IsKeyword(kDivideCode)) {
      const bool divide = IsKeyword(kDivideCode);
      Next();
      const Value w = Power();
      const Value r = NumberOperation(v, w, from);
      if (divide && w.constant && w.number == 0) {
        FailValue(MachineError::kDivisionByZero, Spanned(v, from), "the division by " + Described(w));
      }
      v = r;
    }
    return v;
  }
  Value Power() {
    const int from = Peek().at;
    Value v = Operand();
    while (IsKeyword(kExponentCode)) {
      Next();
      const Value w = Operand();
      v = NumberOperation(v, w, from);
    }
    return v;
  }

  Value Operand() {
    const Lexeme& l = Peek();
    const int from = l.at;
    Value v;
    v.at = l.at;
    v.length = l.length;
    switch (l.kind) {
      case Lex::kEnd:
        Fail(MachineError::kMissingOperand, l, "where the machine wants a value");
      case Lex::kLineNumber:
        GiveUp();
      case Lex::kNumber:
        if (l.unknown) GiveUp();
        Next();
        v.type = Type::kNumber;
        v.constant = true;
        v.number = l.value;
        return v;
      case Lex::kString:
        Next();
        v.type = Type::kString;
        return v;
      case Lex::kName:
        return Variable(true).value;
      case Lex::kChar:
        if (l.code == ':') Fail(MachineError::kMissingOperand, l, "where the machine wants a value");
        if (l.code == '(') {
          Next();
          Value inner = Expression();
          Expect(')', "where the machine wants ')'");
          inner = Spanned(inner, from);
          return inner;
        }
        if (l.code == '&') return HexNumber();
        if (l.code == '.') {  // a point alone is the number 0
          Next();
          v.type = Type::kNumber;
          v.constant = true;
          return v;
        }
        Fail(MachineError::kSyntax, l, "where the machine wants a value");
      case Lex::kKeyword:
        break;
    }
    const int code = l.code;
    if (laser_ && !RunsAsOnTheGenie(code)) GiveUp();
    if (code == kMinusCode || code == kPlusCode) {
      const Deeper deeper(*this);
      Next();
      Value w = Power();
      NeedNumber(w);
      w.number = code == kMinusCode ? -w.number : w.number;
      return Spanned(w, from);
    }
    if (code == kNotCode) return Not();
    return Function(l);
  }

  // &H and &O on the Colour Genie.
  Value HexNumber() {
    const Lexeme amp = Peek();
    if (laser_) GiveUp();  // the Laser takes & for a disk command
    Next();
    const Lexeme& l = Peek();
    if (l.kind != Lex::kName || l.at != amp.at + 1) {
      Fail(MachineError::kSyntax, l, "where the machine wants H or O after &");
    }
    const unsigned char base = ToUpper(body_[l.at]);
    if (base != 'H' && base != 'O') Fail(MachineError::kSyntax, l, "where the machine wants H or O after &");
    int digits = 0;
    bool others = false;
    for (int i = l.at + 1; i < l.at + l.length; ++i) {
      const unsigned char c = ToUpper(body_[i]);
      const bool digit = base == 'H' ? IsDigit(c) || (c >= 'A' && c <= 'F') : c >= '0' && c <= '7';
      if (!digit) {
        others = true;
        break;
      }
      ++digits;
    }
    if (digits == 0) Fail(MachineError::kSyntax, l, "where the machine wants a digit of the number");
    if (others) GiveUp();
    Next();
    Value v;
    v.type = Type::kNumber;
    return Spanned(v, amp.at);
  }

  // A function by its code: its arguments, in parentheses.
  struct FunctionForm {
    int code;
    const char* arguments;  // n a number, s a string, x either, v a name; [ what follows is optional; "" no parentheses
    Type result;
  };
  static const FunctionForm* FormOf(int code, bool laser) {
    static const FunctionForm kForms[] = {
        {CodeOf("sgn"), "n", Type::kNumber},     {CodeOf("int"), "n", Type::kNumber},
        {CodeOf("abs"), "n", Type::kNumber},     {CodeOf("fre"), "x", Type::kNumber},
        {CodeOf("inp"), "n", Type::kNumber},     {CodeOf("pos"), "x", Type::kNumber},
        {CodeOf("sqr"), "n", Type::kNumber},     {CodeOf("rnd"), "n", Type::kNumber},
        {CodeOf("log"), "n", Type::kNumber},     {CodeOf("exp"), "n", Type::kNumber},
        {CodeOf("cos"), "n", Type::kNumber},     {CodeOf("sin"), "n", Type::kNumber},
        {CodeOf("tan"), "n", Type::kNumber},     {CodeOf("atn"), "n", Type::kNumber},
        {CodeOf("peek"), "n", Type::kNumber},    {CodeOf("cint"), "n", Type::kNumber},
        {CodeOf("csng"), "n", Type::kNumber},    {CodeOf("cdbl"), "n", Type::kNumber},
        {CodeOf("fix"), "n", Type::kNumber},     {CodeOf("len"), "s", Type::kNumber},
        {CodeOf("str$"), "n", Type::kString},    {CodeOf("val"), "s", Type::kNumber},
        {CodeOf("asc"), "s", Type::kNumber},     {CodeOf("chr$"), "n", Type::kString},
        {CodeOf("left$"), "sn", Type::kString},  {CodeOf("right$"), "sn", Type::kString},
        {CodeOf("mid$"), "sn[n", Type::kString}, {CodeOf("string$"), "nx", Type::kString},
        {CodeOf("usr"), "n", Type::kNumber},     {CodeOf("varptr"), "v", Type::kNumber},
        {CodeOf("erl"), "", Type::kNumber},      {CodeOf("err"), "", Type::kNumber},
        {CodeOf("mem"), "", Type::kNumber},      {CodeOf("inkey$"), "", Type::kString},
        {CodeOf("cpoint"), "nn", Type::kNumber}, {CodeOf("keypad"), "n", Type::kNumber},
        {CodeOf("joy"), "n", Type::kNumber},
    };
    static const FunctionForm kLaserPoint{kCheckCode, "nn", Type::kNumber};
    if (laser && code == kCheckCode) return &kLaserPoint;
    if (laser && code >= kFirstExtended) return nullptr;
    for (const FunctionForm& form : kForms) {
      if (form.code == code) return &form;
    }
    return nullptr;
  }

  // A code the Laser's table leaves blank is read only where it runs as on
  // the Colour Genie and its form is measured there; FN is not measured.
  static bool RunsAsOnTheGenie(int code) {
    if (code == kFnCode) return false;
    const BlankedCode* blanked = LaserBlanked(code);
    if (blanked == nullptr) return true;
    static constexpr int kRead[] = {CodeOf("random"), CodeOf("defint"), CodeOf("defsng"), CodeOf("defdbl"),
                                    CodeOf("on"),     CodeOf("erl"),    CodeOf("err"),    CodeOf("mem"),
                                    CodeOf("fre"),    CodeOf("pos"),    CodeOf("cint"),   CodeOf("csng"),
                                    CodeOf("cdbl"),   CodeOf("fix"),    CodeOf("string$")};
    return blanked->use == BlankedUse::kRuns && std::find(std::begin(kRead), std::end(kRead), code) != std::end(kRead);
  }

  // The Colour Genie's words of disk BASIC: it stops on each with ?SN Error.
  static bool GenieDiskWord(int code) {
    static constexpr int kCodes[] = {CodeOf("cmd"),   CodeOf("open"), CodeOf("field"), CodeOf("get"),   CodeOf("put"),
                                     CodeOf("close"), CodeOf("load"), CodeOf("merge"), CodeOf("name"),  CodeOf("kill"),
                                     CodeOf("lset"),  CodeOf("rset"), CodeOf("save"),  CodeOf("def"),   CodeOf("instr"),
                                     CodeOf("time$"), CodeOf("cvi"),  CodeOf("cvs"),   CodeOf("cvd"),   CodeOf("eof"),
                                     CodeOf("loc"),   CodeOf("lof"),  CodeOf("mki$"),  CodeOf("mks$"),  CodeOf("mkd$"),
                                     CodeOf("fn"),    CodeOf("line"), CodeOf("check")};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
  }

  Value Function(const Lexeme& l) {
    const int from = l.at;
    if (!laser_ && GenieDiskWord(l.code)) {
      Fail(MachineError::kSyntax, l, "where the machine wants a value: the Colour Genie has no such function");
    }
    const FunctionForm* form = FormOf(l.code, laser_);
    if (form == nullptr) Fail(MachineError::kSyntax, l, "where the machine wants a value");
    Next();
    Value result;
    result.type = form->result;
    if (form->arguments[0] == '\0') return Spanned(result, from);
    Expect('(', "where the machine wants '('");
    std::vector<Value> arguments;
    bool optional = false;
    for (const char* a = form->arguments; *a != '\0'; ++a) {
      if (*a == '[') {
        optional = true;
        continue;
      }
      if (a != form->arguments) {
        if (optional && IsChar(')')) break;
        Expect(',', "where the machine wants ','");
      }
      if (*a == 'v') {
        arguments.push_back(Variable(true).value);
        continue;
      }
      const Value v = Expression();
      if (*a == 'n') NeedNumber(v);
      if (*a == 's') NeedString(v);
      arguments.push_back(v);
    }
    Expect(')', "where the machine wants ')'");
    const int code = l.code;
    if (code == CodeOf("peek")) Address(arguments[0], "PEEK of");
    if (code == CodeOf("chr$") || code == CodeOf("inp")) Within(arguments[0], 0, 255, code == CodeOf("inp") ? "INP of" : "CHR$ of");
    if (code == CodeOf("left$") || code == CodeOf("right$")) Within(arguments[1], 0, 255, "a length of");
    if (code == CodeOf("mid$")) Within(arguments[1], 1, 255, "MID$ from");
    if (code == CodeOf("log") && arguments[0].constant && arguments[0].number <= 0) {
      FailValue(MachineError::kFunctionCode, arguments[0], "LOG of " + Described(arguments[0]) + " is out of its range, the numbers above 0");
    }
    if (code == CodeOf("sqr") && arguments[0].constant && arguments[0].number < 0) {
      FailValue(MachineError::kFunctionCode, arguments[0], "SQR of " + Described(arguments[0]) + " is out of its range, the numbers from 0 up");
    }
    if (code == kCheckCode && laser_) Within(arguments[0], 0, 127, "POINT at");
    return Spanned(result, from);
  }

  // ----- names

  struct Named {
    NamedVariable name;
    Value value;
  };
  // A name, and its subscripts where `subscripts` allows them.
  Named Variable(bool subscripts) {
    const Lexeme l = Peek();
    if (l.kind != Lex::kName) Fail(MachineError::kSyntax, l, "where the machine wants a name");
    if (l.bad_suffix) {
      const Lexeme suffix{Lex::kChar, l.at + l.length - 1, 1, l.key.suffix};
      Fail(MachineError::kSyntax, suffix, "where the Laser wants the name's end: its names take $ and % only");
    }
    Next();
    Named named{{l.key, l.at, l.length}, {}};
    named.value.type = l.key.suffix == '$' ? Type::kString : Type::kNumber;
    named.value.from_name = l.key.suffix == 0 && !laser_;
    if (subscripts && IsChar('(')) {
      Next();
      for (;;) {
        NeedNumber(Expression());
        if (!IsChar(',')) break;
        Next();
      }
      Expect(')', "where the machine wants ')'");
    }
    const bool from_name = named.value.from_name;
    named.value = Spanned(named.value, l.at);
    named.value.from_name = from_name;
    return named;
  }

  // ----- statements

  // The disk unit's command that begins the statement, as the letters and
  // keywords of its text spell it: "" for none. A name given a value (DIR=1,
  // ERA(2)=1) is no command.
  std::string DiskWord() const {
    static constexpr const char* kWords[] = {"BSAVE", "BLOAD", "BRUN", "CLOSE", "DRIVE", "INIT", "OPEN", "SAVE",
                                             "LOAD", "STATUS", "ERA", "REN", "DIR", "IN#", "PR#"};
    int i = Peek().at;
    // Most statements begin with another letter.
    const unsigned char first = ToUpper(body_[i]);
    if (std::char_traits<char>::find("BCDEILOPRS", 10, static_cast<char>(first)) == nullptr) return "";
    std::string text;
    for (; i < size_ && text.size() < 16; ++i) {
      const unsigned char c = body_[i];
      if (c == ' ') continue;
      if (c >= kFirstCode) {
        std::string word = Spelling(c, machine_);
        for (char& w : word) w = static_cast<char>(ToUpper(static_cast<unsigned char>(w)));
        text += word;
      } else {
        text += static_cast<char>(ToUpper(c));
      }
    }
    for (const char* word : kWords) {
      const std::size_t n = std::char_traits<char>::length(word);
      if (text.compare(0, n, word) != 0) continue;
      if (word[n - 1] == '#') return word;
      if (n < text.size() && IsLetter(static_cast<unsigned char>(text[n]))) continue;
      // Digits may go on the name: DIR1=5 is a name given a value, DRIVE 1 a command.
      std::size_t after = n;
      while (after < text.size() && IsDigit(static_cast<unsigned char>(text[after]))) ++after;
      const char c = after < text.size() ? text[after] : ' ';
      if (c == '=' || c == '(' || c == '$' || c == '%') continue;
      return word;
    }
    return "";
  }

  Flow Statement() {
    const Lexeme l = Peek();
    if (laser_ && l.kind == Lex::kName) {
      const std::string disk = DiskWord();
      if (!disk.empty()) {
        // Only the disk unit's DOS knows its forms: read on after the statement.
        const int from = l.at;
        SkipStatement();
        out_.disk_commands.push_back({from, std::max(1, EndOfLast() - from), disk});
        return Flow::kSkipped;
      }
    }
    switch (l.kind) {
      case Lex::kName:
        Assignment();
        return Flow::kOn;
      case Lex::kKeyword:
        break;
      default:
        Fail(MachineError::kSyntax, l, "where the machine wants a statement");
    }
    const int code = l.code;
    if (laser_ && !RunsAsOnTheGenie(code)) GiveUp();
    if (code >= kFirstExtended) return GenieStatement(l);
    if (laser_) {
      switch (code) {
        case kTronCode:  // COPY
          Next();
          if (!AtStatementEnd()) GiveUp();
          return Flow::kOn;
        case kTroffCode:  // COLOR
          Next();
          Color();
          return Flow::kOn;
        case kEditCode:  // MODE
          Next();
          Expect('(', "where the Laser wants '(' after MODE");
          Within(Numeric(), 0, 32767, "MODE");
          Expect(')', "where the machine wants ')'");
          return Flow::kOn;
        case kErrorCode:  // SOUND: pairs of a pitch and a length, one after another after ';'
          Next();
          for (;;) {
            const Value pitch = Numeric();
            Expect(',', "where the machine wants ','");
            const Value length = Numeric();
            Within(pitch, 0, 31, "SOUND's pitch");
            Within(length, 1, 9, "SOUND's length");
            if (!IsChar(';')) return Flow::kOn;
            Next();
          }
        case kSetCode:
        case kResetCode: {
          Next();
          Expect('(', "where the machine wants '('");
          const Value x = Numeric();
          Expect(',', "where the machine wants ','");
          Numeric();
          Expect(')', "where the machine wants ')'");
          Within(x, 0, 127, code == kSetCode ? "SET at" : "RESET at");
          return Flow::kOn;
        }
        case kDefstrCode:   // VERIFY
        case kLineCode:     // CRUN
        case kCheckCode:    // POINT, a function
          if (code == kCheckCode) Fail(MachineError::kSyntax, l, "where the machine wants a statement");
          GiveUp();
        default:
          break;
      }
    }
    if (laser_) {
      // The codes its table leaves blank that run as on the Colour Genie
      // (only in lintora's file: typing gives letters).
      switch (code) {
        case kRandomCode:
          Next();
          return Flow::kOn;
        case kDefintCode:
        case kDefsngCode:
        case kDefdblCode:
          Next();
          Letters();
          return Flow::kOn;
        case kOnCode:
          Next();
          if (IsKeyword(kErrorCode)) GiveUp();  // the Laser's SOUND: ON ERROR is not measured there
          return On();
        default:
          break;
      }
    } else {
      if (GenieDiskWord(code) || code == kSetCode || code == kResetCode) {
        Fail(MachineError::kSyntax, l, code == kSetCode || code == kResetCode
                                           ? "where the Colour Genie wants a statement: it has no such statement"
                                           : "where the Colour Genie wants a statement: it is a word of disk BASIC");
      }
      switch (code) {
        case kTronCode:
        case kTroffCode:
        case kRandomCode:
          Next();
          return Flow::kOn;
        case kDefstrCode:
        case kDefintCode:
        case kDefsngCode:
        case kDefdblCode:
          Next();
          Letters();
          if (code == kDefstrCode) out_.facts.defstr = true;
          return Flow::kOn;
        case kOnCode:
          Next();
          return On();
        default:
          break;
      }
    }
    switch (code) {
      case kEndCode:
      case kStopCode:
        Next();
        if (!AtStatementEnd()) Fail(MachineError::kSyntax, Peek(), "where the machine wants ':' or the end of the line");
        return Flow::kJumped;
      case kReturnCode:
        if (Surely()) out_.facts.returns.push_back(l.at);
        Next();
        if (!AtStatementEnd()) Fail(MachineError::kSyntax, Peek(), "where the machine wants ':' or the end of the line");
        return Flow::kJumped;
      case kNewCode:
        // NEW takes nothing after it.
        Next();
        if (!AtStatementEnd()) Fail(MachineError::kSyntax, Peek(), "where the machine wants ':' or the end of the line");
        return Flow::kJumped;
      case kClsCode:
      case kRestoreCode:
        Next();
        return Flow::kOn;
      case kForCode:
        Next();
        For();
        return Flow::kOn;
      case kNextCode:
        Next();
        return NextStatement(l);
      case kDataCode:
        Next();
        return Flow::kOn;
      case kInputCode:
        Next();
        Input();
        return Flow::kOn;
      case kDimCode:
        Next();
        for (;;) {
          out_.facts.set_names.push_back(Variable(true).name.key);
          if (!IsChar(',')) break;
          Next();
        }
        return Flow::kOn;
      case kReadCode:
        Next();
        Read();
        return Flow::kOn;
      case kLetCode:
        Next();
        Assignment();
        return Flow::kOn;
      case kGotoCode:
        Next();
        if (AtStatementEnd()) NoLineNumber(l);
        if (Peek().kind == Lex::kLineNumber) LineNumber(Peek());
        return Flow::kJumped;
      case kRunCode:
        return Flow::kJumped;  // where it goes, RUN says at run time
      case kGosubCode:
        Next();
        out_.facts.gosub = true;
        if (AtStatementEnd()) NoLineNumber(l);
        if (Peek().kind == Lex::kLineNumber) LineNumber(Peek(), false);
        SkipStatement();
        return Flow::kSkipped;
      case kIfCode:
        If(k_);
        return Flow::kDone;
      case kRemCode:
        return Flow::kDone;
      case kOutCode: {
        Next();
        const Value port = Numeric();
        Expect(',', "where the machine wants ','");
        const Value value = Numeric();
        (void)port;
        Within(value, 0, 255, "OUT of");
        return Flow::kOn;
      }
      case kLprintCode:
      case kPrintCode:
        Next();
        Print();
        return Flow::kOn;
      case kPokeCode: {
        Next();
        const Value address = Numeric();
        Expect(',', "where the machine wants ','");
        const Value value = Numeric();
        Address(address, "POKE to");
        Within(value, 0, 255, "POKE of");
        return Flow::kOn;
      }
      case kClearCode:
        Next();
        if (!AtStatementEnd()) Numeric();
        return Flow::kOn;
      default:
        break;
    }
    if (code >= kTabCode) Fail(MachineError::kSyntax, l, "where the machine wants a statement");
    GiveUp();  // a command or a word whose form the grammar does not hold
  }

  // The Colour Genie's extended statements.
  Flow GenieStatement(const Lexeme& l) {
    const int code = l.code;
    Next();
    auto numbers = [&](int n) {
      std::vector<Value> values;
      for (int i = 0; i < n; ++i) {
        if (i > 0) Expect(',', "where the machine wants ','");
        values.push_back(Numeric());
      }
      return values;
    };
    if (code == CodeOf("colour")) {
      Within(Numeric(), 1, 16, "COLOUR");
    } else if (code == CodeOf("fcolou")) {
      const Lexeme& r = Peek();
      if (r.kind != Lex::kName || ToUpper(body_[r.at]) != 'R') {
        Fail(MachineError::kSyntax, r, "where the Colour Genie wants the R of FCOLOUR");
      }
      if (r.length != 1) GiveUp();
      Next();
      Numeric();
    } else if (code == CodeOf("plot") || code == CodeOf("nplot")) {
      if (IsKeyword(kToCode)) Next();
      numbers(2);
      while (IsKeyword(kToCode)) {
        Next();
        numbers(2);
      }
    } else if (code == CodeOf("fgr") || code == CodeOf("lgr") || code == CodeOf("fcls") || code == CodeOf("nbgrd")) {
    } else if (code == CodeOf("play")) {
      Expect('(', "where the machine wants '('");
      numbers(4);
      Expect(')', "where the machine wants ')'");
    } else if (code == CodeOf("circle")) {
      numbers(3);
    } else if (code == CodeOf("scale")) {
      Within(Numeric(), 0, 255, "SCALE");
    } else if (code == CodeOf("shape") || code == CodeOf("nshape") || code == CodeOf("xshape")) {
      numbers(2);
    } else if (code == CodeOf("paint")) {
      const std::vector<Value> values = numbers(3);
      for (int i = 0; i < 2 && IsChar(','); ++i) {
        Next();
        Numeric();
      }
      Within(values[2], 1, 4, "PAINT's colour");
    } else if (code == CodeOf("sound")) {
      const std::vector<Value> values = numbers(2);
      Within(values[0], 0, 15, "SOUND's pitch");
      Within(values[1], 0, 255, "SOUND's length");
    } else if (code == CodeOf("char")) {
      Within(Numeric(), 1, 4, "CHAR");
    } else if (code == CodeOf("swap")) {
      out_.facts.set_names.push_back(Variable(true).name.key);
      Expect(',', "where the machine wants ','");
      out_.facts.set_names.push_back(Variable(true).name.key);
    } else if (code == CodeOf("fkey")) {
      const Lexeme number = Peek();
      if (number.kind != Lex::kNumber) GiveUp();
      Next();
      const Lexeme& equals = Peek();
      if (!IsEquals() || equals.at != number.at + number.length) {
        Fail(MachineError::kSyntax, equals, "where the Colour Genie wants '=' right after FKEY's number");
      }
      Next();
      Expression();
    } else if (code == CodeOf("call")) {
      // CALL takes its address in hexadecimal without &H, and runs machine code.
      if (IsChar('&')) Fail(MachineError::kSyntax, Peek(), "where the Colour Genie wants CALL's address, in hexadecimal without &H");
      GiveUp();
    } else if (code == CodeOf("bgrd")) {
      if (!AtStatementEnd()) Within(Numeric(), 1, 4, "BGRD");
    } else if (code == CodeOf("keypad") || code == CodeOf("joy") || code == CodeOf("cpoint")) {
      Fail(MachineError::kSyntax, l, "where the machine wants a statement: it is a function");
    } else {
      GiveUp();  // CALL, RENUM, VERIFY
    }
    return Flow::kOn;
  }

  // The Laser's COLOR: a colour, a background, or both.
  void Color() {
    if (IsChar(',')) {
      Next();
      Within(Numeric(), 0, 1, "COLOR's background");
      return;
    }
    if (AtStatementEnd()) GiveUp();
    Within(Numeric(), 1, 8, "COLOR");
    if (IsChar(',')) {
      Next();
      Within(Numeric(), 0, 1, "COLOR's background");
    }
  }

  // DEFINT A-Z, B: letters and ranges of them.
  void Letters() {
    for (;;) {
      const Lexeme& l = Peek();
      if (l.kind == Lex::kNumber) Fail(MachineError::kSyntax, l, "where the machine wants a letter");
      if (l.kind != Lex::kName || l.length != 1) GiveUp();
      Next();
      if (IsKeyword(kMinusCode)) {
        Next();
        if (Peek().kind != Lex::kName || Peek().length != 1) GiveUp();
        Next();
      }
      if (!IsChar(',')) return;
      Next();
    }
  }

  Flow On() {
    if (IsKeyword(kErrorCode)) {
      Next();
      if (!IsKeyword(kGotoCode)) Fail(MachineError::kSyntax, Peek(), "where the machine wants GOTO");
      Next();
      // From here on the program's own handler takes the machine's errors.
      if (Peek().kind != Lex::kLineNumber || Peek().code != 0) GiveUp();
      SkipStatement();
      return Flow::kSkipped;
    }
    Within(Numeric(), 0, 255, "ON");
    if (!IsKeyword(kGotoCode) && !IsKeyword(kGosubCode)) {
      Fail(MachineError::kSyntax, Peek(), "where the machine wants GOTO or GOSUB");
    }
    if (IsKeyword(kGosubCode)) out_.facts.gosub = true;
    Next();
    SkipStatement();
    return Flow::kSkipped;
  }

  void SkipStatement() {
    while (!AtStatementEnd()) Next();
  }

  // A line number to go to: the machine's lines end at 65529.
  void LineNumber(const Lexeme& l, bool jumps = true) {
    const int value = l.kind == Lex::kLineNumber ? l.code : static_cast<int>(std::min(l.value, 99999.0));
    if (value > kLargestMachineLine) {
      Fail(MachineError::kSyntax, l, "where the machine wants a line number: its lines go up to 65529");
    }
    Next();
    if (jumps) SkipStatement();
  }

  // GOTO or GOSUB with no line number goes to line 0, which no program has.
  [[noreturn]] void NoLineNumber(const Lexeme& keyword) {
    Value v;
    v.at = keyword.at;
    v.length = keyword.length;
    FailValue(MachineError::kUndefinedLine, v,
              Spelling(keyword.code, machine_) + " with no line number goes to line 0, which no program has");
  }

  void Assignment() {
    const Named target = Variable(true);
    out_.facts.set_names.push_back(target.name.key);
    if (!IsEquals()) Fail(MachineError::kSyntax, Peek(), "where the machine wants '='");
    Next();
    const Value v = Expression();
    if (target.value.type == Type::kString) NeedString(v);
    if (target.value.type == Type::kNumber && v.type == Type::kString) {
      FailValue(MachineError::kTypeMismatch, v,
                Described(v) + " is a string, where the number " + VariableName(target.name.key) + " wants a number",
                target.value.from_name);
    }
  }

  void For() {
    const Lexeme& l = Peek();
    if (l.kind != Lex::kName) Fail(MachineError::kSyntax, l, "where the machine wants a name");
    const Named counter = Variable(false);
    out_.facts.set_names.push_back(counter.name.key);
    if (counter.value.type == Type::kString) GiveUp();
    if (!IsEquals()) Fail(MachineError::kSyntax, Peek(), "where the machine wants '='");
    Next();
    NeedNumber(Expression());
    if (!IsKeyword(kToCode)) Fail(MachineError::kSyntax, Peek(), "where the machine wants TO");
    Next();
    NeedNumber(Expression());
    if (IsKeyword(kStepCode)) {
      Next();
      NeedNumber(Expression());
    }
    out_.facts.for_variables.push_back(counter.name);
  }

  Flow NextStatement(const Lexeme& next) {
    if (AtStatementEnd()) {
      if (Surely()) out_.facts.bare_nexts.push_back(next.at);
      return Flow::kOn;
    }
    // What follows the names depends on the loops open when it runs.
    if (Peek().kind != Lex::kName) GiveUp();
    for (;;) {
      if (Peek().kind != Lex::kName) GiveUp();
      const Named n = Variable(false);
      if (Surely()) out_.facts.next_variables.push_back(n.name);
      if (!IsChar(',')) break;
      Next();
    }
    if (!AtStatementEnd()) GiveUp();
    return Flow::kOn;
  }

  void Input() {
    if (IsChar('#')) GiveUp();
    if (Peek().kind == Lex::kString) {
      Next();
      // Anything but ';' after the prompt stops the machine: the end, a ',', a name.
      Expect(';', "where the machine wants ';' after INPUT's prompt");
    }
    for (;;) {
      out_.facts.set_names.push_back(Variable(true).name.key);
      if (!IsChar(',')) break;
      Next();
    }
  }

  void Read() {
    for (;;) {
      const Named n = Variable(true);
      out_.facts.set_names.push_back(n.name.key);
      out_.facts.read_variables.push_back(n.name);
      if (!IsChar(',')) break;
      Next();
    }
    if (!AtStatementEnd()) {
      Fail(MachineError::kSyntax, Peek(), "where the machine wants ',' or the end of the statement", true);
    }
  }

  // The items of DATA as READ takes them, from its text.
  void Data(const Lexeme& data, int end) {
    int i = data.at + data.length;
    while (i <= end) {
      int j = i;
      bool quoted = false;
      while (j < end && (quoted || body_[j] != ',')) {
        if (body_[j] == '"') quoted = !quoted;
        ++j;
      }
      out_.facts.data_items.push_back(Item(i, j));
      i = j + 1;
    }
  }
  DataItem Item(int from, int to) const {
    int a = from, b = to;
    while (a < b && body_[a] == ' ') ++a;
    while (b > a && body_[b - 1] == ' ') --b;
    DataItem item{a, b - a, false, true, false};
    if (a == b) {
      item.at = from;
      item.number = true;  // an empty item reads 0
      return item;
    }
    for (int k = a; k < b; ++k) {
      if (body_[k] >= kFirstCode || body_[k] == '&') item.unknown = true;
    }
    if (body_[a] == '"') {
      int close = a + 1;
      while (close < b && body_[close] != '"') ++close;
      item.readable = close >= b - 1;  // nothing but blanks after its closing quote
      return item;
    }
    // A number: a sign, digits with one point, an exponent; blanks anywhere.
    std::string text;
    for (int k = a; k < b; ++k) {
      if (body_[k] != ' ') text += static_cast<char>(ToUpper(body_[k]));
    }
    std::size_t p = 0;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    bool digits = false, point = false;
    for (; p < text.size() && (IsDigit(static_cast<unsigned char>(text[p])) || (text[p] == '.' && !point)); ++p) {
      if (text[p] == '.') point = true;
      else digits = true;
    }
    if (digits && p < text.size() && (text[p] == 'E' || text[p] == 'D')) {
      ++p;
      if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
      while (p < text.size() && IsDigit(static_cast<unsigned char>(text[p]))) ++p;
    }
    item.number = digits && p == text.size();
    // What READ makes of a sign or a point alone, or of a stray exponent, is
    // not known: only a character no number holds, or a second point, makes
    // an item surely no number.
    if (!item.number) {
      const bool other = text.find_first_not_of("0123456789+-.ED%!#") != std::string::npos;
      const bool second_point = std::count(text.begin(), text.end(), '.') > 1;
      if (!other && !second_point) item.unknown = true;
    }
    return item;
  }

  void Print() {
    if (IsChar('#')) GiveUp();  // to tape or a device: its forms are not measured
    for (;;) {
      if (AtStatementEnd() || IsKeyword(kElseCode)) return;
      if (IsChar(',') || IsChar(';')) {
        Next();
        continue;
      }
      if (IsChar('@')) {
        Next();
        const Value at = Numeric();
        Expect(',', "where the machine wants ',' after PRINT@'s place");
        Within(at, 0, laser_ ? 511 : 999, "PRINT@");
        continue;
      }
      if (IsKeyword(kTabCode)) {
        Next();
        const Value column = Numeric();
        Expect(')', "where the machine wants ')'");
        Within(column, 0, 255, "TAB(");
        continue;
      }
      if (IsKeyword(kUsingCode)) {
        Next();
        NeedString(Expression());
        if (!IsChar(';')) GiveUp();
        Next();
        continue;
      }
      Expression();
    }
  }

  void If(std::size_t if_index) {
    Next();
    const Value condition = Expression();
    if (IsChar(',')) Next();
    if (IsKeyword(kThenCode)) Next();
    // A line to go to, whichever part runs.
    if (Peek().kind == Lex::kNumber && DigitsOnlyLexeme(Peek())) out_.facts.plain_jumps.emplace_back(Peek().at, Peek().length);
    const std::size_t else_at = else_of_[if_index];
    const std::size_t then_end = else_at != kNone ? else_at : limit_;
    const bool known = condition.constant;
    const bool holds = condition.number != 0;
    const Branch when_true = known || branch_ != Branch::kAlways ? branch_ : Branch::kWhenTrue;
    const Branch when_false = known || branch_ != Branch::kAlways ? branch_ : Branch::kWhenFalse;
    if (!known || holds) Way(k_, then_end, when_true);
    if (else_at != kNone && (!known || !holds)) Way(else_at + 1, limit_, when_false);
    k_ = limit_;
  }

  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  const unsigned char* body_;
  int size_;
  Machine machine_;
  bool laser_;
  LineGrammar& out_;
  // Kept from one line to the next: one line is read at a time. Reached
  // through references, as a thread's own storage costs a look-up each time.
  static std::vector<Lexeme>& LexemeRoom() {
    static thread_local std::vector<Lexeme> room;
    return room;
  }
  static std::vector<std::size_t>& ElseRoom() {
    static thread_local std::vector<std::size_t> room;
    return room;
  }
  std::vector<Lexeme>& lexemes_ = LexemeRoom();
  std::vector<std::size_t>& else_of_ = ElseRoom();
  std::size_t k_ = 0;
  std::size_t limit_ = 0;
  Branch branch_ = Branch::kAlways;
  bool stopped_ = false;  // the machine has stopped on this way through the line
  int depth_ = 0;         // of nesting, to kDeepest
  mutable Lexeme end_{Lex::kEnd, 0, 0};
};

}  // namespace

std::string MachineErrorText(MachineError error, Machine machine) {
  struct Words {
    const char* laser;
    const char* genie;
  };
  static constexpr Words kWords[] = {
      {"?SYNTAX ERROR", "?SN Error"},           {"?MISSING OPERAND ERROR", "?MO Error"},
      {"?TYPE MISMATCH ERROR", "?TM Error"},    {"?FUNCTION CODE ERROR", "?FC Error"},
      {"?OVERFLOW ERROR", "?OV Error"},         {"?DIVISION BY ZERO ERROR", "?/0 Error"},
      {"?NEXT WITHOUT FOR ERROR", "?NF Error"}, {"?RET'N WITHOUT GOSUB ERROR", "?RG Error"},
      {"?UNDEF'D STATEMENT ERROR", "?UL Error"},
  };
  const Words& words = kWords[static_cast<std::size_t>(error)];
  return machine == Machine::kGenie ? words.genie : words.laser;
}

std::string VariableName(const VariableKey& key) {
  std::string name(1, key.first);
  if (key.second != '\0') name += key.second;
  if (key.suffix != '\0') name += key.suffix;
  return name;
}

bool LineGrammar::OneStatement(int a, int b) const {
  if (a > b) std::swap(a, b);
  return std::none_of(statement_ends.begin(), statement_ends.end(), [&](int end) { return end >= a && end < b; });
}

bool LineGrammar::Reads(int at) const {
  at = StatementOf(at);
  return std::any_of(statements_read.begin(), statements_read.end(),
                     [&](int start) { return start <= at && OneStatement(start, at); });
}

const Stop* LineGrammar::StopNear(int at) const {
  at = StatementOf(at);
  for (const Stop& stop : stops) {
    const bool grammar = stop.error == MachineError::kSyntax || stop.error == MachineError::kMissingOperand ||
                         stop.error == MachineError::kTypeMismatch;
    if (grammar && OneStatement(at, stop.at)) return &stop;
  }
  return nullptr;
}

int LineGrammar::StatementOf(int at) const {
  // THEN and ELSE belong to the statement they begin.
  while (std::find(statement_ends.begin(), statement_ends.end(), at) != statement_ends.end()) ++at;
  return at;
}

LineGrammar ReadGrammar(const unsigned char* body, std::size_t size, const StoredReading& reading, Machine machine) {
  LineGrammar grammar;
  ReadGrammar(body, size, reading, machine, grammar);
  return grammar;
}

void ReadGrammar(const unsigned char* body, std::size_t size, const StoredReading& reading, Machine machine,
                 LineGrammar& grammar) {
  grammar.stops.clear();
  grammar.statement_ends.clear();
  grammar.statements_read.clear();
  grammar.disk_commands.clear();
  LineFacts& facts = grammar.facts;
  facts.for_variables.clear();
  facts.next_variables.clear();
  facts.bare_nexts.clear();
  facts.returns.clear();
  facts.read_variables.clear();
  facts.data_items.clear();
  facts.plain_jumps.clear();
  facts.gosub = false;
  facts.defstr = false;
  facts.unread = false;
  facts.unread_keywords.clear();
  facts.set_names.clear();
  GrammarReader reader(body, size, reading, machine, grammar);
  reader.ReadLine();
  if (!std::is_sorted(grammar.stops.begin(), grammar.stops.end(), [](const Stop& a, const Stop& b) { return a.at < b.at; })) {
    std::stable_sort(grammar.stops.begin(), grammar.stops.end(), [](const Stop& a, const Stop& b) { return a.at < b.at; });
  }
}

}  // namespace lintora
