// lintora-check in-process: each kind of finding on both machines, with the
// exact finding and the exact --fix text. The machines' behaviour is the one
// measured on their ROMs (docs/machine-facts.md).
#include "check/check_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal.h"
#include "check/kinds.h"
#include "files/file_store.h"
#include "support/support.h"

namespace lintora {
namespace {

using testing::Drain;
using testing::Tail;
using testing::TempDir;
using testing::WriteFile;

struct Checked {
  int status = -1;
  std::string out;  // the fixed source, with --fix
  std::string err;  // findings and summary
};

Checked Check(const std::string& source, std::vector<std::string> options) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), source);
  std::vector<std::string> words = {"lintora-check"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back(dir.File("p.bas"));
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  Checked c;
  std::FILE* out = testing::TempStream();
  std::FILE* err = testing::TempStream();
  try {
    c.status = RunLintoraCheck(static_cast<int>(words.size()), argv.data(), out, err);
  } catch (const FatalError& error) {
    c.status = error.status();
    std::fputs(error.what(), err);
  }
  c.out = Drain(out);
  c.err = Drain(err);
  // Findings name the file by its path; the table gives them as p.bas.
  for (std::size_t at; (at = c.err.find(dir.File("p.bas"))) != std::string::npos;) {
    c.err.replace(at, dir.File("p.bas").size(), "p.bas");
  }
  return c;
}

// The findings alone, without the summary line.
std::string FindingsOf(const std::string& err) {
  std::string findings;
  std::size_t start = 0;
  for (std::size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = err.substr(start, end - start + 1);
    if (line.find(": warning: ") != std::string::npos || line.find(": error: ") != std::string::npos) findings += line;
  }
  return findings;
}

