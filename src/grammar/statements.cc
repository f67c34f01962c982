// The grammar's statements: each by its first byte, as the machine's BASIC
// dispatches it, with the forms the Laser and the Colour Genie give the
// codes they share, the Colour Genie's extended statements, and the Laser's
// disk commands, which only the disk unit's DOS reads.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/chars.h"
#include "grammar/grammar_reader.h"

namespace lintora::grammar_detail {

// A statement that takes numbers alone, after its keyword: `numbers` of them
// separated by ',', in parentheses where `parenthesised`, then up to
// `optional` more, each after a ','. Each range is looked at once all are
// read, in the row's order.
struct NumbersForm {
  int code;
  bool parenthesised;
  int numbers;
  int optional;
  NumberRange ranges[2];
};

namespace {

// The statements of numbers alone: one row each.
constexpr NumbersForm kNumbersForms[] = {
    // The Laser's SET(X,Y) and RESET(X,Y): X across the screen's 128 points.
    {kSetCode, true, 2, 0, {{0, 0, 127, "SET at"}, kNoRange}},
    {kResetCode, true, 2, 0, {{0, 0, 127, "RESET at"}, kNoRange}},
    // OUT port,value and POKE address,value: a byte to a port or to memory.
    {kOutCode, false, 2, 0, {{1, 0, 255, "OUT of"}, kNoRange}},
    {kPokeCode, false, 2, 0, {{0, -32768, 32767, "POKE to", MachineError::kOverflow}, {1, 0, 255, "POKE of"}}},
    // The Colour Genie's extended statements.
    {CodeOf("colour"), false, 1, 0, {{0, 1, 16, "COLOUR"}, kNoRange}},
    {CodeOf("fgr"), false, 0, 0, {kNoRange, kNoRange}},
    {CodeOf("lgr"), false, 0, 0, {kNoRange, kNoRange}},
    {CodeOf("fcls"), false, 0, 0, {kNoRange, kNoRange}},
    {CodeOf("nbgrd"), false, 0, 0, {kNoRange, kNoRange}},
    {CodeOf("play"), true, 4, 0, {kNoRange, kNoRange}},
    {CodeOf("circle"), false, 3, 0, {kNoRange, kNoRange}},
    {CodeOf("scale"), false, 1, 0, {{0, 0, 255, "SCALE"}, kNoRange}},
    {CodeOf("shape"), false, 2, 0, {kNoRange, kNoRange}},
    {CodeOf("nshape"), false, 2, 0, {kNoRange, kNoRange}},
    {CodeOf("xshape"), false, 2, 0, {kNoRange, kNoRange}},
    // PAINT X,Y,colour and up to two numbers more: the colour 1 to 4.
    {CodeOf("paint"), false, 3, 2, {{2, 1, 4, "PAINT's colour"}, kNoRange}},
    {CodeOf("sound"), false, 2, 0, {{0, 0, 15, "SOUND's pitch"}, {1, 0, 255, "SOUND's length"}}},
    {CodeOf("char"), false, 1, 0, {{0, 1, 4, "CHAR"}, kNoRange}},
};

static_assert(std::all_of(std::begin(kNumbersForms), std::end(kNumbersForms), [](const NumbersForm& form) {
  return form.numbers <= kMostNumbers;
}));

// The row of `code`, or nullptr.
const NumbersForm* NumbersFormOf(int code) {
  for (const NumbersForm& form : kNumbersForms) {
    if (form.code == code) return &form;
  }
  return nullptr;
}

}  // namespace

// The disk unit's command that begins the statement, as the letters and
// keywords of its text spell it: "" for none. A name given a value (DIR=1,
// ERA(2)=1) is no command.
std::string GrammarReader::DiskWord() const {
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

Flow GrammarReader::Statement() {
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
  if (code >= kFirstExtended) return ExtendedStatement(l);
  if (const std::optional<Flow> flow = laser_ ? LaserForm(l) : GenieForm(l)) return *flow;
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
    case kOutCode:
    case kPokeCode:
      Next();
      NumbersStatement(*NumbersFormOf(code));
      return Flow::kOn;
    case kLprintCode:
    case kPrintCode:
      Next();
      Print();
      return Flow::kOn;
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

// The Laser's own forms: its statements in codes the Colour Genie reads
// otherwise, and the codes its table leaves blank that run as on the Colour
// Genie (only in lintora's file: typing gives letters). nullopt for a code
// both machines read alike.
std::optional<Flow> GrammarReader::LaserForm(const Lexeme& l) {
  const int code = l.code;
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
    case kResetCode:
      Next();
      NumbersStatement(*NumbersFormOf(code));
      return Flow::kOn;
    case kDefstrCode:   // VERIFY
    case kLineCode:     // CRUN
    case kCheckCode:    // POINT, a function
      if (code == kCheckCode) Fail(MachineError::kSyntax, l, "where the machine wants a statement");
      GiveUp();
    // The codes its table leaves blank that run as on the Colour Genie.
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
      return std::nullopt;
  }
}

// The Colour Genie's own forms of the codes the Laser reads otherwise, and
// the words it has no statement for. nullopt for a code both machines read alike.
std::optional<Flow> GrammarReader::GenieForm(const Lexeme& l) {
  const int code = l.code;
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
      return std::nullopt;
  }
}

// The Colour Genie's extended statements: those of numbers alone by their
// row, the others by their forms here.
Flow GrammarReader::ExtendedStatement(const Lexeme& l) {
  const int code = l.code;
  Next();
  if (const NumbersForm* form = NumbersFormOf(code)) {
    NumbersStatement(*form);
    return Flow::kOn;
  }
  switch (code) {
    case CodeOf("fcolou"): {
      const Lexeme& r = Peek();
      if (r.kind != Lex::kName || ToUpper(body_[r.at]) != 'R') {
        Fail(MachineError::kSyntax, r, "where the Colour Genie wants the R of FCOLOUR");
      }
      if (r.length != 1) GiveUp();
      Next();
      Numeric();
      break;
    }
    case CodeOf("plot"):
    case CodeOf("nplot"):
      if (IsKeyword(kToCode)) Next();
      Numbers(2);
      while (IsKeyword(kToCode)) {
        Next();
        Numbers(2);
      }
      break;
    case CodeOf("swap"):
      out_.facts.set_names.push_back(Variable(true).name.key);
      Expect(',', "where the machine wants ','");
      out_.facts.set_names.push_back(Variable(true).name.key);
      break;
    case CodeOf("fkey"): {
      const Lexeme number = Peek();
      if (number.kind != Lex::kNumber) GiveUp();
      Next();
      const Lexeme& equals = Peek();
      if (!IsEquals() || equals.at != number.at + number.length) {
        Fail(MachineError::kSyntax, equals, "where the Colour Genie wants '=' right after FKEY's number");
      }
      Next();
      Expression();
      break;
    }
    case CodeOf("call"):
      // CALL takes its address in hexadecimal without &H, and runs machine code.
      if (IsChar('&')) Fail(MachineError::kSyntax, Peek(), "where the Colour Genie wants CALL's address, in hexadecimal without &H");
      GiveUp();
    case CodeOf("bgrd"):
      if (!AtStatementEnd()) Within(Numeric(), 1, 4, "BGRD");
      break;
    case CodeOf("keypad"):
    case CodeOf("joy"):
    case CodeOf("cpoint"):
      Fail(MachineError::kSyntax, l, "where the machine wants a statement: it is a function");
    default:
      GiveUp();  // RENUM, VERIFY: forms the grammar does not hold
  }
  return Flow::kOn;
}

// `n` numbers separated by ',', kept in `values` where it is given.
void GrammarReader::Numbers(int n, Value* values) {
  for (int i = 0; i < n; ++i) {
    if (i > 0) Expect(',', "where the machine wants ','");
    const Value v = Numeric();
    if (values != nullptr) values[i] = v;
  }
}

// A statement of numbers alone, after its keyword, as its row gives it.
void GrammarReader::NumbersStatement(const NumbersForm& form) {
  Value values[kMostNumbers];
  if (form.parenthesised) Expect('(', "where the machine wants '('");
  Numbers(form.numbers, values);
  for (int i = 0; i < form.optional && IsChar(','); ++i) {
    Next();
    Numeric();
  }
  if (form.parenthesised) Expect(')', "where the machine wants ')'");
  for (const NumberRange& range : form.ranges) {
    if (range.what != nullptr) Within(values[range.number], range.low, range.high, range.what, range.error);
  }
}

// The Laser's COLOR: a colour, a background, or both.
void GrammarReader::Color() {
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
void GrammarReader::Letters() {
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

Flow GrammarReader::On() {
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

// A line number to go to: the machine's lines end at 65529.
void GrammarReader::LineNumber(const Lexeme& l, bool jumps) {
  const int value = l.kind == Lex::kLineNumber ? l.code : static_cast<int>(std::min(l.value, 99999.0));
  if (value > kLargestMachineLine) {
    Fail(MachineError::kSyntax, l, "where the machine wants a line number: its lines go up to 65529");
  }
  Next();
  if (jumps) SkipStatement();
}

// GOTO or GOSUB with no line number goes to line 0, which no program has.
void GrammarReader::NoLineNumber(const Lexeme& keyword) {
  Value v;
  v.at = keyword.at;
  v.length = keyword.length;
  FailValue(MachineError::kUndefinedLine, v,
            Spelling(keyword.code, machine_) + " with no line number goes to line 0, which no program has");
}

void GrammarReader::Assignment() {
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

void GrammarReader::For() {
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

Flow GrammarReader::NextStatement(const Lexeme& next) {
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

void GrammarReader::Input() {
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

void GrammarReader::Read() {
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

void GrammarReader::Print() {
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

}  // namespace lintora::grammar_detail
