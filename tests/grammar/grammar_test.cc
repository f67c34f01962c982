// The machines' grammar, as lintora-check reports it: each statement run on
// the real ROMs gives the verdict the ROM gave (tests/fixtures/syntax/, see
// docs/machine-facts.md), and the findings stand where the machine's
// reading fails and say what stands there.
#include "grammar/grammar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "check/check_command.h"
#include "files/file_store.h"
#include "support/support.h"

namespace lintora {
namespace {

struct Checked {
  int status = -1;
  std::string err;
  std::string out;
  CheckResult result;
};

// lintora-check in process on `source` as p.bas, with `options`.
Checked Check(const std::string& source, std::vector<std::string> options) {
  HeldFiles files;
  files.files["p.bas"] = source;
  std::vector<std::string> words = {"lintora-check"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back("p.bas");
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  Checked c;
  std::FILE* out = testing::TempStream();
  std::FILE* err = testing::TempStream();
  try {
    c.status = RunLintoraCheck(static_cast<int>(words.size()), argv.data(), out, err, files, &c.result);
  } catch (const FatalError& error) {
    c.status = error.status();
    std::fputs(error.what(), err);
  }
  c.out = testing::Drain(out);
  c.err = testing::Drain(err);
  return c;
}

// The findings on physical line `line` whose kind is one of `kinds`, as "kind: message" lines.
std::string FindingsOn(const Checked& c, LineCount line, const std::set<std::string>& kinds) {
  std::string text;
  for (const Finding& f : c.result.findings) {
    if (f.input_line == line && kinds.count(std::string(KindName(f.kind))) != 0) {
      text += std::string(KindName(f.kind)) + ": " + f.message + "\n";
    }
  }
  return text;
}

// The lines of the findings (errors and warnings), without the summary.
std::string FindingLines(const Checked& c) {
  std::string findings;
  std::stringstream lines(c.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": error: ") != std::string::npos || line.find(": warning: ") != std::string::npos) {
      findings += line + "\n";
    }
  }
  return findings;
}

struct Row {
  int line;
  std::string statement;
  std::string verdict;
  std::string typed;
};

// The rows of a table of tests/fixtures/syntax/, `name` its path there.
std::vector<Row> Rows(const std::string& name) {
  std::ifstream in(std::string(LINTORA_SOURCE_DIR) + "/tests/fixtures/syntax/" + name);
  std::vector<Row> rows;
  std::string text;
  std::getline(in, text);  // the header
  while (std::getline(in, text)) {
    std::vector<std::string> fields;
    std::stringstream line(text);
    for (std::string field; std::getline(line, field, '\t');) fields.push_back(field);
    if (fields.size() < 5) fields.resize(5);
    rows.push_back({std::stoi(fields[0]), fields[1], fields[2], fields[4]});
  }
  return rows;
}

// The statement as the table ran it: on its own line, END after it, and (in
// the tables of single statements) the lines it may jump to.
std::string Program(const Row& row, bool helpers) {
  const int n = row.line;
  std::string program = std::to_string(n) + " " + row.statement + "\n" + std::to_string(n + 1) + " END\n";
  if (helpers) {
    program += std::to_string(n + 2) + " RETURN\n" + std::to_string(n + 3) + " PRINT \"L3\":END\n" +
               std::to_string(n + 4) + " PRINT \"L4\":END\n";
  }
  return program;
}

struct Table {
  std::string file;     // under tests/fixtures/syntax/
  const char* machine;  // -t
  bool helpers;         // the statements' lines had helper lines after them
};

// The tables of statements the ROMs ran: single statements chosen one by
// one, and the statements of real programs.
std::vector<Table> Tables() {
  std::vector<Table> tables = {{"laser.tsv", "1", true},           {"genie.tsv", "2", true},
                               {"measured-laser.tsv", "1", false}, {"measured-genie.tsv", "2", false}};
  for (int i = 0; i < 16; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "programs/laser-%02d.tsv", i);
    tables.push_back({name, "1", false});
  }
  for (int i = 0; i < 7; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "programs/genie-book-%02d.tsv", i);
    tables.push_back({name, "2", false});
  }
  return tables;
}