const struct KindCase {
  const char* name;
  const char* machine;  // -t
  const char* source;
  const char* finding;  // after "p.bas:"
  const char* fixed;    // the --fix text; nullptr when the kind cannot be fixed
} kKindCases[] = {
    {"else, Laser", "1", "10 IF A THEN PRINT \"Y\" ELSE PRINT \"N\"\n",
     "1:24: warning: ELSE is stored without its ':'; the machine runs the THEN part and then stops with ?SYNTAX ERROR "
     "[else]\n",
     "10 IF A THEN PRINT \"Y\" :ELSE PRINT \"N\"\n"},
    {"else, Colour Genie", "2", "10 IF A THEN 20 ELSE 10\n20 END\n",
     "1:17: warning: ELSE is stored without its ':'; the machine runs the THEN part and then stops with ?SN Error "
     "[else]\n",
     "10 IF A THEN 20 :ELSE 10\n20 END\n"},
    {"else after an escape is only reported: the fix would make a bad escape", "1",
     "10 IF A THEN PRINT \"Y\"\\ELSE 10\n",
     "1:24: warning: ELSE is stored without its ':'; the machine runs the THEN part and then stops with ?SYNTAX ERROR; "
     "not fixed: lintora would refuse the fixed line (line 1: invalid block graphics escape) [else]\n",
     nullptr},
    {"apostrophe after a statement", "1", "10 PRINT \"A\" ' NOTE\n",
     "1:14: warning: ' is stored as a bare code, not as :REM' as typing stores it; the machine stops with ?SYNTAX "
     "ERROR here [apostrophe]\n",
     "10 PRINT \"A\" :REM NOTE\n"},
    {"apostrophe after a colon, glued: lintora keeps it as the character", "2", "10 CLS:'NOTE\n",
     "1:8: warning: ' is stored as the character ', not as :REM' as typing stores it; the machine stops with "
     "?SN Error here [apostrophe]\n",
     "10 CLS:REM NOTE\n"},
    {"apostrophes marked inside a block escape: \\' stores the bare code, where the machine stops", "1",
     "10 PRINT \"A\"\\''\\::\n", "1:13: error: ?SYNTAX ERROR: ' stands where the machine wants a value [syntax]\n",
     nullptr},
    {"question", "1", "10 ?A\n",
     "1:4: warning: ? is stored as a character, not as PRINT as typing stores it; the machine stops with ?SYNTAX "
     "ERROR here [question]\n",
     "10 PRINT A\n"},
    {"question, Colour Genie", "2", "10 ? \"HI\"\n",
     "1:4: warning: ? is stored as a character, not as PRINT as typing stores it; the machine stops with ?SN "
     "Error here [question]\n",
     "10 PRINT \"HI\"\n"},
    {"data with blanks", "1", "10 DATA HELLO WORLD, 3\n",
     "1:9: warning: DATA item HELLO WORLD loses its blanks: READ gets it without them [data]\n",
     "10 DATA \"HELLO WORLD\", 3\n"},
    {"data with a keyword", "2", "10 DATA X,ON TOP\n",
     "1:11: warning: DATA item ON TOP holds ON, stored as a code: READ gets a character for it [data]\n",
     "10 DATA X,\"ON TOP\"\n"},
    {"data with lower case stays", "1", "10 DATA go on\n",
     "1:9: warning: DATA item go on loses its blanks: READ gets it without them [data]\n", nullptr},
    {"data with a sign", "1", "10 DATA 0,-24\n",
     "1:11: warning: DATA item -24: its sign is stored as a code, and READ stops with ?SYNTAX ERROR, quoted or not; "
     "read a string and take VAL of it (READ A$:A=VAL(A$)) [data-sign]\n",
     nullptr},
    {"data with a sign, Colour Genie", "2", "10 DATA 1E-5\n",
     "1:9: warning: DATA item 1E-5: its sign is stored as a code, and READ stops with ?SN Error, quoted or not; "
     "read a string and take VAL of it (READ A$:A=VAL(A$)) [data-sign]\n",
     nullptr},
    {"exponent, Laser", "1", "10 PRINT B^2\n",
     "1:11: warning: ^ next to a letter stays a character, not the exponent; the machine stops with ?SYNTAX ERROR "
     "here [exponent]\n",
     "10 PRINT B ^2\n"},
    {"exponent, Colour Genie", "2", "10 PRINT B[C\n",
     "1:11: warning: [ next to a letter stays a character, not the exponent; the machine stops with ?SN Error "
     "here [exponent]\n",
     "10 PRINT B [ C\n"},
    {"percent in a name", "1", "10 A%=2\n",
     "1:5: warning: %= is one escape in lintora's text, stored as the one byte 0xD5; typed in, % is a character of "
     "its own; \\% stores it so (lintora warns about that escape), and in --as-typed % is a plain character "
     "[percent]\n",
     "10 A\\%=2\n"},
    {"percent closing a string", "2", "10 PRINT \"50%\"\n",
     "1:13: warning: %\" is one escape in lintora's text, stored as the one byte 0xE2; typed in, % is a character of "
     "its own; \\% stores it so (lintora warns about that escape), and in --as-typed % is a plain character "
     "[percent]\n",
     "10 PRINT \"50\\%\"\n"},
    // \\ is an escape of its own: the % after it begins the next one.
    {"percent after an escaped backslash", "1", "10 PRINT \"\\\\%A\"\n",
     "1:13: warning: %A is one escape in lintora's text, stored as the one byte 0xC1; typed in, % is a character of "
     "its own; \\% stores it so (lintora warns about that escape), and in --as-typed % is a plain character "
     "[percent]\n",
     "10 PRINT \"\\\\\\%A\"\n"},
    {"backslash in a string", "1", "10 PRINT \"A\\B\"\n",
     "1:12: warning: \\B in a string is an escape in lintora's text, stored as B alone; typed in, the backslash is a "
     "character of its own; \\\\ stores it so (lintora warns about that escape) [backslash]\n",
     "10 PRINT \"A\\\\B\"\n"},
    {"a line number alone", "1", "10 END\n20\n",
     "2:3: warning: line 20 holds only its number: typed in, it deletes line 20; lintora stores an empty line 20, "
     "so the program runs on through it [order]\n",
     "10 END\n"},
    {"exponent written ^ on the Colour Genie", "2", "10 PRINT B^2\n",
     "1:11: warning: ^ next to a letter stays a character, not the exponent; the machine stops with ?SN Error "
     "here [exponent]\n",
     "10 PRINT B ^2\n"},
    {"glued keywords", "1", "10 FORI=1TO3:PRINTI:NEXTI\n",
     "1:4: warning: typed in, the machine finds FOR in FORI; lintora keeps the letters, which the machine reads as a "
     "name [glued]\n"
     "p.bas:1:10: error: ?SYNTAX ERROR: TO stands where the machine wants ':' or the end of the line [syntax]\n"
     "p.bas:1:14: warning: typed in, the machine finds PRINT in PRINTI; lintora keeps the letters, which the machine "
     "reads as a name [glued]\n"
     "p.bas:1:21: warning: typed in, the machine finds NEXT in NEXTI; lintora keeps the letters, which the machine "
     "reads as a name [glued]\n",
     "10 FOR I=1TO3:PRINT I:NEXT I\n"},
    {"glued keywords and ELSE's colon, in one pass", "1", "10 IFA=1THENB=1ELSEB=2\n",
     "1:4: warning: typed in, the machine finds IF in IFA; lintora keeps the letters, which the machine reads as a "
     "name [glued]\n"
     "p.bas:1:9: warning: typed in, the machine finds THEN in 1THENB; lintora keeps the letters, which the machine "
     "reads as a name [glued]\n"
     "p.bas:1:9: error: ?SYNTAX ERROR: THENB stands where the machine wants ':' or the end of the line [syntax]\n"
     "p.bas:1:16: warning: typed in, the machine finds ELSE in 1ELSEB; lintora keeps the letters, which the machine "
     "reads as a name [glued]\n",
     "10 IF A=1THEN B=1:ELSE B=2\n"},
    {"glued names, one variable only as written", "1", "10 PRINTA:PRINTTAB(5)\n",
     "1:4: warning: typed in, the machine finds PRINT in PRINTA; lintora keeps the letters, which the machine reads "
     "as a name [glued]\n"
     "p.bas:1:10: error: ?SYNTAX ERROR: ':' stands where the machine wants '=' [syntax]\n"
     "p.bas:1:11: warning: typed in, the machine finds PRINT in PRINTTAB; lintora keeps the letters, which the "
     "machine reads as a name [glued]\n"
     "p.bas:1:11: warning: PRINTTAB is the same variable as PRINTA (in line 10, input line 1) to the machine: only "
     "the first two characters of a name count [variables]\n"
     "p.bas:1:16: warning: typed in, the machine finds TAB( in PRINTTAB(5; lintora keeps the letters, which the "
     "machine reads as a name [glued]\n",
     "10 PRINT A:PRINT TAB(5)\n"},
    {"the up-arrow key in a Colour Genie string", "2", "10 PRINT \"2^3\"\n",
     "1:12: warning: ^ in a string is stored as 0x5E; the Colour Genie's up-arrow key, which ^ stands for, types "
     "0x5B, which [ stores [exponent]\n",
     "10 PRINT \"2[3\"\n"},
    {"an escaped quote", "1", "10 PRINT \"\\\"\":PRINT \"GOTO\"\n",
     "1:11: warning: \\\" is one escape in lintora's text, stored as the one byte 0xC0, but its quote ends a string "
     "for lintora's keyword marking: what follows is stored as neither reading gives it, keywords as letters and "
     "text as codes; typed in, the backslash is a character and the quote ends the string (CHR$(34) gives a quote "
     "in a string) [backslash]\n"
     "p.bas:1:21: error: ?SYNTAX ERROR: \"?\" stands where the machine wants '=' [syntax]\n",
     nullptr},
    {"an escaped quote before ELSE", "2", "10 IF A THEN PRINT \"A\\\"B\" ELSE 20\n20 END\n",
     "1:22: warning: \\\" is one escape in lintora's text, stored as the one byte 0xC0, but its quote ends a string "
     "for lintora's keyword marking: what follows is stored as neither reading gives it, keywords as letters and "
     "text as codes; typed in, the backslash is a character and the quote ends the string (CHR$(34) gives a quote "
     "in a string) [backslash]\n",
     nullptr},
    {"a name that holds a keyword", "2", "10 IF A THENPRINT 1\n",
     "1:9: warning: typed in, the machine finds THEN in THENPRINT; lintora keeps the letters, which the machine reads "
     "as a name [glued]\n"
     "p.bas:1:13: warning: typed in, the machine finds PRINT in THENPRINT; lintora keeps the letters, which the "
     "machine reads as a name [glued]\n",
     "10 IF A THEN PRINT 1\n"},
    {"go to", "1", "10 GO TO 10\n",
     "1:4: warning: GO TO is GOTO when typed in; lintora stores GO and TO apart, and the machine stops with ?SYNTAX "
     "ERROR [glued]\n",
     "10 GOTO 10\n"},
    {"lower case in a string", "2", "10 PRINT \"Hi\"\n",
     "1:12: warning: lower-case letters in a string become the Colour Genie's graphics characters (C1 to DA), not "
     "lower case [lowercase]\n",
     nullptr},
    {"a Colour Genie word on the Laser", "1", "10 TRON\n",
     "1:4: warning: TRON is a Colour Genie word: the Laser runs its code as COPY [genie-word]\n", nullptr},
    {"a Colour Genie keyword on the Laser", "1", "10 COLOUR 3\n",
     "1:4: warning: COLOUR is a Colour Genie keyword: on the Laser it stays letters, read as a name [genie-word]\n"
     "p.bas:1:11: error: ?SYNTAX ERROR: the line ends where the machine wants '=' [syntax]\n",
     nullptr},
    {"a Laser word on the Colour Genie", "2", "10 COLOR 2\n",
     "1:4: warning: COLOR is a Laser word: the Colour Genie runs its code as TROFF [laser-word]\n"
     "p.bas:1:10: error: ?SN Error: 2 stands where the machine wants ':' or the end of the line [syntax]\n",
     nullptr},
    {"blanked, runs", "1", "10 ON A GOTO 10\n",
     "1:4: warning: ON is a code the Laser's own keyword table leaves blank: in lintora's file it runs, but the "
     "Laser's LIST cuts the line here; typed in, ON stays letters, which the machine reads as a "
     "name [blanked]\n",
     nullptr},
    {"blanked, disk", "1", "10 CLOSE\n",
     "1:4: warning: CLOSE is a code the Laser's own keyword table leaves blank: in lintora's file the Laser stops "
     "with ?DISK COMMAND (then ?SYNTAX ERROR), and its LIST cuts the line here; typed in, CLOSE stays letters, "
     "which the machine reads as a name [blanked]\n",
     nullptr},
    {"undefined line", "1", "10 GOSUB 100:ON A GOTO 10,30\n",
     "1:4: warning: GOSUB 100: the program has no line 100; the machine stops with an undefined-line error "
     "[undefined-line]\n"
     "p.bas:1:14: warning: ON is a code the Laser's own keyword table leaves blank: in lintora's file it runs, but the "
     "Laser's LIST cuts the line here; typed in, ON stays letters, which the machine reads as a "
     "name [blanked]\n"
     "p.bas:1:19: warning: GOTO 30: the program has no line 30; the machine stops with an undefined-line error "
     "[undefined-line]\n",
     nullptr},
    {"undefined line, Colour Genie", "2", "10 RESTORE 5:LIST 10-30\n",
     "1:12: error: ?SN Error: 5 stands where the machine wants ':' or the end of the line [syntax]\n"
     "p.bas:1:14: warning: LIST 30: the program has no line 30; the machine stops with an undefined-line error "
     "[undefined-line]\n",
     nullptr},
    {"one variable, Laser, the string apart", "1", "10 SPEED=1:SPOT$=\"A\":SPOT=2\n",
     "1:22: warning: SPOT is the same variable as SPEED (in line 10, input line 1) to the machine: only the first "
     "two characters of a name count [variables]\n",
     nullptr},
    // The stored line holds SCALE, the blank dropped: the machine reads no ALE.
    {"one variable, a blank inside a name", "1", "10 ALPHA=1\n20 SC ALE=2\n30 SCENE=3\n",
     "3:4: warning: SCENE is the same variable as SCALE (in line 20, input line 2) to the machine: only the first "
     "two characters of a name count [variables]\n",
     nullptr},
    {"one variable", "2", "10 SPEED=1\n20 SPOT=2:SP=3\n",
     "2:4: warning: SPOT is the same variable as SPEED (in line 10, input line 1) to the machine: only the first two "
     "characters of a name count [variables]\n"
     "p.bas:2:11: warning: SP is the same variable as SPEED (in line 10, input line 1) to the machine: only the first "
     "two characters of a name count [variables]\n",
     nullptr},
};

