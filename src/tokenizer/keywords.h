// Keyword table: the spellings of the BASIC keywords and operators, in the
// order they are searched; an entry's code follows from its position. The
// codes that have a role of their own are named here, each checked against
// the table when the program is compiled.
#pragma once

#include <iterator>
#include <string>

#include "base/chars.h"
#include "base/machine.h"

namespace lintora {

inline constexpr int kFirstCode = 0x80;         ///< sequence number of the first row
inline constexpr int kFirstExtended = 0x100;    ///< sequence number of the first extended name
inline constexpr int kExtendedNames = 26;

/// How a keyword takes line numbers after it.
enum class LineNumbers {
  kNone,
  kList,   ///< GOTO and GOSUB: a line, or a list of them (ON A GOTO 10,20)
  kMaybe,  ///< a line if a number follows (THEN, ELSE, RESTORE, RUN, RESUME, EDIT)
  kRange,  ///< LIST, LLIST, DELETE: a line, a range n-m, -m or n-
};

/// One code of the keyword table, in the order of the codes: its main
/// spelling (the Colour Genie's word, and the Laser's where it has no word of
/// its own), the Laser's own word where it names the code otherwise, and the
/// line numbers the keyword takes. Marking searches the rows in order, a
/// row's main spelling before its Laser word.
struct KeywordRow {
  const char* main;
  const char* laser = "";   ///< the Laser's own word for the code; "" for none
  bool laser_only = false;  ///< the Laser's word is looked for on the Laser alone: the Colour Genie has
                            ///< an extended keyword of that name
  LineNumbers line_numbers = LineNumbers::kNone;  ///< of the main spelling's keyword
};

/// The rows from code 0x80 on; after 0xFF come the Colour Genie's extended names (0x100 + n).
inline constexpr KeywordRow kKeywordRows[] = {
    {"end"}, {"for"}, {"reset"}, {"set"}, {"cls"}, {"cmd"}, {"random"}, {"next"},  // 0x80
    {"data"}, {"input"}, {"dim"}, {"read"}, {"let"}, {"goto", "", false, LineNumbers::kList}, {"run", "", false, LineNumbers::kMaybe}, {"if"},  // 0x88
    {"restore", "", false, LineNumbers::kMaybe}, {"gosub", "", false, LineNumbers::kList}, {"return"}, {"rem"}, {"stop"}, {"else", "", false, LineNumbers::kMaybe}, {"tron", "copy"}, {"troff", "color"},  // 0x90
    {"defstr", "verify", true}, {"defint"}, {"defsng"}, {"defdbl"},  // 0x98
    {"line", "crun"}, {"edit", "mode", false, LineNumbers::kMaybe}, {"error", "sound", true}, {"resume", "", false, LineNumbers::kMaybe},  // 0x9C
    {"out"}, {"on"}, {"open"}, {"field"}, {"get"}, {"put"}, {"close"}, {"load"},  // 0xA0
    {"merge"}, {"name"}, {"kill"}, {"lset"}, {"rset"}, {"save"}, {"system"}, {"lprint"},  // 0xA8
    {"def"}, {"poke"}, {"print"}, {"cont"}, {"list", "", false, LineNumbers::kRange}, {"llist", "", false, LineNumbers::kRange}, {"delete", "", false, LineNumbers::kRange}, {"auto"},  // 0xB0
    {"clear"}, {"cload"}, {"csave"}, {"new"}, {"tab("}, {"to"}, {"fn"}, {"using"},  // 0xB8
    {"varptr"}, {"usr"}, {"erl"}, {"err"}, {"string$"}, {"instr"}, {"check", "point"}, {"time$"},  // 0xC0
    {"mem"}, {"inkey$"}, {"then", "", false, LineNumbers::kMaybe}, {"not"}, {"step"}, {"+"}, {"-"}, {"*"},  // 0xC8
    {"/"}, {"[", "^"}, {"and"}, {"or"}, {">"}, {"="}, {"<"}, {"sgn"},  // 0xD0
    {"int"}, {"abs"}, {"fre"}, {"inp"}, {"pos"}, {"sqr"}, {"rnd"}, {"log"},  // 0xD8
    {"exp"}, {"cos"}, {"sin"}, {"tan"}, {"atn"}, {"peek"}, {"cvi"}, {"cvs"},  // 0xE0
    {"cvd"}, {"eof"}, {"loc"}, {"lof"}, {"mki$"}, {"mks$"}, {"mkd$"}, {"cint"},  // 0xE8
    {"csng"}, {"cdbl"}, {"fix"}, {"len"}, {"str$"}, {"val"}, {"asc"}, {"chr$"},  // 0xF0
    {"left$"}, {"right$"}, {"mid$"}, {"'"}, {""}, {""}, {""}, {""},  // 0xF8
    {"colour"}, {"fcolou"}, {"keypad"}, {"joy"}, {"plot"}, {"fgr"}, {"lgr"}, {"fcls"},  // 0x100
    {"play"}, {"circle"}, {"scale"}, {"shape"}, {"nshape"}, {"xshape"}, {"paint"}, {"cpoint"},  // 0x108
    {"nplot"}, {"sound"}, {"char"}, {"renum"}, {"swap"}, {"fkey"}, {"call"}, {"verify"},  // 0x110
    {"bgrd"}, {"nbgrd"},  // 0x118
};
inline constexpr int kKeywordRowCount = static_cast<int>(std::size(kKeywordRows));

inline constexpr unsigned char kRemCode = 0x93;         ///< the comment keyword `rem`
inline constexpr unsigned char kElseCode = 0x95;        ///< `else`
inline constexpr unsigned char kTabCode = 0xBC;         ///< `tab(`, which takes its parenthesis along
inline constexpr unsigned char kExponentCode = 0xD1;    ///< the exponent, `[` and `^`
inline constexpr unsigned char kApostropheCode = 0xFB;  ///< `'`, the short comment
inline constexpr unsigned char kExtendedPrefix = 0xFF;  ///< first byte of a Colour Genie extended keyword
inline constexpr int kLastCode = kApostropheCode;       ///< the highest one-byte keyword code

/// The sequence number of row `row`: 0x80 + row (0x100 + n for extended name n).
constexpr int SequenceNumber(int row) { return kFirstCode + row; }

/// The second byte of the code of an extended name's sequence number: 0x80 + n.
constexpr unsigned char ExtendedSecond(int sequence) {
  return static_cast<unsigned char>(kFirstCode + sequence - kFirstExtended);
}

/// True for a byte that can follow 0xFF as an extended keyword's second byte.
constexpr bool IsExtendedSecond(unsigned char c) { return c >= kFirstCode && c < kFirstCode + kExtendedNames; }

/// The sequence number of the extended name whose second byte is `c`.
constexpr int ExtendedSequence(unsigned char c) { return kFirstExtended + c - kFirstCode; }

/// The main spelling of a sequence number (a code, or 0x100 + n for extended name n).
constexpr const char* MainSpelling(int sequence) { return kKeywordRows[sequence - kFirstCode].main; }

/// The second spelling of a sequence number; "" when it has none.
constexpr const char* SecondSpelling(int sequence) { return kKeywordRows[sequence - kFirstCode].laser; }

/// The word the machine itself lists for a keyword code: the Laser's where it
/// has one of its own (its second spelling), else the main spelling.
constexpr const char* MachineSpelling(int sequence, Machine machine) {
  const char* second = SecondSpelling(sequence);
  return machine != Machine::kGenie && second[0] != '\0' ? second : MainSpelling(sequence);
}

/// The word the machine itself lists for a code, in capitals, as LIST shows it.
inline std::string Spelling(int sequence, Machine machine) {
  std::string word = MachineSpelling(sequence, machine);
  for (char& c : word) c = static_cast<char>(ToUpper(static_cast<unsigned char>(c)));
  return word;
}

/// True when the text at `p` spells `word` (in lower case) in any letter case.
inline bool SpellsAt(const unsigned char* p, const char* word) {
  for (; *word != '\0'; ++word, ++p) {
    if (ToLower(*p) != static_cast<unsigned char>(*word)) return false;
  }
  return true;
}

/// The code of the one-character operator `c` that the encoder codes by
/// itself wherever marking left it (+ - * / > = <); 0 for any other byte.
constexpr unsigned char SelfCodedOperator(unsigned char c) {
  constexpr char kOperators[] = "+-*/>=<";
  bool listed = false;
  for (const char* p = kOperators; *p != '\0'; ++p) listed = listed || static_cast<unsigned char>(*p) == c;
  if (!listed) return 0;
  for (int row = 0; row < kKeywordRowCount; ++row) {
    const char* word = kKeywordRows[row].main;
    if (static_cast<unsigned char>(word[0]) == c && word[1] == '\0') return static_cast<unsigned char>(SequenceNumber(row));
  }
  return 0;
}

/// True for the code of an operator that the encoder codes by itself.
constexpr bool IsSelfCodingOperator(unsigned char code) {
  if (code < kFirstCode || code > kLastCode) return false;
  const char* word = MainSpelling(code);
  return word[0] != '\0' && word[1] == '\0' && SelfCodedOperator(static_cast<unsigned char>(word[0])) == code;
}

namespace detail {
constexpr bool Same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}
}  // namespace detail

static_assert(detail::Same(MainSpelling(kRemCode), "rem"));
static_assert(detail::Same(MainSpelling(kElseCode), "else"));
static_assert(detail::Same(MainSpelling(kTabCode), "tab("));
static_assert(detail::Same(MainSpelling(kExponentCode), "[") && detail::Same(SecondSpelling(kExponentCode), "^"));
static_assert(detail::Same(MainSpelling(kApostropheCode), "'"));
static_assert(MainSpelling(kLastCode + 1)[0] == '\0');
static_assert(kKeywordRowCount == kFirstExtended - kFirstCode + kExtendedNames, "a row for each code and extended name");
static_assert(SelfCodedOperator('+') == 0xCD && SelfCodedOperator('<') == 0xD6 && SelfCodedOperator('^') == 0);

}  // namespace lintora