// Rows whose verdict is not of the statement's syntax, each with its reason.
struct LeftOut {
  const char* file;
  int line;
  const char* why;
};
constexpr const char* kUnderscore =
    "the condition is the name up to '_', whose value was 0 where the row ran, so the ROM skipped the rest; "
    "where it holds, '_' begins the statement and stops the machine, as the finding says (when IF's condition holds)";
const LeftOut kLeftOut[] = {
    {"genie.tsv", 3990,
     "ERROR 23: the program stops itself with error 23, a disk error, which the Colour Genie prints as ?SN Error"},
    {"programs/genie-book-04.tsv", 1040, kUnderscore},
    {"programs/genie-book-04.tsv", 1150, kUnderscore},
    {"programs/genie-book-04.tsv", 1180, kUnderscore},
    {"programs/genie-book-04.tsv", 1210, kUnderscore},
    {"programs/genie-book-04.tsv", 1230, kUnderscore},
    {"programs/genie-book-04.tsv", 1480, kUnderscore},
    {"programs/genie-book-04.tsv", 1610, kUnderscore},
};

bool IsLeftOut(const std::string& file, const Row& row) {
  return std::any_of(std::begin(kLeftOut), std::end(kLeftOut),
                     [&](const LeftOut& l) { return file == l.file && l.line == row.line; });
}

// A finding that says the machine stops on the line. A disk command's
// names both cases, with the disk unit and without; the tables' jumps go to
// line 5, which their programs lack on purpose (whether the jump is taken is
// the run's), so a line the program lacks is no verdict of the statement.
bool SaysItStops(const Finding& f) {
  static const std::set<std::string> kStops = {"syntax", "type", "value", "flow"};
  const std::string kind(KindName(f.kind));
  if (kind == "disk" || kind == "undefined-line") return false;
  return kStops.count(kind) != 0 || f.message.find("stops") != std::string::npos;
}

// Every statement the ROMs ran, stored as typing stores it (--as-typed): a
// ?SYNTAX ERROR or a missing operand is a syntax finding of that line with
// the machine's words, a type mismatch a type finding; where the machine ran
// it to the end (ok) no finding says the line stops or is misread; where it
// stopped for a value known only at run time, neither a syntax nor a type
// finding.
TEST(Grammar, AgreesWithEveryVerdictTheRomsGave) {
  int rows_read = 0;
  for (const Table& table : Tables()) {
    const bool laser = table.machine[0] == '1';
    const std::vector<Row> rows = Rows(table.file);
    ASSERT_GT(rows.size(), 5u) << table.file;
    for (const Row& row : rows) {
      // Where typing stores other bytes than --as-typed, the verdict is not of what lintora stores.
      if (row.typed == "bytes differ" || IsLeftOut(table.file, row)) continue;
      ++rows_read;
      SCOPED_TRACE(table.file + " line " + std::to_string(row.line) + ": " + row.statement + " (" + row.verdict + ")");
      const Checked c = Check(Program(row, table.helpers), {"--as-typed", "-t", table.machine});
      const std::string syntax = FindingsOn(c, 1, {"syntax"});
      const std::string type = FindingsOn(c, 1, {"type"});
      if (row.verdict == "SN" && laser && !FindingsOn(c, 1, {"disk"}).empty()) {
        // A command of the disk unit: ?SYNTAX ERROR without it, which the disk finding names.
        EXPECT_EQ(syntax, "") << c.err;
      } else if (row.verdict == "SN") {
        EXPECT_NE(syntax.find(laser ? "?SYNTAX ERROR" : "?SN Error"), std::string::npos) << c.err;
      } else if (row.verdict == "MO") {
        EXPECT_NE(syntax.find(laser ? "?MISSING OPERAND ERROR" : "?MO Error"), std::string::npos) << c.err;
      } else if (row.verdict == "TM") {
        EXPECT_NE(type.find(laser ? "?TYPE MISMATCH ERROR" : "?TM Error"), std::string::npos) << c.err;
      } else if (row.verdict == "ok") {
        std::string stops;
        for (const Finding& f : c.result.findings) {
          if (f.input_line == 1 && SaysItStops(f)) stops += f.message + "\n";
        }
        EXPECT_EQ(stops, "") << c.err;
      } else {
        EXPECT_EQ(syntax + type, "") << c.err;
      }
    }
  }
  EXPECT_GT(rows_read, 10000);
}