TEST(LintoraCheck, FindsEachKindOnBothMachinesAndFixesWhatItCan) {
  for (const KindCase& c : kKindCases) {
    SCOPED_TRACE(c.name);
    const Checked found = Check(c.source, {"-t", c.machine});
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(FindingsOf(found.err), std::string("p.bas:") + c.finding);
    EXPECT_EQ(found.out, "");
    const Checked fixed = Check(c.source, {"-t", c.machine, "--fix"});
    EXPECT_EQ(fixed.out, c.fixed != nullptr ? c.fixed : c.source);
    if (c.fixed == nullptr) continue;
    const Checked again = Check(fixed.out, {"-t", c.machine, "--fix"});
    EXPECT_EQ(again.out, fixed.out) << "a second --fix changes nothing";
    EXPECT_EQ(FindingsOf(Check(fixed.out, {"-t", c.machine}).err), "") << "and the fixed text has no finding";
  }
}

// What each byte of the text is (string, DATA text, comment, code) is read
// from the line as lintora stores it: a quote that an escape makes neither
// begins nor ends a string, though keyword marking takes it for one.
TEST(LintoraCheck, ReadsEachByteOfTheTextAsTheStoredLineHoldsIt) {
  const struct {
    const char* name;
    const char* machine;
    const char* source;
    const char* findings;  // each after "p.bas:"
  } kCases[] = {
      {"the string after an escaped quote holds lower case", "2", "10 A$=\"X\\\"Y\":PRINT \"ok\"\n",
       "1:9: warning: \\\" is one escape in lintora's text, stored as the one byte 0xC0, but its quote ends a string "
       "for lintora's keyword marking: what follows is stored as neither reading gives it, keywords as letters and "
       "text as codes; typed in, the backslash is a character and the quote ends the string (CHR$(34) gives a quote "
       "in a string) [backslash]\n"
       "1:20: error: ?SN Error: \"??\" stands where the machine wants '=' [syntax]\n"
       "1:21: warning: lower-case letters in a string become the Colour Genie's graphics characters (C1 to DA), not "
       "lower case [lowercase]\n"},
      {"an apostrophe after %\" is code, kept as a character", "1", "10 PRINT %\"A ' B\n",
       "1:10: error: ?SYNTAX ERROR: '%' stands where the machine wants a value [syntax]\n"
       "1:10: warning: %\" is one escape in lintora's text, stored as the one byte 0xE2; typed in, % is a character "
       "of its own; \\% stores it so (lintora warns about that escape), and in --as-typed % is a plain character "
       "[percent]\n"
       "1:12: error: ?SYNTAX ERROR: A stands where the machine wants '(' [syntax]\n"
       "1:14: warning: ' is stored as the character ', not as :REM' as typing stores it; the machine stops with "
       "?SYNTAX ERROR here [apostrophe]\n"},
      {"a block graphic in DATA text is no colon", "1", "10 DATA 1\\::2,3 4\n",
       "1:15: warning: DATA item 3 4 loses its blanks: READ gets it without them [data]\n"},
      {"an escaped quote in DATA text keeps no comma in quotes", "1", "10 DATA A\\\"B,-1\n",
       "1:10: warning: \\\" is one escape in lintora's text, stored as the one byte 0xC0, but its quote ends a string "
       "for lintora's keyword marking: what follows is stored as neither reading gives it, keywords as letters and "
       "text as codes; typed in, the backslash is a character and the quote ends the string (CHR$(34) gives a quote "
       "in a string) [backslash]\n"
       "1:14: warning: DATA item -1: its sign is stored as a code, and READ stops with ?SYNTAX ERROR, quoted or "
       "not; read a string and take VAL of it (READ A$:A=VAL(A$)) [data-sign]\n"},
      {"a quote after an escaped backslash in DATA text closes its item", "2", "10 DATA \"X\\\\\",\"a\"\n",
       "1:16: warning: lower-case letters in a string become the Colour Genie's graphics characters (C1 to DA), not "
       "lower case [lowercase]\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string findings;
    std::string expected = c.findings;
    for (std::size_t at = 0; at < expected.size();) {
      const std::size_t end = expected.find('\n', at);
      findings += "p.bas:" + expected.substr(at, end + 1 - at);
      at = end + 1;
    }
    EXPECT_EQ(FindingsOf(Check(c.source, {"-t", c.machine}).err), findings);
  }
}

// The machine splits these names at a keyword when they are typed in; in
// lintora's file they are names, and the lines run. Where the machine's
// reading of the letters fails, a fix would stop the line; where it runs too
// and means something else, only the writer knows which is meant.
TEST(LintoraCheck, LeavesANameThatTypingWouldSplitAtAKeywordAndSaysSo) {
  const std::string cannot = ", so the line cannot be typed in as it stands; lintora's file reads ";
  const std::string both = "; both run and mean different things, so it is not fixed";
  const struct {
    const char* source;
    const char* fixed;  // what --fix writes: the name left as it stands
    std::string says;   // what the finding says of the word
    const char* advice;
  } kNames[] = {
      {"10 TOP=1\n", "10 TOP=1\n", "finds TO in TOP" + cannot, "(its first two characters, TO, are a keyword themselves"},
      {"10 SCORE=1\n", "10 SCORE=1\n", "finds OR in SCORE" + cannot, "rename it SC, the same variable"},
      {"10 LENGTH=5:ENDX=3\n", "10 LENGTH=5:ENDX=3\n", "finds LEN in LENGTH" + cannot, "rename it LE,"},
      // Typed, the line stops at NOT E=1: ORANGE$ is never reached, and so never known to run.
      {"10 NOTE=1:ORANGE$=\"A\"\n", "10 NOTE=1:ORANGE$=\"A\"\n", "finds OR in ORANGE$" + cannot,
       "(its first two characters, OR,"},
      // Both readings run: a name the program gives a value stays a name.
      {"10 SC=1:PRINT SCORE\n", "10 SC=1:PRINT SCORE\n",
       "reads SCORE as SC OR E; lintora's file reads SCORE as a name" + both, "write the blanks, or rename the name"},
      {"10 INPUT SC:IF SCORE>1 THEN 10\n", "10 INPUT SC:IF SCORE>1 THEN 10\n",
       "reads SCORE as SC OR E" + std::string("; lintora's file"), both.c_str()},
      {"10 PRINTSCORE\n20 READ SCORE$,SC\n", "10 PRINT SCORE\n20 READ SCORE$,SC\n", "reads SCORE as SC OR E", both.c_str()},
      {"10 A=1:SCORE=A*2:PRINTSCORE\n", "10 A=1:SCORE=A*2:PRINT SCORE\n", "finds OR in SCORE" + cannot, "rename it SC,"},
  };
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.source);
    const Checked found = Check(c.source, {});
    EXPECT_EQ(found.status, 1);
    EXPECT_NE(found.err.find("typed in, the machine " + c.says), std::string::npos) << found.err;
    EXPECT_NE(found.err.find(c.advice), std::string::npos) << found.err;
    const Checked fixed = Check(c.source, {"--fix"});
    EXPECT_EQ(fixed.out, c.fixed);
    EXPECT_EQ(fixed.status, 1) << "the name is left, and so is its finding";
    EXPECT_EQ(Check(fixed.out, {"--fix"}).out, fixed.out) << "a second --fix changes nothing";
  }
  // Where the line does not run as lintora stores it either, the glued keywords
  // are fixed; and where both run and the program never gives the name a value.
  for (const char* source : {"10 FORM=1TO5\n", "10 IFA=1THEN20\n20 END\n", "10 FORI=1 TO 10\n", "10 A=1:PRINT SCORE\n",
                             "10 IF SCORE>1 THEN 10\n", "10 X=(JANDG6)\n"}) {
    SCOPED_TRACE(source);
    const Checked fixed = Check(source, {"--fix"});
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_EQ(FindingsOf(Check(fixed.out, {}).err), "");
  }
}

