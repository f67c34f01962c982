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

std::string Whole(double x) { return std::to_string(static_cast<long long>(x)); }

// A function by its code: its arguments, in parentheses.
struct FunctionForm {
  int code;
  const char* arguments;  // n a number, s a string, x either, v a name; [ what follows is optional; "" no parentheses
  Type result;
};
const FunctionForm* FormOf(int code, bool laser) {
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

}  // namespace

void GrammarReader::NeedNumber(const Value& v) {
  if (v.type == Type::kString) {
    FailValue(MachineError::kTypeMismatch, v, Described(v) + " is a string, where the machine wants a number");
  }
}

void GrammarReader::NeedString(const Value& v) {
  if (v.type == Type::kNumber) {
    FailValue(MachineError::kTypeMismatch, v, Described(v) + " is a number, where the machine wants a string",
              v.from_name);
  }
}

// A value written in the statement that the machine does not take there.
void GrammarReader::Within(const Value& v, double low, double high, const char* what, MachineError error) {
  if (!v.constant || (v.number >= low && v.number <= high)) return;
  FailValue(error, v,
            std::string(what) + " " + Described(v) + " is out of the range " + Whole(low) + " to " + Whole(high));
}

Value GrammarReader::Numeric() {
  Value v = Expression();
  NeedNumber(v);
  return v;
}

Value GrammarReader::Expression() {
  const Deeper deeper(*this);
  return Or();
}

Value GrammarReader::Spanned(Value v, int from) const {
  v.at = from;
  v.length = std::max(0, EndOfLast() - from);
  return v;
}

int GrammarReader::EndOfLast() const {
  if (k_ == 0) return 0;
  const Lexeme& last = lexemes_[std::min(k_, lexemes_.size()) - 1];
  return last.at + last.length;
}

// Both sides of an operator that takes numbers.
Value GrammarReader::NumberOperation(const Value& a, const Value& b, int from) {
  NeedNumber(a);
  NeedNumber(b);
  Value v;
  v.type = Type::kNumber;
  return Spanned(v, from);
}

Value GrammarReader::Or() {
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

Value GrammarReader::Sum() {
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

Value GrammarReader::Product() {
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
Value GrammarReader::HexNumber() {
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

Value GrammarReader::Function(const Lexeme& l) {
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

// A name, and its subscripts where `subscripts` allows them.
GrammarReader::Named GrammarReader::Variable(bool subscripts) {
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

}  // namespace lintora::grammar_detail