// Where the machine's reading fails, what stands there, and on which side
// of an IF: as lintora-check says it.
TEST(Grammar, StopsWhereTheMachinesReadingFailsAndSaysWhatStandsThere) {
  const struct {
    const char* name;
    const char* machine;
    const char* source;  // as typed
    const char* findings;
  } kCases[] = {
      {"an operand that is no value", "1", "10 PRINT 2**3\n",
       "p.bas:1:12: error: ?SYNTAX ERROR: * stands where the machine wants a value [syntax]\n"},
      {"a statement after an item", "1", "10 PRINT \"A\" PRINT \"B\"\n",
       "p.bas:1:14: error: ?SYNTAX ERROR: PRINT stands where the machine wants a value [syntax]\n"},
      {"the line ends where a value must stand", "2", "10 FOR I=1 TO\n",
       "p.bas:1:13: error: ?MO Error: the line ends where the machine wants a value [syntax]\n"},
      {"USR without its parenthesis", "1", "10 X=USR<0>\n",
       "p.bas:1:9: error: ?SYNTAX ERROR: < stands where the machine wants '(' [syntax]\n"},
      {"a line that begins with a string", "1", "40 \"***  B.K.  ***\n",
       "p.bas:1:4: error: ?SYNTAX ERROR: \"***  B.K.  *** stands where the machine wants a statement [syntax]\n"},
      {"an INPUT prompt closed by an apostrophe", "1", "10 INPUT \"NAME';A$\n",
       "p.bas:1:18: error: ?SYNTAX ERROR: the line ends where the machine wants ';' after INPUT's prompt [syntax]\n"},
      {"the Colour Genie has no SET", "2", "10 SET (X,Y)\n",
       "p.bas:1:4: error: ?SN Error: SET stands where the Colour Genie wants a statement: it has no such statement "
       "[syntax]\n"},
      {"a string for a number", "1", "10 A$=\"X\":B=A$\n",
       "p.bas:1:13: error: ?TYPE MISMATCH ERROR: A$ is a string, where the number B wants a number [type]\n"},
      {"an operator as the source writes it", "1", "10 A$=\"X\":PRINT A$>=1:PRINT A$+1\n",
       "p.bas:1:17: error: ?TYPE MISMATCH ERROR: A$>=1 compares a string with a number [type]\n"},
      {"a function as the source writes it", "2", "10 PRINT CHR$(65)+1\n",
       "p.bas:1:10: error: ?TM Error: CHR$(65)+1 adds a string and a number [type]\n"},
      {"in the THEN part", "1", "10 IF A=1 THEN PRINT 2**3\n",
       "p.bas:1:24: error: ?SYNTAX ERROR: * stands where the machine wants a value (when IF's condition holds) "
       "[syntax]\n"},
      {"in the ELSE part", "2", "10 IF A=1 THEN 20 ELSE PRINT 1+\n20 END\n",
       "p.bas:1:31: error: ?MO Error: the line ends where the machine wants a value (when IF's condition fails) "
       "[syntax]\n"},
      {"a condition the text decides: the part is never run", "1", "10 IF 0 THEN PRINT 2**3\n", ""},
      {"a line number past the machine's last", "1", "10 GOTO 65530\n",
       "p.bas:1:9: error: ?SYNTAX ERROR: 65530 stands where the machine wants a line number: its lines go up to 65529 "
       "[syntax]\n"},
      {"after GOTO nothing runs", "1", "10 GOTO 10:PRINT 2**3\n", ""},
      {"PRINT# and INPUT# to tape are not read", "2", "10 PRINT#-1,A:INPUT#-1,A\n", ""},
      {"the first stop of a line only", "1", "10 PRINT 2**3:PRINT \"A\" PRINT\n",
       "p.bas:1:12: error: ?SYNTAX ERROR: * stands where the machine wants a value [syntax]\n"},
      {"SOUND's pairs one after another", "1", "10 SOUND 16,1;15,1 ; 13,1:SOUND11,4;18,4\n", ""},
      {"SOUND's ; at the end", "1", "10 SOUND 1,1;\n",
       "p.bas:1:13: error: ?MISSING OPERAND ERROR: the line ends where the machine wants a value [syntax]\n"},
      {"SOUND's pair cut short", "1", "10 SOUND 1,1;2\n",
       "p.bas:1:14: error: ?SYNTAX ERROR: the line ends where the machine wants ',' [syntax]\n"},
      {"SOUND's ; before a pair", "1", "10 SOUND 20;1\n",
       "p.bas:1:12: error: ?SYNTAX ERROR: ';' stands where the machine wants ',' [syntax]\n"},
      {"SOUND's string", "1", "10 SOUND 1,1;\"A\",2\n",
       "p.bas:1:14: error: ?TYPE MISMATCH ERROR: \"A\" is a string, where the machine wants a number [type]\n"},
      {"a point alone is 0", "1", "10 PRINT CHR$(8);\"X\".:A=.+1\n", ""},
      {"INPUT's prompt and a comma", "2", "10 INPUT \"A\",B\n",
       "p.bas:1:13: error: ?SN Error: ',' stands where the machine wants ';' after INPUT's prompt [syntax]\n"},
      {"INPUT's prompt and a name", "1", "10 INPUT \"YOUR NAME\" N$\n",
       "p.bas:1:22: error: ?SYNTAX ERROR: N$ stands where the machine wants ';' after INPUT's prompt [syntax]\n"},
      {"CLS takes nothing", "1", "10 CLS 0\n",
       "p.bas:1:8: error: ?SYNTAX ERROR: 0 stands where the machine wants ':' or the end of the line [syntax]\n"},
      {"SET takes a place, not a colour", "1", "10 SET(X,Y,4)\n",
       "p.bas:1:11: error: ?SYNTAX ERROR: ',' stands where the machine wants ')' [syntax]\n"},
      {"NEW takes nothing", "2", "10 NEW_FOREIGNERS=1\n",
       "p.bas:1:7: error: ?SN Error: '_' stands where the machine wants ':' or the end of the line [syntax]\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Checked found = Check(c.source, {"--as-typed", "-t", c.machine, "-W", "no-undefined-line"});
    EXPECT_EQ(FindingLines(found), c.findings);
  }
}

// In labels mode a reference becomes its line's number, of another length
// than its name: a stop after it is told where its text stands, in both
// modes.
TEST(Grammar, StopsWhereTheTextStandsAfterALabelReference) {
  const std::string source =
      "@verylonglabelname: PRINT 1\nON X GOSUB @verylonglabelname: PRINT 1 = = 1\n"
      "@b: GOSUB @verylonglabelname: IFA$=\"Y\"THENEND\n";
  const std::string stop = "p.bas:2:42: error: ?SN Error: = stands where the machine wants a value [syntax]\n";
  const struct {
    const char* name;
    bool as_typed;
    std::string findings;
  } kCases[] = {
      {"lintora's own mode", false,
       stop + "p.bas:3:39: error: ?SN Error: THENEND stands where the machine wants ':' or the end of the line "
              "[syntax]\n"},
      {"as typed, where IF and THEN are keywords", true, stop},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = {"-t", "2", "-l", "-W", "no-glued"};
    if (c.as_typed) options.push_back("--as-typed");
    EXPECT_EQ(FindingLines(Check(source, options)), c.findings);
  }
}

// Nesting deeper than the grammar reads tells nothing, rather than guess
// where the machine's own stack ends; a line can hold far more than that.
TEST(Grammar, ReadsNestingToItsBoundAndTellsNothingPastIt) {
  const auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  const auto ifs = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "IF A THEN ";
    return text;
  };
  const struct {
    std::string statement;
    bool told;  // the syntax error after it
  } kCases[] = {
      {"PRINT " + nested(29, "(", ")") + "+2**3", true},
      {"PRINT " + nested(30, "(", ")") + "+2**3", false},
      {"PRINT " + nested(300, "(", ")") + "+2**3", false},
      {"PRINT " + nested(25, "ABS(", ")") + "+2**3", true},
      {"PRINT " + nested(600, "-", "") + "+2**3", false},
      {"PRINT " + nested(300, "NOT ", "") + "+2**3", false},
      {ifs(90) + "PRINT 2**3", false},
      {ifs(20) + "PRINT 2**3", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.statement.substr(0, 40));
    const Checked found = Check("10 " + c.statement + "\n20 NEXT I\n", {"-t", "1", "-W", "no-undefined-line"});
    EXPECT_EQ(FindingsOn(found, 1, {"syntax"}).empty(), !c.told) << found.err;
  }
}