// One --fix makes every fix there is to make: a second finds none. Each case
// is one a fix once left half made.
TEST(LintoraCheck, MakesEveryFixInOneRun) {
  const struct {
    const char* name;
    const char* source;
    const char* fixed;
  } kCases[] = {
      // Each ? becomes PRINT: side by side they need a blank, or PRINTPRINT is a name.
      {"two ? side by side", "10 ??\n", "10 PRINT PRINT\n"},
      {"? after a name", "10 ?A?B\n", "10 PRINT A PRINT B\n"},
      // A word of two keywords that both readings run: its fix would wait for
      // the whole program and leave the second keyword glued, so neither is made.
      {"two keywords in one name", "10 GOSUBororm\n", "10 GOSUB ororm\n"},
      {"two keywords in one name, labels mode", "RUNIfxINP\n", "RUN IfxINP\n"},
      // The line number alone goes with the backslash the input ends after.
      {"a line number alone before the end of the input", "10 END\n20\\", "10 END"},
      {"the same with its line end", "10 END\n20\\\n", "10 END\n"},
      {"two line numbers alone at the end", "10 END\n20\n30", "10 END\n"},
      // Made, a waiting fix is not read again with its line: it waits only where
      // the line with it leaves nothing more to fix (byte 0xB0 is DEF's code).
      {"a waiting fix that would make another, labels mode", "\xB0" "e ddata-", "\xB0" "e ddata-"},
      {"two waiting fixes in one statement, labels mode", "\xB0s tou STO", "\xB0s tou STO"},
      // E REM would make the rest a comment, where UE is given a value (0xBA is CSAVE's code).
      {"a waiting fix that changes which names its line sets, labels mode", "\xBA" "erem%ue\nIF\"\"6(uesin",
       "\xBA" "erem\\%ue\nIF\"\"6(uesin"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> options =
        std::string_view(c.name).find("labels mode") != std::string_view::npos ? std::vector<std::string>{"--fix", "-l"}
                                                                               : std::vector<std::string>{"--fix"};
    const Checked fixed = Check(c.source, options);
    EXPECT_EQ(fixed.out, c.fixed);
    const Checked again = Check(fixed.out, options);
    EXPECT_EQ(again.out, fixed.out);
    EXPECT_NE(again.err.find(": 0 fixed; "), std::string::npos) << again.err;
  }
}

// The program asks the files it is given what a name is: among held files a
// name that only begins other names is a folder, and standard input is "".
TEST(LintoraCheck, AsksTheFilesItIsGivenWhatANameIs) {
  HeldFiles files;
  files.files["games/a.bas"] = "10 END\n";
  files.files[""] = "10 ?1\n";
  const auto run = [&](std::vector<const char*> argv, std::string& err) {
    argv.insert(argv.begin(), "lintora-check");
    argv.push_back(nullptr);
    std::FILE* out = testing::TempStream();
    std::FILE* err_stream = testing::TempStream();
    int status;
    try {
      status = RunLintoraCheck(static_cast<int>(argv.size() - 1), argv.data(), out, err_stream, files);
    } catch (const FatalError& error) {
      status = error.status();
      std::fputs(error.what(), err_stream);
    }
    Drain(out);
    err = Drain(err_stream);
    return status;
  };
  std::string err;
  EXPECT_EQ(run({"games"}, err), 2);
  EXPECT_EQ(err, "lintora-check: games: Is a directory\n");
  EXPECT_EQ(run({"games/a.bas"}, err), 0) << err;
  EXPECT_EQ(run({"-"}, err), 1);
  EXPECT_EQ(err, "standard input:1:4: warning: ? is stored as a character, not as PRINT as typing stores it; the "
                 "machine stops with ?SYNTAX ERROR here [question]\nstandard input: 1 warning (question 1)\n");
}

// The check as data, for the front ends that are no command line: each
// finding's word placed in the text, and lintora's refusal with its line.
TEST(CheckProgram, PlacesEachFindingsWordAndGivesTheRefusalAsData) {
  const struct {
    const char* name;
    const char* text;
    bool labels;
    std::string word;  // the first finding's word in the text ("" for none)
    std::string refusal;
    long long refused_line, refused_column;
  } kCases[] = {
      {"a word", "10 A=1:?A\n", false, "?", "", 0, 0},
      {"after a byte order mark", "\xEF\xBB\xBF" "10 ?A\n", false, "?", "", 0, 0},
      {"an undefined line: its number", "10 PRINT\n20 GOTO  99\n", false, "99", "", 0, 0},
      {"a refusal at its line, no column told", "10 ?A\n5 END\n", false, "?", "line no. not greater than previous one", 2,
       0},
      {"an undefined label at its @", "@a: PRINT\nGOTO @b\n", true, "", "undefined label @b: no line starts with @b:", 2,
       6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CheckSettings settings;
    settings.rules.labels = c.labels;
    const std::string text = c.text;
    const CheckResult result = CheckProgram(text, settings);
    if (c.word.empty()) {
      EXPECT_TRUE(result.findings.empty());
    } else {
      ASSERT_FALSE(result.findings.empty());
      const Finding& f = result.findings.front();
      EXPECT_EQ(text.substr(static_cast<std::size_t>(f.offset), f.length), c.word);
    }
    EXPECT_EQ(result.refused, !c.refusal.empty());
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_EQ(result.refusal_problem.line, c.refused_line);
    EXPECT_EQ(result.refusal_problem.column, c.refused_column);
  }
}

// A NUL, a CR of its own and bytes above 0x7F are in no text typed in.
TEST(LintoraCheck, FindsTheBytesThatNoTypingGives) {
  const struct {
    const char* name;
    const char* machine;
    std::string source;
    const char* finding;
  } kBytes[] = {
      {"NUL", "1", std::string("10 PRINT \"A\0B\":END\n20 END\n", 26),
       "p.bas:1:12: warning: a NUL byte ends the line's text here: lintora drops the rest of the physical line "
       "[bytes]\n"},
      {"a CR of its own in a line", "1", "10 PRINT 1\r20 PRINT 2\n",
       "p.bas:1:11: warning: a CR that is not part of a CR LF line end: lintora keeps it in this line as the byte "
       "0x0D, and what follows it with it; typed in, it is RETURN and ends the line (save the file with LF or CR LF "
       "line ends) [bytes]\n"
       "p.bas:1:11: error: ?SYNTAX ERROR: '\\x0D' stands where the machine wants a value [syntax]\n"},
      {"UTF-8 in a Laser string", "1", "10 PRINT \"\xC3\xA9\"\n",
       "p.bas:1:11: warning: byte 0xC3 in a string is stored as it stands: the Laser shows it as an inverse "
       "character, not as the character a UTF-8 editor shows [bytes]\n"},
      {"a block cell in a Laser string", "1", "10 PRINT \"\x8F\"\n",
       "p.bas:1:11: warning: byte 0x8F in a string is stored as it stands: the Laser shows it as a block graphics "
       "cell, not as the character a UTF-8 editor shows [bytes]\n"},
      {"UTF-8 in a Colour Genie string", "2", "10 PRINT \"\xC3\xA9\"\n",
       "p.bas:1:11: warning: byte 0xC3 in a string is stored as it stands: the Colour Genie shows it as a graphics "
       "or user-defined character, not as the character a UTF-8 editor shows [bytes]\n"},
      {"UTF-8 outside a string", "1", "10 A=1\xC3\xA9\n",
       "p.bas:1:7: warning: byte 0xC3 is stored as it stands, and the machine reads it as the keyword code of ERR "
       "[bytes]\n"
       "p.bas:1:7: error: ?SYNTAX ERROR: ERR stands where the machine wants ':' or the end of the line [syntax]\n"},
  };
  for (const auto& c : kBytes) {
    SCOPED_TRACE(c.name);
    const Checked found = Check(c.source, {"-t", c.machine});
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(FindingsOf(found.err), c.finding);
    EXPECT_EQ(Check(c.source, {"-t", c.machine, "--fix"}).out, c.source) << "nothing to fix";
  }
}

TEST(LintoraCheck, TellsOfALabelDefinedAfterTheLastLine) {
  const Checked found = Check("@top:\nPRINT 1\nGOTO @fin\n@fin:\n", {"-l"});
  EXPECT_EQ(found.status, 1);
  EXPECT_EQ(FindingsOf(found.err),
            "p.bas:3:6: warning: @fin is defined after the last line: lintora gives it line 14, which the program does "
            "not have, and the machine stops with an undefined-line error [undefined-line]\n");
  EXPECT_EQ(FindingsOf(Check("@top:\nPRINT 1\nGOTO @top\n@fin:\n", {"-l"}).err), "") << "unless it is named";
}

TEST(LintoraCheck, SaysWhyAFixIsNotMade) {
  // PRINT for ? would make the 988-character line longer than lintora takes.
  const std::string source = "10 ?" + std::string(984, 'X') + "\n";
  const Checked fixed = Check(source, {"--fix"});
  EXPECT_EQ(fixed.out, source);
  EXPECT_EQ(FindingsOf(fixed.err),
            "p.bas:1:4: warning: ? is stored as a character, not as PRINT as typing stores it; the machine stops with "
            "?SYNTAX ERROR here; not fixed: the fixed line would be longer than the 989 characters lintora takes "
            "[question]\n");
}

TEST(LintoraCheck, DropsEveryFixWhenTogetherTheyWouldMakeTheProgramTooBig) {
  // Line 10's fixes each add two bytes (\\%\\% for the escape %%); the lines after
  // it, which have none, bring the program so near lintora's 32 KB that with
  // the fixes it would no longer fit.
  const std::string fixable = "10 PRINT \"" + std::string(200, '%') + "\"\n";
  auto program = [&](int fill) {
    std::string source = fixable;
    for (int line = 20; line <= 370; line += 10) {
      source += std::to_string(line) + " PRINT \"" + std::string(line == 370 ? fill : 900, 'X') + "\"\n";
    }
    return source;
  };
  int fill = 900;
  while (fill > 0 && Check(program(fill), {}).status == 2) --fill;  // lintora refuses it: too big
  ASSERT_GT(fill, 0);
  const std::string source = program(fill);
  const Checked fixed = Check(source, {"-W", "no-memory", "--fix"});
  EXPECT_TRUE(fixed.out == source) << "nothing is fixed";
  EXPECT_EQ(fixed.status, 1);
  const std::string why = "; not fixed: with all the fixes the program would be too big for lintora's 32 KB image";
  EXPECT_NE(FindingsOf(fixed.err).find("is a plain character" + why + " [percent]\n"), std::string::npos)
      << Tail(fixed.err, 400);
  EXPECT_NE(fixed.err.find(": 0 fixed; 100 warnings (percent 100) left\n"), std::string::npos) << Tail(fixed.err, 200);
}

// Findings by the thousand (more than the checker holds in memory) come out
// in the order of the source, the program's own among them where they stand.
TEST(LintoraCheck, GivesThousandsOfFindingsInTheOrderOfTheSource) {
  std::string source, expected;
  const std::string question = ": warning: ? is stored as a character, not as PRINT as typing stores it; the machine "
                               "stops with ?SYNTAX ERROR here; not fixed: the fixed line would be longer than the "
                               "989 characters lintora takes [question]\n";
  for (int line = 1; line <= 30; ++line) {
    // 400 ?s, then, in line 20, a GOTO to a line that is not there.
    const std::string head = std::to_string(line) + " ";
    source += head;
    for (int k = 0; k < 400; ++k) {
      source += "?:";
      expected += "p.bas:" + std::to_string(line) + ":" + std::to_string(head.size() + 1 + 2 * k) + question;
    }
    if (line == 20) {
      expected += "p.bas:20:" + std::to_string(head.size() + 801) +
                  ": warning: GOTO 500: the program has no line 500; the machine stops with an undefined-line error "
                  "[undefined-line]\n";
      source += "GOTO 500";
    }
    source += "\n";
  }
  const Checked found = Check(source, {"-W", "no-memory"});
  EXPECT_EQ(found.status, 1);
  EXPECT_TRUE(FindingsOf(found.err) == expected) << Tail(found.err, 300);
  EXPECT_NE(found.err.find("p.bas: 12001 warnings (question 12000, undefined-line 1)\n"), std::string::npos);
}

TEST(LintoraCheck, GivesThousandsOfFindingsOfChangingMessagesInTheOrderOfTheSource) {
  // Pairs of findings whose message differs from the pair's before it, so
  // that each pair's is held whole: some two megabytes, more than is kept in
  // memory; a message the same as the one before it is told again on either
  // side of the temporary file.
  const auto percent = [](char letter, const char* byte) {
    return std::string(": warning: %") + letter + " is one escape in lintora's text, stored as the one byte " + byte +
           "; typed in, % is a character of its own; \\% stores it so (lintora warns about that escape), and in "
           "--as-typed % is a plain character; not fixed: the fixed line would be longer than the 989 characters "
           "lintora takes [percent]\n";
  };
  std::string source, expected;
  for (int line = 1; line <= 25; ++line) {
    const std::string head = std::to_string(line) + " PRINT \"";
    source += head;
    for (int k = 0; k < 480; ++k) {
      const bool a = k % 4 < 2;
      source += a ? "%A" : "%B";
      expected += "p.bas:" + std::to_string(line) + ":" + std::to_string(head.size() + 1 + 2 * k) +
                  percent(a ? 'A' : 'B', a ? "0xC1" : "0xC2");
    }
    source += "\"\n";
  }
  const Checked found = Check(source, {"-W", "no-memory"});
  EXPECT_EQ(found.status, 1);
  EXPECT_TRUE(FindingsOf(found.err) == expected) << Tail(found.err, 300);
  EXPECT_NE(found.err.find("p.bas: 12000 warnings (percent 12000)\n"), std::string::npos);
}

TEST(LintoraCheck, ReadsANameWholeWhereverItStandsInALongLine) {
  // SPEED stands at the 63rd to 67th character of the statement, COLOUR at the
  // 128th to 133rd, XCOLOUR at the 192nd to 198th: each is one name, not two,
  // and the COLOUR in XCOLOUR is no keyword of its own.
  std::string source = "10 ";
  for (int k = 0; k < 15; ++k) source += "B=1:";
  source += "X=SPEED:SPOT=1:";
  for (int k = 0; k < 13; ++k) source += "C=1:";
  source += "COLOUR 1:";
  for (int k = 0; k < 12; ++k) source += "D=1:";
  source += "Y=1234:XCOLOUR=1\n";
  const Checked found = Check(source, {"-W", "no-memory"});
  EXPECT_EQ(FindingsOf(found.err),
            "p.bas:1:72: warning: SPOT is the same variable as SPEED (in line 10, input line 1) to the machine: only "
            "the first two characters of a name count [variables]\n"
            "p.bas:1:131: warning: COLOUR is a Colour Genie keyword: on the Laser it stays letters, read as a name "
            "[genie-word]\n"
            "p.bas:1:139: error: ?SYNTAX ERROR: ':' stands where the machine wants '=' [syntax]\n");
}

TEST(LintoraCheck, SaysNothingOfTextThatBehavesAsTypedIn) {
  const struct {
    const char* name;
    const char* machine;
    const char* source;
  } kClean[] = {
      {"Laser words", "1", "10 FOR I=1 TO 3:PRINT I;:NEXT I\n20 IF A=1 THEN 10 :ELSE 30\n30 COLOR 2:SOUND 20,3\n"},
      {"Colour Genie words", "2", "10 COLOUR 2:SOUND 7,62:PRINT 2[3\n20 DATA \"HELLO WORLD\",1,2.5\n"},
      {"comments and strings", "1", "10 REM FORI=1TO3 ? ' ELSE\n20 PRINT \"FORI ? ELSE\"\n"},
      {"labels mode", "1", "@top:\nPRINT \"X\"\nGOTO @top\n"},
      {"the exponent standing alone", "1", "10 PRINT 2^3;B ^ 2\n"},
  };
  for (const auto& c : kClean) {
    SCOPED_TRACE(c.name);
    const bool labels = std::string(c.name) == "labels mode";
    std::vector<std::string> options = {"-t", c.machine};
    if (labels) options.push_back("-l");
    const Checked found = Check(c.source, options);
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.err.substr(found.err.find(": ") + 2), "no warnings\n");
  }
}

TEST(LintoraCheck, TellsWhenTheProgramOutgrowsAMachinesMemory) {
  std::string source;
  for (int line = 1; line <= 60; ++line) source += std::to_string(line * 10) + " PRINT \"" + std::string(100, 'X') + "\"\n";
  const Checked found = Check(source, {"-W", "no-variables"});
  EXPECT_EQ(found.status, 1);
  EXPECT_EQ(FindingsOf(found.err),
            "p.bas:50:1: warning: the program's end address is 0x943B, past the memory of a Laser 200 (RAM to 0x8FFF); it fits "
            "a Laser 310 [memory]\n");
}

TEST(LintoraCheck, TellsWhenTheProgramOutgrowsTheColourGeniesMemory) {
  std::string source;
  for (int line = 1; line <= 100; ++line) source += std::to_string(line * 10) + " PRINT \"" + std::string(100, 'X') + "\"\n";
  const Checked found = Check(source, {"-t", "2", "-W", "no-variables"});
  EXPECT_EQ(FindingsOf(found.err),
            "p.bas:95:1: warning: the program's end address is 0x8233, past the memory of a Colour Genie 16 KB (RAM to 0x7FFF); "
            "it fits a Colour Genie 32 KB [memory]\n");
}

TEST(LintoraCheck, FixesInLabelsModeAStatementThatBeginsWithAReference) {
  const Checked fixed = Check("@x:@x ?1\n", {"-l", "--fix"});
  EXPECT_EQ(fixed.out, "@x:@x PRINT1\n");
  // The reference is the line's number there: the machine reads a statement that begins with digits.
  EXPECT_EQ(fixed.status, 1);
  EXPECT_NE(fixed.err.find("p.bas:1:4: error: ?SYNTAX ERROR: 10 stands where the machine wants a statement [syntax]"),
            std::string::npos)
      << fixed.err;
}

// The manual page describes every kind, in the order -h lists them.
TEST(LintoraCheck, ManualPageDescribesEachKindInTheOrderOfTheList) {
  std::istringstream page(testing::ReadFile(std::string(LINTORA_SOURCE_DIR) + "/man/lintora-check.1"));
  std::vector<std::string> described;
  for (std::string line; std::getline(page, line);) {
    Kind kind;
    if (line.rfind(".B ", 0) == 0 && KindOf(line.substr(3), kind)) described.push_back(line.substr(3));
  }
  std::vector<std::string> rows;
  for (const KindRow& row : kKindRows) rows.emplace_back(row.name);
  EXPECT_EQ(described, rows);
  // And -h lists them as the rows do.
  const Checked help = Check("", {"-h"});
  for (const KindRow& row : kKindRows) EXPECT_NE(help.out.find(std::string(row.name)), std::string::npos) << row.name;
}

TEST(LintoraCheck, TurnsKindsOffAndOnWithW) {
  const char* source = "10 ?A:GO TO 10\n";
  EXPECT_EQ(FindingsOf(Check(source, {"-W", "no-question", "-W", "no-glued"}).err), "");
  EXPECT_EQ(Check(source, {"-W", "no-question", "-W", "no-glued"}).status, 0);
  EXPECT_NE(FindingsOf(Check(source, {"-W", "no-glued", "-W", "glued"}).err).find("[glued]"), std::string::npos);
}

}  // namespace
}  // namespace lintora
