// The machines' grammar, as lintora-check reports it: each statement run on
// the real ROMs gives the verdict the ROM gave (tests/fixtures/syntax/, see
// docs/machine-facts.md), and the findings stand where the machine's
// reading fails and say what stands there.
#include "grammar/grammar.h"

#include <gtest/gtest.h>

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

// The statement as the fixture ran it: on its own line, END after it, and the
// lines it may jump to.
std::string Program(const Row& row) {
  const int n = row.line;
  return std::to_string(n) + " " + row.statement + "\n" + std::to_string(n + 1) + " END\n" + std::to_string(n + 2) +
         " RETURN\n" + std::to_string(n + 3) + " PRINT \"L3\":END\n" + std::to_string(n + 4) + " PRINT \"L4\":END\n";
}

// Every statement the ROMs ran, stored as typing stores it (--as-typed):
// a ?SYNTAX ERROR or a missing operand is a syntax finding of that line, a
// type mismatch a type finding; where the machine ran it to the end (ok)
// nothing of the grammar is found; where it stopped for a value known only
// at run time, neither a syntax nor a type finding.
TEST(Grammar, AgreesWithEveryVerdictTheRomsGave) {
  const struct {
    const char* file;
    const char* machine;
    const char* syntax;  // the machine's own words for a syntax error
  } kMachines[] = {{"laser.tsv", "1", "?SYNTAX ERROR"}, {"genie.tsv", "2", "?SN Error"}};
  // ERROR n stops the machine with error n on purpose: error 23 is a disk
  // error, which the Colour Genie prints as ?SN Error; no syntax is wrong.
  const std::set<std::string> kOnPurpose = {"ERROR 23"};
  const std::set<std::string> kGrammar = {"syntax", "type", "value", "flow"};
  for (const auto& m : kMachines) {
    const std::vector<Row> rows = Rows(m.file);
    ASSERT_GT(rows.size(), 300u) << m.file;
    for (const Row& row : rows) {
      // Where typing stores other bytes than --as-typed, the verdict is not of what lintora stores.
      if (row.typed == "bytes differ" || kOnPurpose.count(row.statement) != 0) continue;
      SCOPED_TRACE(std::string(m.file) + " line " + std::to_string(row.line) + ": " + row.statement + " (" +
                   row.verdict + ")");
      const Checked c = Check(Program(row), {"--as-typed", "-t", m.machine});
      const std::string syntax = FindingsOn(c, 1, {"syntax"});
      const std::string type = FindingsOn(c, 1, {"type"});
      if (row.verdict == "SN") {
        EXPECT_NE(syntax.find(m.syntax), std::string::npos) << c.err;
      } else if (row.verdict == "MO") {
        EXPECT_NE(syntax.find(m.machine[0] == '1' ? "?MISSING OPERAND ERROR" : "?MO Error"), std::string::npos) << c.err;
      } else if (row.verdict == "TM") {
        EXPECT_NE(type, "") << c.err;
      } else if (row.verdict == "ok") {
        EXPECT_EQ(FindingsOn(c, 1, kGrammar), "") << c.err;
      } else {
        EXPECT_EQ(syntax + type, "") << c.err;
      }
    }
  }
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
// and the DATA it reads, DEFSTR and the names it makes strings.
TEST(Grammar, TellsWhatTheProgramAsAWholeCannotRun) {
  const struct {
    const char* name;
    const char* machine;
    const char* source;
    const char* findings;  // kind: message, on any line
  } kCases[] = {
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
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Checked found = Check(c.source, {"--as-typed", "-t", c.machine});
    std::string findings;
    for (const Finding& f : found.result.findings) {
      const std::string kind(KindName(f.kind));
      if (kind == "syntax" || kind == "type" || kind == "flow") findings += kind + ": " + f.message + "\n";
    }
    EXPECT_EQ(findings, c.findings);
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
      {"10 PRINT SCORE\n", "10 PRINT SCORE\n", ""},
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
  // Both readings of PRINT SCORE are told, and none is chosen.
  EXPECT_EQ(FindingsOn(Check("10 PRINT SCORE\n", {}), 1, {"glued"}),
            "glued: typed in, the machine reads SCORE as SC OR E; lintora's file reads SCORE as a name; both run and "
            "mean different things, so it is not fixed: write the blanks, or rename the name\n");
}

}  // namespace
}  // namespace lintora