// A value written in the statement that the machine refuses there is a
// warning that says so; the same value in a variable is no finding.
TEST(Grammar, TellsOfAWrittenValueTheMachineRefuses) {
  const struct {
    const char* machine;
    const char* statement;
    const char* says;  // "" for no finding
  } kCases[] = {
      {"1", "COLOR 9", "COLOR 9 is out of the range 1 to 8: the machine stops with ?FUNCTION CODE ERROR"},
      {"1", "PRINT@512,\"X\"", "PRINT@ 512 is out of the range 0 to 511: the machine stops with ?FUNCTION CODE ERROR"},
      {"2", "PRINT TAB(256);\"X\"", "TAB( 256 is out of the range 0 to 255: the machine stops with ?FC Error"},
      {"1", "POKE 40000,1", "POKE to 40000 is out of the range -32768 to 32767: the machine stops with ?OVERFLOW ERROR"},
      {"2", "PRINT 1/0", "the division by 0: the machine stops with ?/0 Error"},
      {"1", "SOUND 20,10", "SOUND's length 10 is out of the range 1 to 9: the machine stops with ?FUNCTION CODE ERROR"},
      {"2", "SOUND 16,1", "SOUND's pitch 16 is out of the range 0 to 15: the machine stops with ?FC Error"},
      {"1", "C=9:COLOR C", ""},
      {"1", "PRINT@511,\"X\";", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.statement);
    const Checked found = Check(std::string("10 ") + c.statement + "\n", {"--as-typed", "-t", c.machine});
    EXPECT_EQ(FindingsOn(found, 1, {"value"}), c.says[0] == '\0' ? "" : std::string("value: ") + c.says + "\n");
    EXPECT_EQ(FindingsOn(found, 1, {"syntax", "type"}), "");
  }
}

