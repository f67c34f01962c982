// The grammar reads a line's tokens as the ROM's interpreter does: a
// statement by its first byte, an expression by the machine's precedence,
// IF with its THEN and ELSE parts. Where the ROM would do what the text does
// not tell (a disk word, a tape command, a value only known at run time), the
// reading of that way through the line ends without a stop: a stop that may
// be false is worse than none.
#include "grammar/grammar.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/chars.h"
#include "grammar/grammar_reader.h"

namespace lintora::grammar_detail {

// A code the Laser's table leaves blank is read only where it runs as on
// the Colour Genie and its form is measured there; FN is not measured.
bool RunsAsOnTheGenie(int code) {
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
bool GenieDiskWord(int code) {
  static constexpr int kCodes[] = {CodeOf("cmd"),   CodeOf("open"), CodeOf("field"), CodeOf("get"),   CodeOf("put"),
                                   CodeOf("close"), CodeOf("load"), CodeOf("merge"), CodeOf("name"),  CodeOf("kill"),
                                   CodeOf("lset"),  CodeOf("rset"), CodeOf("save"),  CodeOf("def"),   CodeOf("instr"),
                                   CodeOf("time$"), CodeOf("cvi"),  CodeOf("cvs"),   CodeOf("cvd"),   CodeOf("eof"),
                                   CodeOf("loc"),   CodeOf("lof"),  CodeOf("mki$"),  CodeOf("mks$"),  CodeOf("mkd$"),
                                   CodeOf("fn"),    CodeOf("line"), CodeOf("check")};
  return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// The line's lexemes, each IF's ELSE, and its DATA items.
GrammarReader::GrammarReader(const unsigned char* body, std::size_t size, const StoredReading& reading,
                             Machine machine, LineGrammar& out)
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

// One way through the lexemes [from, to): its first stop, if any.
void GrammarReader::Way(std::size_t from, std::size_t to, Branch branch, bool part) {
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
void GrammarReader::Unread() {
  out_.facts.unread = true;
  for (std::size_t i = k_; i < limit_; ++i) {
    if (lexemes_[i].kind == Lex::kKeyword) out_.facts.unread_keywords.push_back(lexemes_[i].code);
    // Any name there may be given a value.
    if (lexemes_[i].kind == Lex::kName) out_.facts.set_names.push_back(lexemes_[i].key);
  }
}

// What follows THEN or ELSE: a line number to go to, or statements.
void GrammarReader::Part() {
  const Lexeme& l = Peek();
  if (l.kind == Lex::kLineNumber || (l.kind == Lex::kNumber && DigitsOnlyLexeme(l))) {
    LineNumber(l);
    return;
  }
  Statements();
}

// The statements of a way, one after another, to its end or to an ELSE. A
// stop ends its statement, not the reading: the statements after it are read
// to tell whether each would run.
void GrammarReader::Statements() {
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

// IF: its condition, then each part the condition lets run as a way of its
// own; both parts where the text does not fix the condition, each on its side.
void GrammarReader::If(std::size_t if_index) {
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

std::string GrammarReader::Describe(const Lexeme& l) const {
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
std::string GrammarReader::Described(const Value& v) const {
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
const Lexeme* GrammarReader::KeywordAt(int at) const {
  const auto found = std::lower_bound(lexemes_.begin(), lexemes_.end(), at,
                                      [](const Lexeme& l, int position) { return l.at < position; });
  if (found == lexemes_.end() || found->at != at || found->kind != Lex::kKeyword) return nullptr;
  return &*found;
}

void GrammarReader::Fail(MachineError error, const Lexeme& l, const std::string& wants, bool once_read) {
  Stop stop{error, l.at, l.length, Describe(l) + (l.kind == Lex::kEnd ? " " : " stands ") + wants, branch_};
  stop.once_read = once_read;
  stop.after_stop = stopped_;
  out_.stops.push_back(std::move(stop));
  throw Halt{false};
}

void GrammarReader::FailValue(MachineError error, const Value& v, const std::string& why, bool from_name) {
  Stop stop{error, v.at, v.length, why, branch_};
  stop.names_numbers = from_name;
  stop.after_stop = stopped_;
  out_.stops.push_back(std::move(stop));
  throw Halt{false};
}

}  // namespace lintora::grammar_detail

namespace lintora {

using grammar_detail::GrammarReader;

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
