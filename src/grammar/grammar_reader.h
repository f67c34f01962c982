// The grammar's reader, shared by its files alone: the lexemes of a line
// (lexemes.cc), its expressions (expressions.cc), its statements
// (statements.cc), its DATA (data.cc) and its ways through IF (grammar.cc).
// The rest of the library reads a line through grammar.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "grammar/grammar.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"

namespace lintora::grammar_detail {

// The codes the grammar reads by name.
inline constexpr int kEndCode = CodeOf("end");
inline constexpr int kForCode = CodeOf("for");
inline constexpr int kResetCode = CodeOf("reset");
inline constexpr int kSetCode = CodeOf("set");
inline constexpr int kClsCode = CodeOf("cls");
inline constexpr int kRandomCode = CodeOf("random");
inline constexpr int kNextCode = CodeOf("next");
inline constexpr int kDataCode = CodeOf("data");
inline constexpr int kInputCode = CodeOf("input");
inline constexpr int kDimCode = CodeOf("dim");
inline constexpr int kReadCode = CodeOf("read");
inline constexpr int kLetCode = CodeOf("let");
inline constexpr int kGotoCode = CodeOf("goto");
inline constexpr int kRunCode = CodeOf("run");
inline constexpr int kIfCode = CodeOf("if");
inline constexpr int kRestoreCode = CodeOf("restore");
inline constexpr int kGosubCode = CodeOf("gosub");
inline constexpr int kReturnCode = CodeOf("return");
inline constexpr int kStopCode = CodeOf("stop");
inline constexpr int kTronCode = CodeOf("tron");    // the Laser's COPY
inline constexpr int kTroffCode = CodeOf("troff");  // the Laser's COLOR
inline constexpr int kDefstrCode = CodeOf("defstr");
inline constexpr int kDefintCode = CodeOf("defint");
inline constexpr int kDefsngCode = CodeOf("defsng");
inline constexpr int kDefdblCode = CodeOf("defdbl");
inline constexpr int kLineCode = CodeOf("line");
inline constexpr int kEditCode = CodeOf("edit");    // the Laser's MODE
inline constexpr int kErrorCode = CodeOf("error");  // the Laser's SOUND
inline constexpr int kOutCode = CodeOf("out");
inline constexpr int kOnCode = CodeOf("on");
inline constexpr int kNewCode = CodeOf("new");
inline constexpr int kLprintCode = CodeOf("lprint");
inline constexpr int kPokeCode = CodeOf("poke");
inline constexpr int kPrintCode = CodeOf("print");
inline constexpr int kClearCode = CodeOf("clear");
inline constexpr int kTabCode = CodeOf("tab(");
inline constexpr int kToCode = CodeOf("to");
inline constexpr int kFnCode = CodeOf("fn");
inline constexpr int kUsingCode = CodeOf("using");
inline constexpr int kCheckCode = CodeOf("check");  // the Laser's POINT
inline constexpr int kThenCode = CodeOf("then");
inline constexpr int kNotCode = CodeOf("not");
inline constexpr int kStepCode = CodeOf("step");
inline constexpr int kPlusCode = CodeOf("+");
inline constexpr int kMinusCode = CodeOf("-");
inline constexpr int kTimesCode = CodeOf("*");
inline constexpr int kDivideCode = CodeOf("/");
inline constexpr int kAndCode = CodeOf("and");
inline constexpr int kOrCode = CodeOf("or");
inline constexpr int kGreaterCode = CodeOf(">");
inline constexpr int kEqualsCode = CodeOf("=");
inline constexpr int kLessCode = CodeOf("<");

/// What a lexeme is: kEnd stands past the last one of a way.
enum class Lex : std::uint8_t { kEnd, kKeyword, kName, kNumber, kString, kChar, kLineNumber };

/// A token as the interpreter takes it: a name and a number joined across
/// blanks, a number cut at its second point.
struct Lexeme {
  Lex kind;
  int at;
  int length;
  int code = 0;  ///< a keyword's code or extended number; a character; a line number
  VariableKey key{};
  bool bad_suffix = false;  ///< a name ending in ! or # on the Laser
  bool unknown = false;     ///< a number whose reading the grammar does not know
  double value = 0;
};

/// A value's type; kUnknown where the text alone does not tell it.
enum class Type : std::uint8_t { kNumber, kString, kUnknown };

/// What an expression gives, and where it stands.
struct Value {
  Type type = Type::kUnknown;
  int at = 0;
  int length = 0;
  bool constant = false;
  double number = 0;
  bool from_name = false;  ///< its type is that of an unsuffixed name
};

/// How a statement leaves the reading.
enum class Flow : std::uint8_t {
  kOn,       ///< the statement is read: its end follows
  kSkipped,  ///< the rest of the statement is not read
  kJumped,   ///< nothing after it runs
  kDone,     ///< it took the rest of the line
};

/// Thrown to leave a way through the line: at a stop, or where the reading gives up.
struct Halt {
  bool gave_up;  ///< the reading does not know what follows; else the machine stops here
};

/// The value of the `n` bytes of a number at `p`, blanks, a type suffix and D for E allowed.
double NumberValue(const unsigned char* p, int n);

/// True when the Laser reads `code` as the Colour Genie does: a code its
/// table leaves blank is read only where it runs as there and its form is
/// measured there; FN is not measured.
bool RunsAsOnTheGenie(int code);

/// True for the Colour Genie's words of disk BASIC: it stops on each with ?SN Error.
bool GenieDiskWord(int code);

/// A range a statement or a function takes one of its numbers in, as the
/// machine checks it once the statement's or the function's numbers are read.
struct NumberRange {
  int number;        ///< which, from 0
  double low;
  double high;
  const char* what;  ///< names it in the stop: "POKE of"; nullptr for no range
  MachineError error = MachineError::kFunctionCode;
};
inline constexpr NumberRange kNoRange{0, 0, 0, nullptr};

/// A statement that takes numbers alone (statements.cc holds their table).
struct NumbersForm;
inline constexpr int kMostNumbers = 4;  ///< the numbers a NumbersForm keeps: those before its optional ones

/// Reads one line into a LineGrammar: the lexemes on construction, the ways
/// through the line by ReadLine. A stop or giving up leaves a way by Halt.
class GrammarReader {
 public:
  GrammarReader(const unsigned char* body, std::size_t size, const StoredReading& reading, Machine machine,
                LineGrammar& out);