// What the whole program decides: NEXT and its FOR, RETURN and GOSUB, READ
// and the DATA it reads, DEFSTR and the names it makes strings, the lines it
// goes to; nothing of what a part left unread may hold.
TEST(Grammar, TellsWhatTheProgramAsAWholeCannotRun) {
  const struct {
    const char* name;
    const char* machine;
    const char* source;
    const char* findings;  // kind: message, on any line
    bool as_typed = true;
  } kCases[] = {
      {"GOSUB with no line", "1", "10 GOSUB\n",
       "undefined-line: GOSUB with no line number goes to line 0, which no program has: the machine stops with "
       "?UNDEF'D STATEMENT ERROR\n"},
      {"GOTO with no line", "2", "10 PRINT:GOTO:PRINT\n",
       "undefined-line: GOTO with no line number goes to line 0, which no program has: the machine stops with ?UL "
       "Error\n"},
      {"IF's comma and a line the program lacks", "1", "10 IF A,99\n20 IF A,10\n",
       "undefined-line: line 10 names line 99: the program has no line 99; the machine stops with an undefined-line "
       "error\n"},
      {"IF's comma in lintora's file", "2", "10 IF A,99\n20 IF A,10\n",
       "undefined-line: IF 99: the program has no line 99; the machine stops with an undefined-line error\n", false},
      {"NEXT with no FOR of its name", "1", "10 FOR I=1 TO 3:NEXT J\n",
       "flow: NEXT J: the program has no FOR J; the machine stops with ?NEXT WITHOUT FOR ERROR\n"},
      {"NEXT of an outer loop, named on a line of its own", "1", "10 FOR J=1 TO 2\n20 FOR I=1 TO 3:NEXT J\n", ""},
      {"NEXT with no FOR at all", "2", "10 NEXT\n",
       "flow: NEXT: the program has no FOR; the machine stops with ?NF Error\n"},
      {"RETURN with no GOSUB", "1", "10 RETURN\n",
       "flow: RETURN: the program has no GOSUB; the machine stops with ?RET'N WITHOUT GOSUB ERROR\n"},
      {"RETURN after an ON ... GOSUB", "2", "10 ON 1 GOSUB 20:END\n20 RETURN\n", ""},
      {"the first DATA item is no number", "1", "10 READ A\n20 DATA HELLO,2\n",
       "syntax: ?SYNTAX ERROR: every READ of the program reads a number, and this DATA item is none; READ stops on it\n"},
      {"a later DATA item is no number", "1", "10 READ A,B\n20 DATA 1,\"2\"\n",
       "flow: every READ of the program reads a number, and this DATA item is none: READ stops on it with ?SYNTAX "
       "ERROR, if it reads this far\n"},
      {"a string READ takes a word", "1", "10 READ A$,B\n20 DATA HELLO,2\n", ""},
      {"more after a closing quote", "2", "10 READ A$\n20 DATA \"AB\"CD\n",
       "syntax: ?SN Error: this DATA item has more after its closing quote; READ stops on it\n"},
      {"READ's names and more, with DATA to read", "1", "10 READ A;B:DATA 1,2\n",
       "syntax: ?SYNTAX ERROR: ';' stands where the machine wants ',' or the end of the statement\n"},
      {"READ's names and more, with nothing to read: out of data first", "1", "10 READY=1\n", ""},
      {"a string for an unsuffixed name on the Colour Genie", "2", "10 A=\"X\"\n",
       "type: ?TM Error: \"X\" is a string, where the number A wants a number\n"},
      {"DEFSTR may make it a string", "2", "10 DEFSTR A:A=\"X\"\n", ""},
      {"RETURN in a THEN part runs only when the condition holds", "1", "10 IF A THEN RETURN\n20 IFS<H,RETURN\n", ""},
      {"NEXT in an ELSE part", "2", "10 IF A THEN 20 ELSE NEXT I\n20 END\n", ""},
      {"a FOR in a part left unread", "1", "10 X=FNA(1):FOR I=1 TO 3\n20 NEXT I\n", "", false},
      {"a part left unread without a FOR", "1", "10 X=FNA(1)\n20 NEXT I\n",
       "flow: NEXT I: the program has no FOR I; the machine stops with ?NEXT WITHOUT FOR ERROR\n", false},
      {"the Laser's ON ... GOSUB in lintora's file runs, and is read", "1", "10 ON X GOSUB 100\n100 RETURN\n", "",
       false},
      {"the Laser's RANDOM in lintora's file runs, and the line is read on", "1",
       "10 RANDOM : FOR I=1 TO 3\n20 NEXT J\n",
       "flow: NEXT J: the program has no FOR J; the machine stops with ?NEXT WITHOUT FOR ERROR\n", false},
      {"a READ left unread may read a string", "1", "10 X=FNA(1):READ A$\n20 READ B\n30 DATA HELLO,2\n", "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = {"-t", c.machine};
    if (c.as_typed) options.push_back("--as-typed");
    const Checked found = Check(c.source, options);
    std::string findings;
    for (const Finding& f : found.result.findings) {
      const std::string kind(KindName(f.kind));
      if (kind == "syntax" || kind == "type" || kind == "flow" || kind == "undefined-line") {
        findings += kind + ": " + f.message + "\n";
      }
    }
    EXPECT_EQ(findings, c.findings);
  }
}

// A command of the Laser's disk unit is a warning of its own, told the same
// wherever it stands and in both modes, never a syntax error; -W no-disk for
// a machine with the disk unit. A word the Laser's table leaves blank,
// typed in, is what the grammar makes of its letters.
TEST(Grammar, TellsTheDiskUnitsCommandsAndWhatTheLaserMakesOfItsBlankedWords) {
  const std::string disk =
      " is a command of the Laser's disk unit: without the disk unit the machine stops here with ?SYNTAX ERROR; "
      "with it, the unit's DOS runs it";
  const struct {
    const char* source;
    bool as_typed;
    const char* findings;  // kind: message, of the kinds disk, blanked, syntax, glued
  } kCases[] = {
      {"10 ERA\"X\"\n", true, "disk: ERA"},
      {"10 PRINT:ERA\"X\"\n", false, "disk: ERA"},
      {"10 PRINT:ERA\"X\"\n", true, "disk: ERA"},
      {"10 BRUN\"X\"\n", false, "disk: BRUN"},
      {"10 IN#\"HI\",H:PR#1\n", true, "disk: IN#\ndisk: PR#"},
      {"10 OPEN\"HI\",0:CLOSE\"HI\"\n", true, "disk: OPEN\ndisk: CLOSE"},
      {"10 DIR=5:ERA(1)=2:PRINT DIR:DIR1=3:DIR1$=\"A\"\n", true, ""},
      {"10 DRIVE 1:DIR\n", true, "disk: DRIVE\ndisk: DIR"},
      {"10 PRINT FIX(2.5)\n", true,
       "blanked: FIX is not in the Laser's keyword table: typed in, it stays letters: the machine reads them as an "
       "element of the array FI (0 until the program gives it a value), not as FIX"},
      {"10 PRINT TIME$\n", true,
       "blanked: TIME$ is not in the Laser's keyword table: typed in, it stays letters: the machine reads them as the "
       "variable TI$ (an empty string until the program gives it a value), not as TIME$"},
      {"10 DEF FNA(X)=X*2\n", true,
       "blanked: DEF is not in the Laser's keyword table: typed in, it stays letters: the machine reads them as an "
       "element of the array DE (0 until the program gives it a value), not as DEF"},
      {"10 ON A GOTO 10\n", true,
       "blanked: ON is not in the Laser's keyword table: typed in, it stays letters, and the statement stops: ?SYNTAX "
       "ERROR: GOTO stands where the machine wants '='\nsyntax: ?SYNTAX ERROR: GOTO stands where the machine wants '='"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.source);
    std::vector<std::string> options = {"-t", "1"};
    if (c.as_typed) options.push_back("--as-typed");
    std::string expected = c.findings;
    if (!expected.empty()) {
      // Each disk command's message.
      std::string full;
      std::stringstream lines(expected);
      for (std::string line; std::getline(lines, line);) full += line + (line.rfind("disk: ", 0) == 0 ? disk : "") + "\n";
      expected = full;
    }
    EXPECT_EQ(FindingsOn(Check(c.source, options), 1, {"disk", "blanked", "syntax", "glued"}), expected);
    options.insert(options.begin(), {"-W", "no-disk"});
    EXPECT_EQ(FindingsOn(Check(c.source, options), 1, {"disk", "syntax"}).find("disk"), std::string::npos);
  }
}

// A line number alone, typed in, deletes its line: stored, it is an empty
// line. --fix removes it, with its line end, where no statement names it.
TEST(Grammar, FixesALoneLineNumberByRemovingItWhereNoStatementNamesIt) {
  const struct {
    const char* source;
    const char* fixed;
    const char* left;  // the order findings left after the fix
  } kCases[] = {
      {"10 PRINT 1\n490\n500 END\n", "10 PRINT 1\n500 END\n", ""},
      {"10 PRINT 1\r\n  490  \r\n500 END\r\n", "10 PRINT 1\r\n500 END\r\n", ""},
      {"10 PRINT 1\n490\n", "10 PRINT 1\n", ""},
      {"10 GOTO 490\n490\n500 END\n", "10 GOTO 490\n490\n500 END\n",
       "order: line 490 holds only its number: typed in, it deletes line 490; lintora stores an empty line 490, so "
       "the program runs on through it; not fixed: a statement names line 490\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.source);
    const Checked fixed = Check(c.source, {"--fix"});
    EXPECT_EQ(fixed.out, c.fixed);
    std::string left;
    for (const Finding& f : fixed.result.findings) {
      if (f.kind == Kind::kOrder && !f.fixable) left += "order: " + f.message + "\n";
    }
    EXPECT_EQ(left, c.left);
  }
}

// Glued words in lintora's own mode are decided by reading the statement
// both ways: where typing's reading runs and is what the line means, --fix
// adds the blanks that make lintora store it; where only lintora's runs, the
// name stays; where both run and mean different things, nothing is fixed.
// As typed, a glued word whose reading runs is no finding.
TEST(Grammar, DecidesGluedWordsByReadingTheStatementBothWays) {
  const struct {
    const char* source;
    const char* fixed;     // what --fix writes
    const char* as_typed;  // the glued findings as typed
  } kCases[] = {
      {"10 FORI=RTOP:NEXT\n", "10 FOR I=R TO P:NEXT\n", ""},
      {"10 IFI$=\"\",30\n30 END\n", "10 IF I$=\"\",30\n30 END\n", ""},
      {"10 IF A THEN 20:ELSE IFA$=\",\",X=X+1\n20 END\n", "10 IF A THEN 20:ELSE IF A$=\",\",X=X+1\n20 END\n", ""},
      {"10 PRINT TAB(X);\"*\"\n", "10 PRINT TAB( X);\"*\"\n", ""},
      {"10 IFA$=\"Y\"THENEND\n", "10 IF A$=\"Y\"THEN END\n", ""},
      {"10 X=PEEK(30000)ANDI\n", "10 X=PEEK(30000)AND I\n", ""},
      {"10 IFN$=\"Q\"THENPRINT\"X\"\n", "10 IF N$=\"Q\"THEN PRINT\"X\"\n", ""},
      {"10 PRINT SCORE\n", "10 PRINT SC OR E\n", ""},
      {"10 X=(JANDG6):IF NOTN THEN 10\n", "10 X=(J AND G6):IF NOT N THEN 10\n", ""},
      {"10 SC=1:PRINT SCORE\n", "10 SC=1:PRINT SCORE\n", ""},
      {"10 SCORE=10\n", "10 SCORE=10\n",
       "typed in, the machine finds OR in SCORE, which it reads as SC OR E; a name that holds no keyword keeps it a "
       "name\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.source);
    const Checked fixed = Check(c.source, {"--fix"});
    EXPECT_EQ(fixed.out, c.fixed);
    EXPECT_EQ(FindingsOn(Check(fixed.out, {}), 1, {"syntax", "type"}), "") << "the fixed line runs";
    EXPECT_EQ(FindingsOn(Check(c.source, {"--as-typed"}), 1, {"glued"}),
              c.as_typed[0] == '\0' ? "" : std::string("glued: ") + c.as_typed);
  }
  // Both readings of PRINT SCORE are told where the program gives SC a
  // value, and none is chosen; where it never does, the machine's is.
  EXPECT_EQ(FindingsOn(Check("10 PRINT SCORE\n", {}), 1, {"glued"}),
            "glued: typed in, the machine reads SCORE as SC OR E; lintora's file reads SCORE as a name, which the "
            "program never gives a value: the machine's reading is what it means, and blanks make lintora store it\n");
  EXPECT_EQ(Check("10 PRINT SCORE:X=5/0\n", {"--fix", "-W", "no-glued"}).out, "10 PRINT SCORE:X=5/0\n")
      << "a kind not looked for is not fixed";
  EXPECT_EQ(FindingsOn(Check("10 PRINT SCORE\n20 SC=1\n", {}), 1, {"glued"}),
            "glued: typed in, the machine reads SCORE as SC OR E; lintora's file reads SCORE as a name; both run and "
            "mean different things, so it is not fixed: write the blanks, or rename the name\n");
}

}  // namespace
}  // namespace lintora
