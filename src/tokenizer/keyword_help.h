// One line of what each keyword does, for an editor's hover (the language
// server's and the page's), by the word the machine lists (lower case); the
// Laser's own words beside the Colour Genie's.
#pragma once

#include <string>
#include <string_view>

#include "base/machine.h"

namespace lintora {

// The views point at string literals, which last as long as the program; an entry made from a
// temporary string would be left pointing at freed text. WordsOfKeyword copies `does` into a
// string of its own, so its callers need not care.
struct KeywordHelp {
  // The key, compared as a whole and exactly with the listed word put in lower case. An entry with
  // a capital letter would never match, and whatever the listed word contains belongs to it:
  // `tab(` has its parenthesis, `string$` its dollar sign.
  std::string_view word;
  // One line without a full stop, handed on unchanged. Where the key is shorter than the word
  // people know, as with `fcolou`, the text begins with the full word.
  std::string_view does;
};

// Searched from the top by word alone, so the order is free as long as no word appears twice; a
// second entry for the same word would never be reached. The machine is not part of the key: a
// word that means different things on the two machines needs a branch in WordsOfKeyword, as
// `sound` has. The power sign has two entries, `^` and `[`, because the spelling is looked up and
// not the code. A keyword without an entry is no error: its `does` stays empty.
inline constexpr KeywordHelp kKeywordHelp[] = {
    {"end", "ends the program"},
    {"for", "counts a name from a value TO another, by STEP, over the statements up to its NEXT"},
    {"reset", "clears the point x,y of the graphics screen: RESET(x,y)"},
    {"set", "sets the point x,y of the graphics screen: SET(x,y)"},
    {"cls", "clears the screen"},
    {"cmd", "a disk BASIC command"},
    {"random", "seeds RND from the clock"},
    {"next", "ends FOR's loop: counts on and goes back, or goes on after it"},
    {"data", "holds values that READ takes, in order"},
    {"input", "asks for values from the keyboard: a prompt string and ;, then names"},
    {"dim", "makes room for arrays: DIM A(10),B$(5,5)"},
    {"read", "takes the next values of DATA into names"},
    {"let", "gives a name a value (LET may be left out)"},
    {"goto", "goes on at the line named"},
    {"run", "runs the program, from the line named if one is"},
    {"if", "runs the rest of the line when the condition holds (THEN, a comma or nothing before it), ELSE when not"},
    {"restore", "makes READ start again at the first DATA"},
    {"gosub", "goes to the line named, and back after it at RETURN"},
    {"return", "goes back to the statement after the last GOSUB"},
    {"rem", "a comment: the rest of the line"},
    {"stop", "stops the program with BREAK; CONT goes on"},
    {"else", "what runs when IF's condition does not hold"},
    {"tron", "traces the line numbers as the program runs"},
    {"troff", "ends TRON's trace"},
    {"copy", "prints the screen on the printer"},
    {"color", "the colour of what is drawn, and the background: COLOR c,b"},
    {"defstr", "makes names that begin with the letters given strings"},
    {"verify", "compares a program on tape with the one in memory"},
    {"defint", "makes names that begin with the letters given integers"},
    {"defsng", "makes names that begin with the letters given single precision"},
    {"defdbl", "makes names that begin with the letters given double precision"},
    {"line", "a disk BASIC word (LINE INPUT)"},
    {"crun", "loads a program from tape and runs it"},
    {"edit", "edits the line named"},
    {"mode", "text or graphics screen: MODE(0) text, MODE(1) graphics"},
    {"error", "stops with the error of the number given"},
    {"sound", "plays a note: SOUND pitch,length"},
    {"resume", "goes on after an error handled by ON ERROR GOTO: RESUME, RESUME NEXT, RESUME line"},
    {"out", "writes a byte to a port: OUT port,byte"},
    {"on", "goes to the n-th line of the list after GOTO or GOSUB; ON ERROR GOTO line handles errors"},
    {"open", "a disk BASIC command"},
    {"field", "a disk BASIC command"},
    {"get", "a disk BASIC command"},
    {"put", "a disk BASIC command"},
    {"close", "a disk BASIC command"},
    {"load", "a disk BASIC command"},
    {"merge", "a disk BASIC command"},
    {"name", "a disk BASIC command"},
    {"kill", "a disk BASIC command"},
    {"lset", "a disk BASIC command"},
    {"rset", "a disk BASIC command"},
    {"save", "a disk BASIC command"},
    {"system", "leaves BASIC for the machine-code monitor"},
    {"lprint", "writes values to the printer, as PRINT does to the screen"},
    {"def", "a disk BASIC word (DEF FN)"},
    {"poke", "writes a byte to memory: POKE address,byte"},
    {"print", "writes values to the screen; @ a place, TAB( a column, ; and , between items"},
    {"cont", "goes on after STOP or BREAK"},
    {"list", "lists the program, or the lines named"},
    {"llist", "lists the program on the printer"},
    {"delete", "deletes the lines named"},
    {"auto", "numbers the lines as they are typed"},
    {"clear", "clears the variables, and makes room for strings: CLEAR n"},
    {"cload", "loads a program from tape"},
    {"csave", "saves the program to tape"},
    {"new", "deletes the program"},
    {"tab(", "in PRINT: goes on at the column given"},
    {"to", "in FOR: the value the count goes to"},
    {"fn", "a disk BASIC word (DEF FN)"},
    {"using", "in PRINT: the values in the form of a string: PRINT USING \"##.#\";X"},
    {"varptr", "the address of a variable"},
    {"usr", "calls machine code at the address in memory set for USR, with the value given"},
    {"erl", "the line of the last error"},
    {"err", "the number of the last error, times two"},
    {"string$", "a string of n copies of a character: STRING$(n,c)"},
    {"instr", "a disk BASIC word"},
    {"check", "a word of the Colour Genie's table"},
    {"point", "whether the point x,y of the graphics screen is set: POINT(x,y)"},
    {"time$", "a disk BASIC word"},
    {"mem", "the bytes of memory free"},
    {"inkey$", "the key being pressed, or an empty string"},
    {"then", "what runs when IF's condition holds"},
    {"not", "the bits of a number inverted: true is -1, false 0"},
    {"step", "in FOR: what the count goes up (or down) by"},
    {"+", "adds numbers, joins strings"},
    {"-", "subtracts; before a number, its negative"},
    {"*", "multiplies"},
    {"/", "divides"},
    {"^", "raises to a power"},
    {"[", "raises to a power"},
    {"and", "both: the bits that are set in both numbers"},
    {"or", "either: the bits that are set in either number"},
    {">", "greater than"},
    {"=", "equal to; in LET, gives the value"},
    {"<", "less than"},
    {"sgn", "the sign of a number: -1, 0 or 1"},
    {"int", "the whole number at or below a number"},
    {"abs", "a number without its sign"},
    {"fre", "the bytes free for the program, or for strings: FRE(0), FRE(A$)"},
    {"inp", "the byte read from a port"},
    {"pos", "the column of the cursor"},
    {"sqr", "the square root"},
    {"rnd", "a random number: RND(0) between 0 and 1, RND(n) from 1 to n"},
    {"log", "the natural logarithm"},
    {"exp", "e to the power given"},
    {"cos", "the cosine of an angle in radians"},
    {"sin", "the sine of an angle in radians"},
    {"tan", "the tangent of an angle in radians"},
    {"atn", "the angle in radians whose tangent is given"},
    {"peek", "the byte at a memory address"},
    {"cvi", "a disk BASIC word"},
    {"cvs", "a disk BASIC word"},
    {"cvd", "a disk BASIC word"},
    {"eof", "a disk BASIC word"},
    {"loc", "a disk BASIC word"},
    {"lof", "a disk BASIC word"},
    {"mki$", "a disk BASIC word"},
    {"mks$", "a disk BASIC word"},
    {"mkd$", "a disk BASIC word"},
    {"cint", "the number as an integer"},
    {"csng", "the number in single precision"},
    {"cdbl", "the number in double precision"},
    {"fix", "the whole part of a number"},
    {"len", "the characters of a string"},
    {"str$", "a number as a string"},
    {"val", "the number a string holds"},
    {"asc", "the code of a string's first character"},
    {"chr$", "the character of a code"},
    {"left$", "a string's first n characters: LEFT$(A$,n)"},
    {"right$", "a string's last n characters: RIGHT$(A$,n)"},
    {"mid$", "n characters of a string from the m-th: MID$(A$,m,n)"},
    {"'", "a comment: the rest of the line"},
    {"colour", "the colour of what is printed, 1 to 16"},
    {"fcolou", "FCOLOUR: the colour of what is drawn on the graphics screen"},
    {"keypad", "the keys pressed on a joystick's keypad: KEYPAD(1) or KEYPAD(2)"},
    {"joy", "the position of a joystick"},
    {"plot", "draws a point, or lines: PLOT x,y TO x,y"},
    {"fgr", "shows the graphics screen"},
    {"lgr", "shows the text screen"},
    {"fcls", "clears the graphics screen"},
    {"play", "plays a note: PLAY (channel, octave, note, length)"},
    {"circle", "draws a circle: CIRCLE x,y,r"},
    {"scale", "the scale of the shapes drawn"},
    {"shape", "draws the shape defined, at x,y"},
    {"nshape", "clears the shape at x,y"},
    {"xshape", "draws the shape at x,y inverting what is there"},
    {"paint", "fills an area from x,y in a colour: PAINT x,y,c"},
    {"cpoint", "the colour of the point x,y"},
    {"nplot", "clears a point, or lines: NPLOT x,y TO x,y"},
    {"char", "the character set used, 1 to 4"},
    {"renum", "renumbers the program"},
    {"swap", "exchanges the values of two names"},
    {"fkey", "the text of a function key: FKEY n=\"text\""},
    {"call", "calls machine code at the address given in hexadecimal"},
    {"bgrd", "the background colour of the graphics screen"},
    {"nbgrd", "the background of the graphics screen off"},
};

}  // namespace lintora