  void ReadLine() { Way(0, lexemes_.size(), Branch::kAlways, false); }

 private:
  // ----- lexemes.cc: the tokens as the interpreter takes them

  void Lexemes(const StoredReading& reading);
  bool BlanksOnly(int from, int to) const;
  bool DigitsOnly(const Token& t) const;
  bool DigitsOnlyLexeme(const Lexeme& l) const;
  std::size_t Name(const std::vector<Token>& tokens, std::size_t i);
  std::size_t Number(const std::vector<Token>& tokens, std::size_t i);
  void PairElses();

  // ----- grammar.cc: the ways through the line, and its stops

  void Way(std::size_t from, std::size_t to, Branch branch, bool part = true);
  void Unread();
  void Part();
  void Statements();
  void If(std::size_t if_index);
  std::string Describe(const Lexeme& l) const;
  std::string Described(const Value& v) const;
  const Lexeme* KeywordAt(int at) const;
  [[noreturn]] void Fail(MachineError error, const Lexeme& l, const std::string& wants, bool once_read = false);
  [[noreturn]] void FailValue(MachineError error, const Value& v, const std::string& why, bool from_name = false);
  [[noreturn]] void GiveUp() { throw Halt{true}; }

  // ----- the lexemes in hand, here so that every file's calls of them are inlined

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
  // A statement whose stop the program as a whole decides runs whenever the line does.
  bool Surely() const { return branch_ == Branch::kAlways && !stopped_; }
  void Expect(int c, const char* wants) {
    if (!IsChar(c)) Fail(MachineError::kSyntax, Peek(), wants);
    Next();
  }
  void SkipStatement() {
    while (!AtStatementEnd()) Next();
  }

  // ----- expressions.cc: values

  void NeedNumber(const Value& v);
  void NeedString(const Value& v);
  void Within(const Value& v, double low, double high, const char* what, MachineError error = MachineError::kFunctionCode);
  Value Numeric();
  Value Expression();
  Value Spanned(Value v, int from) const;
  int EndOfLast() const;
  Value NumberOperation(const Value& a, const Value& b, int from);
  Value Or();
  Value And();
  Value Not();
  int RelationBit() const;
  Value Relation();
  Value Sum();
  Value Product();
  Value Power();
  Value Operand();
  Value HexNumber();
  Value Function(const Lexeme& l);

  /// A name where a statement names it, and the value it stands for.
  struct Named {
    NamedVariable name;
    Value value;
  };
  Named Variable(bool subscripts);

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

  // ----- statements.cc

  std::string DiskWord() const;
  Flow Statement();
  std::optional<Flow> LaserForm(const Lexeme& l);
  std::optional<Flow> GenieForm(const Lexeme& l);
  Flow ExtendedStatement(const Lexeme& l);
  void Numbers(int n, Value* values = nullptr);
  void NumbersStatement(const NumbersForm& form);
  void Color();
  void Letters();
  Flow On();
  void LineNumber(const Lexeme& l, bool jumps = true);
  [[noreturn]] void NoLineNumber(const Lexeme& keyword);
  void Assignment();
  void For();
  Flow NextStatement(const Lexeme& next);
  void Input();
  void Read();
  void Print();

  // ----- data.cc

  void Data(const Lexeme& data, int end);
  DataItem Item(int from, int to) const;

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

}  // namespace lintora::grammar_detail
