// The grammar's expressions: values by the machine's precedence (OR, AND,
// NOT, the relations, + and -, * and /, ^, then operands), their types, the
// values a statement takes only within a range, the functions by their forms,
// and names with their subscripts.
#include <algorithm>
#include <string>
#include <vector>

#include "base/chars.h"
#include "grammar/grammar_reader.h"

namespace lintora::grammar_detail {
namespace {

// Prints a range's bound without the decimals that std::to_string gives a double: 255 and not
// 255.000000.
std::string Whole(double x) { return std::to_string(static_cast<long long>(x)); }

// A function by its code: its arguments, in parentheses, and the range of
// the one whose range the machine checks.
struct FunctionForm {
  int code;
  const char* arguments;  // n a number, s a string, x either, v a name; [ what follows is optional; "" no parentheses
  Type result;
  NumberRange range;      // `what` nullptr for none
};

// The functions both machines share, and the Colour Genie's (their codes extended).
constexpr FunctionForm kFunctionForms[] = {
    {CodeOf("sgn"), "n", Type::kNumber, kNoRange},
    {CodeOf("int"), "n", Type::kNumber, kNoRange},
    {CodeOf("abs"), "n", Type::kNumber, kNoRange},
    {CodeOf("fre"), "x", Type::kNumber, kNoRange},
    {CodeOf("inp"), "n", Type::kNumber, {0, 0, 255, "INP of"}},
    {CodeOf("pos"), "x", Type::kNumber, kNoRange},
    {CodeOf("sqr"), "n", Type::kNumber, kNoRange},  // from 0 up: see Function
    {CodeOf("rnd"), "n", Type::kNumber, kNoRange},
    {CodeOf("log"), "n", Type::kNumber, kNoRange},  // above 0: see Function
    {CodeOf("exp"), "n", Type::kNumber, kNoRange},
    {CodeOf("cos"), "n", Type::kNumber, kNoRange},
    {CodeOf("sin"), "n", Type::kNumber, kNoRange},
    {CodeOf("tan"), "n", Type::kNumber, kNoRange},
    {CodeOf("atn"), "n", Type::kNumber, kNoRange},
    {CodeOf("peek"), "n", Type::kNumber, {0, -32768, 32767, "PEEK of", MachineError::kOverflow}},  // an address
    {CodeOf("cint"), "n", Type::kNumber, kNoRange},
    {CodeOf("csng"), "n", Type::kNumber, kNoRange},
    {CodeOf("cdbl"), "n", Type::kNumber, kNoRange},
    {CodeOf("fix"), "n", Type::kNumber, kNoRange},
    {CodeOf("len"), "s", Type::kNumber, kNoRange},
    {CodeOf("str$"), "n", Type::kString, kNoRange},
    {CodeOf("val"), "s", Type::kNumber, kNoRange},
    {CodeOf("asc"), "s", Type::kNumber, kNoRange},
    {CodeOf("chr$"), "n", Type::kString, {0, 0, 255, "CHR$ of"}},
    {CodeOf("left$"), "sn", Type::kString, {1, 0, 255, "a length of"}},
    {CodeOf("right$"), "sn", Type::kString, {1, 0, 255, "a length of"}},
    {CodeOf("mid$"), "sn[n", Type::kString, {1, 1, 255, "MID$ from"}},
    {CodeOf("string$"), "nx", Type::kString, kNoRange},
    {CodeOf("usr"), "n", Type::kNumber, kNoRange},
    {CodeOf("varptr"), "v", Type::kNumber, kNoRange},
    {CodeOf("erl"), "", Type::kNumber, kNoRange},
    {CodeOf("err"), "", Type::kNumber, kNoRange},
    {CodeOf("mem"), "", Type::kNumber, kNoRange},
    {CodeOf("inkey$"), "", Type::kString, kNoRange},
    {CodeOf("cpoint"), "nn", Type::kNumber, kNoRange},
    {CodeOf("keypad"), "n", Type::kNumber, kNoRange},
    {CodeOf("joy"), "n", Type::kNumber, kNoRange},
};

// The Laser's POINT(X,Y), in the code of the Colour Genie's CHECK: X across the screen's 128 points.
constexpr FunctionForm kLaserPoint{kCheckCode, "nn", Type::kNumber, {0, 0, 127, "POINT at"}};

// The form of the function `code`, or nullptr: the Laser has no extended codes.
const FunctionForm* FormOf(int code, bool laser) {
  // Tested before the table and the cut at the extended codes, so that on the Laser this code gets
  // POINT's form in any case.
  if (laser && code == kCheckCode) return &kLaserPoint;
  if (laser && code >= kFirstExtended) return nullptr;
  for (const FunctionForm& form : kFunctionForms) {
    if (form.code == code) return &form;
  }
  return nullptr;
}

}  // namespace

// Only a value known to be a string stops here; one of unknown type passes, since the stop might
// be false.
void GrammarReader::NeedNumber(const Value& v) {
  if (v.type == Type::kString) {
    FailValue(MachineError::kTypeMismatch, v, Described(v) + " is a string, where the machine wants a number");
  }
}

// The last argument marks a stop that rests on a name merely taken for a number because it has no
// suffix. NeedNumber needs no such mark: a name counts as a string only by its $.
void GrammarReader::NeedString(const Value& v) {
  if (v.type == Type::kNumber) {
    FailValue(MachineError::kTypeMismatch, v, Described(v) + " is a number, where the machine wants a string",
              v.from_name);
  }
}

// A value written in the statement that the machine does not take there.
void GrammarReader::Within(const Value& v, double low, double high, const char* what, MachineError error) {
  // Both bounds are allowed, and a value that is not constant passes unchecked: CHR$(255) is
  // taken, CHR$(256) stops and CHR$(A) is left alone.
  if (!v.constant || (v.number >= low && v.number <= high)) return;
  FailValue(error, v,
            std::string(what) + " " + Described(v) + " is out of the range " + Whole(low) + " to " + Whole(high));
}

Value GrammarReader::Numeric() {
  Value v = Expression();
  NeedNumber(v);
  return v;
}

// Parentheses, arguments and subscripts all come back through here, so each level of nesting holds
// its own Deeper object. Or is the loosest level; each level asks the next tighter one for its
// operands, which is how 1+2*3 gets 2*3 as the right side of the plus.
Value GrammarReader::Expression() {
  const Deeper deeper(*this);
  return Or();
}

// Only the span changes; type, constant and number stay. It runs from the given start to the end
// of the last lexeme read, so this must be called after the whole value has been read.
Value GrammarReader::Spanned(Value v, int from) const {
  v.at = from;
  v.length = std::max(0, EndOfLast() - from);
  return v;
}

// The last lexeme read is the one before k_; the minimum keeps the index inside the list should k_
// lie past its end.
int GrammarReader::EndOfLast() const {
  if (k_ == 0) return 0;
  const Lexeme& last = lexemes_[std::min(k_, lexemes_.size()) - 1];
  return last.at + last.length;
}

// Both sides of an operator that takes numbers.
Value GrammarReader::NumberOperation(const Value& a, const Value& b, int from) {
  NeedNumber(a);
  NeedNumber(b);
  // A fresh Value, so the operands' numbers are not worked out: 200+100 is a number but no
  // constant 300, and the range checks leave it alone.
  Value v;
  v.type = Type::kNumber;
  return Spanned(v, from);
}

Value GrammarReader::Or() {
  // The start is noted before the left side is read, so that after each turn of the loop the span
  // covers the whole chain, as in A OR B OR C. The other levels do the same.
  const int from = Peek().at;
  Value v = And();
  while (IsKeyword(kOrCode)) {
    Next();
    const Value w = And();
    v = NumberOperation(v, w, from);
  }
  return v;
}

Value GrammarReader::And() {
  const int from = Peek().at;
  Value v = Not();
  while (IsKeyword(kAndCode)) {
    Next();
    const Value w = Not();
    v = NumberOperation(v, w, from);
  }
  return v;
}

// Standing above the relations, NOT takes a whole comparison: NOT A=B negates A=B. It calls itself
// for NOT NOT A, past Expression, and so needs a Deeper of its own.
Value GrammarReader::Not() {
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

// Gives each relation sign a bit of its own and reads nothing, so Relation can ask twice about the
// same lexeme. Signs count both as keywords and as plain characters.
int GrammarReader::RelationBit() const {
  if (IsKeyword(kGreaterCode) || IsChar('>')) return 1;
  if (IsEquals()) return 2;
  if (IsKeyword(kLessCode) || IsChar('<')) return 4;
  return 0;
}

Value GrammarReader::Relation() {
  const int from = Peek().at;
  Value v = Sum();
  while (RelationBit() != 0) {
    int bits = 0;
    // < >, =<, >= and the like: each of the three once.
    for (int bit; (bit = RelationBit()) != 0; Next()) {
      // The signs may come in either order, but none twice: =< gathers 2 + 4 = 6, while << finds
      // bit 4 already set and stops at the second sign.
      if ((bits & bit) != 0) Fail(MachineError::kSyntax, Peek(), "where the machine wants a value");
      bits |= bit;
    }
    const Value w = Sum();
    // Two strings or two numbers may be compared; a side of unknown type proves no mismatch.
    if (v.type != Type::kUnknown && w.type != Type::kUnknown && v.type != w.type) {
      Value both = Spanned(v, from);
      FailValue(MachineError::kTypeMismatch, both,
                Described(both) + " compares a string with a number", v.from_name || w.from_name);
    }
    // A comparison yields a number whatever its sides were, and the loop goes on with that:
    // A$=B$=C$ stops, since the number from A$=B$ meets the string C$.
    Value r;
    r.type = Type::kNumber;
    v = Spanned(r, from);
  }
  return v;
}

Value GrammarReader::Sum() {
  const int from = Peek().at;
  Value v = Product();
  while (IsKeyword(kPlusCode) || IsKeyword(kMinusCode)) {
    const bool plus = IsKeyword(kPlusCode);
    Next();
    const Value w = Product();
    // Only plus joins strings. Minus, and plus between two numbers, go on to NumberOperation,
    // which refuses a string on either side.
    if (plus && (v.type == Type::kString || w.type == Type::kString || v.type == Type::kUnknown ||
                 w.type == Type::kUnknown)) {
      if (v.type != Type::kUnknown && w.type != Type::kUnknown && v.type != w.type) {
        const Value both = Spanned(v, from);
        FailValue(MachineError::kTypeMismatch, both, Described(both) + " adds a string and a number",
                  v.from_name || w.from_name);
      }
      Value r;
      // Two strings give a string; with one side unknown the sum stays unknown, so later type
      // checks let it pass.
      r.type = v.type == w.type ? v.type : Type::kUnknown;
      v = Spanned(r, from);
      continue;
    }
    v = NumberOperation(v, w, from);
  }
  return v;
}

Value GrammarReader::Product() {
  const int from = Peek().at;
  Value v = Power();
  while (IsKeyword(kTimesCode) || IsKeyword(kDivideCode)) {
    const bool divide = IsKeyword(kDivideCode);
    Next();
    const Value w = Power();
    // The types are checked before the divisor, so A$/0 stops as a type mismatch and not as a
    // division by zero.
    const Value r = NumberOperation(v, w, from);
    // Only a divisor written as a constant counts: A/0 and A/(0) stop, A/(1-1) does not.
    if (divide && w.constant && w.number == 0) {
      FailValue(MachineError::kDivisionByZero, Spanned(v, from), "the division by " + Described(w));
    }
    v = r;
  }
  return v;
}

// Works from left to right, so 2^3^2 is read as (2^3)^2. The right side may carry a sign, as in
// 2^-1, because Operand reads signs too.
Value GrammarReader::Power() {
  const int from = Peek().at;
  Value v = Operand();
  while (IsKeyword(kExponentCode)) {
    Next();
    const Value w = Operand();
    v = NumberOperation(v, w, from);
  }
  return v;
}

Value GrammarReader::Operand() {
  const Lexeme& l = Peek();
  const int from = l.at;
  Value v;
  v.at = l.at;
  v.length = l.length;
  switch (l.kind) {
    case Lex::kEnd:
      // Fail throws, so this case does not run on into the next.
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
      // A colon ends the statement, so a value missing before it is the same error as one missing
      // at the end of the line.
      if (l.code == ':') Fail(MachineError::kMissingOperand, l, "where the machine wants a value");
      if (l.code == '(') {
        Next();
        Value inner = Expression();
        Expect(')', "where the machine wants ')'");
        // The span now takes in the parentheses while a constant stays one, so CHR$((300)) is
        // still caught by the range check.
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
    // The sign takes a whole power, so -2^2 is -(2^2). On a plain constant it is worked out, which
    // lets CHR$(-1) be found out of range.
    Value w = Power();
    NeedNumber(w);
    w.number = code == kMinusCode ? -w.number : w.number;
    return Spanned(w, from);
  }
  // NOT may also stand inside a tighter expression, and there too it takes all that Not reads:
  // 2+NOT A=1 adds 2 and NOT (A=1).
  if (code == kNotCode) return Not();
  return Function(l);
}

// &H and &O on the Colour Genie.
Value GrammarReader::HexNumber() {
  const Lexeme amp = Peek();
  if (laser_) GiveUp();  // the Laser takes & for a disk command
  Next();
  const Lexeme& l = Peek();
  // The letter and its digits arrive as one name, which must touch the ampersand: a blank after &
  // is a syntax error.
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
  // Having no digit at all is a sure error, so it is tested before the stray characters: &HG
  // stops, while &O18 has the digit 1 before its 8 and is given up.
  if (digits == 0) Fail(MachineError::kSyntax, l, "where the machine wants a digit of the number");
  if (others) GiveUp();
  Next();
  Value v;
  // Only the type and the span are set; the number is not worked out, so no range is checked
  // against it.
  v.type = Type::kNumber;
  return Spanned(v, amp.at);
}

Value GrammarReader::Function(const Lexeme& l) {
  const int from = l.at;
  // None of these words has a row in kFunctionForms, so this test only gives the stop a clearer
  // wording.
  if (!laser_ && GenieDiskWord(l.code)) {
    Fail(MachineError::kSyntax, l, "where the machine wants a value: the Colour Genie has no such function");
  }
  const FunctionForm* form = FormOf(l.code, laser_);
  if (form == nullptr) Fail(MachineError::kSyntax, l, "where the machine wants a value");
  Next();
  Value result;
  result.type = form->result;
  // Nothing after the word is read here; a parenthesis that follows ERL is left to the caller.
  if (form->arguments[0] == '\0') return Spanned(result, from);
  Expect('(', "where the machine wants '('");
  std::vector<Value> arguments;
  bool optional = false;
  // Walks the form letter by letter, with a comma before each argument but the first. For MID$,
  // "sn[n", the bracket makes the third optional: MID$(A$,2) ends the loop at its closing
  // parenthesis with two arguments, while MID$(A$,2,3) goes on to the comma.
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
  const NumberRange& range = form->range;
  // The range's number is the index of the argument it checks: LEFT$ has 1, so LEFT$(A$,300) stops
  // over the 300. That argument must not be an optional one, or the index could lie past the list.
  if (range.what != nullptr) Within(arguments[range.number], range.low, range.high, range.what, range.error);
  // LOG's and SQR's ranges are open at the top: stops of their own words.
  const int code = l.code;
  // Zero is out of range for LOG but not for SQR, hence <= here and < below.
  if (code == CodeOf("log") && arguments[0].constant && arguments[0].number <= 0) {
    FailValue(MachineError::kFunctionCode, arguments[0], "LOG of " + Described(arguments[0]) + " is out of its range, the numbers above 0");
  }
  if (code == CodeOf("sqr") && arguments[0].constant && arguments[0].number < 0) {
    FailValue(MachineError::kFunctionCode, arguments[0], "SQR of " + Described(arguments[0]) + " is out of its range, the numbers from 0 up");
  }
  return Spanned(result, from);
}

// A name, and its subscripts where `subscripts` allows them.
GrammarReader::Named GrammarReader::Variable(bool subscripts) {
  const Lexeme l = Peek();
  if (l.kind != Lex::kName) Fail(MachineError::kSyntax, l, "where the machine wants a name");
  if (l.bad_suffix) {
    // A lexeme made for the last character alone, so that the stop points at the suffix and not at
    // the whole name.
    const Lexeme suffix{Lex::kChar, l.at + l.length - 1, 1, l.key.suffix};
    Fail(MachineError::kSyntax, suffix, "where the Laser wants the name's end: its names take $ and % only");
  }
  Next();
  Named named{{l.key, l.at, l.length}, {}};
  named.value.type = l.key.suffix == '$' ? Type::kString : Type::kNumber;
  // Without a suffix the Colour Genie's name is only presumed to be a number; the mark lets a type
  // stop say that it rests on this.
  named.value.from_name = l.key.suffix == 0 && !laser_;
  if (subscripts && IsChar('(')) {
    Next();
    for (;;) {
      // At least one subscript is needed: for A() Expression meets the closing parenthesis and
      // stops with a syntax error. How many there are is not checked.
      NeedNumber(Expression());
      if (!IsChar(',')) break;
      Next();
    }
    Expect(')', "where the machine wants ')'");
  }
  const bool from_name = named.value.from_name;
  // The value's span grows to take in the subscripts, while the name's own span, set above, stays:
  // A(1,2) has a value of 6 bytes and a name of 1.
  named.value = Spanned(named.value, l.at);
  named.value.from_name = from_name;
  return named;
}

}  // namespace lintora::grammar_detail