namespace lintora {

/// The arguments of a function or statement, for signature help.
struct KeywordSignature {
  std::string_view word;  ///< as the machine lists it, lower case
  // The whole call as it is to be shown, with the keyword in capitals and the arguments in lower
  // case. Parentheses appear where the word is written with them, as in `PEEK(address)` but not in
  // `POKE address, byte`.
  std::string_view label;
  // In the order of the label and spelled exactly as there, so each can be found inside it; in
  // `RND(n)` the case tells the argument from the keyword's own N. Slots not filled are empty
  // views, which mark the end of the list: CHR$ uses one and leaves three. PLAY and PAINT use all
  // four, so a word with five arguments needs a larger array here.
  std::string_view parameters[4];
};

// Each word here also has a line in kKeywordHelp, but not the reverse: `instr` has help and no
// signature, so a search must allow for finding nothing. The entries name no machine. The `sound`
// one holds the Laser's arguments, and a caller that knows it is dealing with the Colour Genie's
// word has to take kGenieSoundSignature instead of searching.
inline constexpr KeywordSignature kKeywordSignatures[] = {
    {"left$", "LEFT$(string, length)", {"string", "length"}},
    {"right$", "RIGHT$(string, length)", {"string", "length"}},
    {"mid$", "MID$(string, from, length)", {"string", "from", "length"}},
    {"string$", "STRING$(count, character)", {"count", "character"}},
    {"chr$", "CHR$(code)", {"code"}},
    {"asc", "ASC(string)", {"string"}},
    {"len", "LEN(string)", {"string"}},
    {"val", "VAL(string)", {"string"}},
    {"str$", "STR$(number)", {"number"}},
    {"peek", "PEEK(address)", {"address"}},
    {"inp", "INP(port)", {"port"}},
    {"rnd", "RND(n)", {"n"}},
    {"usr", "USR(value)", {"value"}},
    {"point", "POINT(x, y)", {"x", "y"}},
    {"cpoint", "CPOINT(x, y)", {"x", "y"}},
    {"set", "SET(x, y)", {"x", "y"}},
    {"reset", "RESET(x, y)", {"x", "y"}},
    {"tab(", "TAB(column)", {"column"}},
    {"poke", "POKE address, byte", {"address", "byte"}},
    {"out", "OUT port, byte", {"port", "byte"}},
    {"sound", "SOUND pitch, length", {"pitch", "length"}},
    {"color", "COLOR colour, background", {"colour", "background"}},
    {"play", "PLAY (channel, octave, note, length)", {"channel", "octave", "note", "length"}},
    {"circle", "CIRCLE x, y, r", {"x", "y", "r"}},
    {"paint", "PAINT x, y, colour, border", {"x", "y", "colour", "border"}},
};

/// The Colour Genie's SOUND (FF 91), whose arguments are not the Laser's: a
/// register of its sound chip, 0 to 15 (docs/machine-facts.md), and the
/// value written to it.
inline constexpr KeywordHelp kGenieSoundHelp = {"sound", "writes a value to a register of the sound chip: SOUND register,value"};
// Kept out of the table because its word equals an entry there, and a search by word could reach
// only one of the two. It belongs with kGenieSoundHelp, which WordsOfKeyword picks for an extended
// keyword on the Colour Genie; a change to the arguments has to be made in both.
inline constexpr KeywordSignature kGenieSoundSignature = {"sound", "SOUND register, value", {"register", "value"}};

// What stands at some of the machines' addresses, for a hover over PEEK and
// POKE (docs/machine-facts.md, "Addresses").

/// Which of PEEK and POKE a fact is for.
enum class Access { kBoth, kRead, kWrite };

// One stretch of addresses on one machine. A fact applies when the machine is the same, the
// address lies within the range with both ends included, and the access fits the keyword;
// AddressNote tests all three and stops at the first fact that passes.
struct AddressFact {
  Machine machine;
  // Given in the unsigned 16-bit form, because AddressNote turns a negative address into 65536
  // minus its digits before comparing: -32768 is looked up as 0x8000. Numbers beyond 16 bits, such
  // as 999999, are not refused there but lie in no range of the table.
  int from;
  // The last address that still belongs to the fact. A single byte has the same value in both
  // fields, as 0x7AE9 does, and a two-byte pointer spans two, so that either half finds the note.
  int to;
  // Follows the address and a colon in the note, as in `0x7AE9: the first byte of the BASIC
  // program`, and so begins in lower case and ends without a full stop.
  std::string_view what;
  // Stands last with a default, so that entries true for both PEEK and POKE can leave it out.
  Access access = Access::kBoth;
};

// The first fitting entry wins, so a narrow range inside a wider one must come before it. At
// present the only ranges that overlap are the two at 0x6800, which their access keeps apart. The
// machine decides as well: 28700 (0x701C) is screen memory on the Laser and has no note on the
// Colour Genie. The pointers of the two machines lie 0x3800 apart, 0x78A4 against 0x40A4 for
// instance, which helps in checking a new pair; the program starts, 0x7AE9 and 0x5801, do not
// follow that distance.
inline constexpr AddressFact kAddressFacts[] = {
    {Machine::kLaser, 0x6800, 0x6FFF, "the keyboard's rows are bits 0 to 5, the cassette input bit 6", Access::kRead},
    {Machine::kLaser, 0x6800, 0x6FFF, "the output latch: the speaker, the cassette output, the screen mode and its background", Access::kWrite},
    {Machine::kLaser, 0x7000, 0x77FF, "the screen's memory (text mode: 0x7000 to 0x71FF, 32 characters by 16 rows)"},
    {Machine::kLaser, 0x788E, 0x788F, "the address USR calls (low byte first)"},
    {Machine::kLaser, 0x78A4, 0x78A5, "the pointer to the start of BASIC (low byte first)"},
    {Machine::kLaser, 0x78F9, 0x78FA, "the pointer to the end of the program, where the variables start"},
    {Machine::kLaser, 0x78FB, 0x78FC, "the pointer to the start of the arrays"},
    {Machine::kLaser, 0x78FD, 0x78FE, "the pointer to the start of free memory"},
    {Machine::kLaser, 0x7AE9, 0x7AE9, "the first byte of the BASIC program"},
    {Machine::kGenie, 0x408E, 0x408F, "the address USR calls (low byte first)"},
    {Machine::kGenie, 0x40A4, 0x40A5, "the pointer to the start of BASIC (low byte first)"},
    {Machine::kGenie, 0x40F9, 0x40FA, "the pointer to the end of the program, where the variables start"},
    {Machine::kGenie, 0x40FB, 0x40FC, "the pointer to the start of the arrays"},
    {Machine::kGenie, 0x40FD, 0x40FE, "the pointer to the start of free memory"},
    {Machine::kGenie, 0x5801, 0x5801, "the first byte of the BASIC program"},
};

/// What a hover over a keyword tells of it.
struct KeywordWords {
  // Depends on the machine as well as on the code, since Spelling is asked for both. The search
  // for the help line uses a copy in lower case and leaves this one as it is.
  std::string word;    ///< as the machine's LIST shows it, in capitals: "PRINT"
  // An extended keyword is given as two bytes, such as `code FF 91 on the Colour Genie`. For a
  // Laser code that LaserBlanked reports, the second half says that LIST cuts the line there, and
  // the spelling is then found in `word` alone.
  std::string listed;  ///< its code and what LIST shows: "code B2 on the Laser; its LIST shows PRINT"
  // Taken from kGenieSoundHelp or kKeywordHelp. Callers should test for the empty string before
  // showing it.
  std::string does;    ///< what it does, in one line; "" where no line is written for it
};

/// The words of the keyword of sequence number `sequence` (a code, or 0x100 +
/// n for extended name n) on `machine`.
KeywordWords WordsOfKeyword(int sequence, Machine machine);

/// What stands at the address written after the PEEK( or POKE of sequence
/// number `sequence` on `machine` (`after`: the text after the keyword), where
/// the notes above tell of it: "0x78A5: the pointer to the start of BASIC
/// (low byte first)"; "" for any other keyword, an address written otherwise
/// than in digits, or one of which nothing is noted.
std::string AddressNote(int sequence, std::string_view after, Machine machine);

}  // namespace lintora
