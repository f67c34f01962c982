#include "tokenizer/typing.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::FatalMessage;

// The body TypeStatement stores for `text`, as spaced hex without its 0x00,
// and the warnings after it.
std::string Typed(const char* text, Machine machine) {
  std::array<unsigned char, kOutBufSize> body_bytes{};
  std::FILE* warnings = testing::TempStream();
  const int n = TypeStatement(text, machine, 7, body_bytes, warnings);
  const std::string said = testing::Drain(warnings);
  EXPECT_EQ(body_bytes[static_cast<std::size_t>(n - 1)], 0);
  return testing::Hex(body_bytes.data(), static_cast<std::size_t>(n - 1)) + (said.empty() ? "" : " | " + said);
}

TEST(TypeStatement, StoresALineAsTheMachinesRomStoresItTypedIn) {
  // Lines of the programs in tests/fixtures/typed/, with the bytes the ROMs
  // stored for them, and the rules of typing in that the machines showed.
  const struct {
    const char* name;
    Machine machine;
    const char* text;
    const char* body;
  } kCases[] = {
      {"glued keywords", Machine::kLaser, "cls:fori=1to3", "84 3A 81 49 D5 31 BD 33"},
      {"blanks kept, ELSE gets its colon", Machine::kLaser, "if i=2 then ?\"TWO\" else ?\"NOT TWO\" ' SECOND",
       "8F 20 49 D5 32 20 CA 20 B2 22 54 57 4F 22 20 3A 95 20 B2 22 4E 4F 54 20 54 57 4F 22 20 3A 93 FB 20 53 45 43 "
       "4F 4E 44"},
      {"a colon before ELSE is doubled", Machine::kLaser, "ifi=3,?\"THREE\":elseprint\"NOT THREE\"",
       "8F 49 D5 33 2C B2 22 54 48 52 45 45 22 3A 3A 95 B2 22 4E 4F 54 20 54 48 52 45 45 22"},
      {"' is :REM' and the rest as typed", Machine::kLaser, "'ELSE TESTS",
       "3A 93 FB 45 4C 53 45 20 54 45 53 54 53"},
      {"DATA text to the next colon as typed", Machine::kLaser, "data TOP HAT, 7, GOTO JAIL, 0:cls",
       "88 20 54 4F 50 20 48 41 54 2C 20 37 2C 20 47 4F 54 4F 20 4A 41 49 4C 2C 20 30 3A 84"},
      {"GO TO is GOTO", Machine::kLaser, "gosub 200:go to 60", "91 20 32 30 30 3A 8D 20 36 30"},
      {"blanked ON stays letters", Machine::kLaser, "a=2:on a goto 70,80",
       "41 D5 32 3A 4F 4E 20 41 20 8D 20 37 30 2C 38 30"},
      {"SCORE is SC OR E", Machine::kLaser, "score=10", "53 43 D3 45 D5 31 30"},
      {"TAB( takes its parenthesis", Machine::kLaser, "?tab(4);\"DONE\"", "B2 BC 34 29 3B 22 44 4F 4E 45 22"},
      {"the exponent", Machine::kLaser, "a=i^2:b=i ^ 3", "41 D5 49 D1 32 3A 42 D5 49 20 D1 20 33"},
      {"^ in a string", Machine::kLaser, "?\"N^2\"", "B2 22 4E 5E 32 22"},
      {"the Laser's own words", Machine::kLaser, "mode(1):color3:sound20,2", "9D 28 31 29 3A 97 33 3A 9E 32 30 2C 32"},
      {"lower case in a Laser string is inverse", Machine::kLaser, "?\"hi\"", "B2 22 C8 C9 22"},
      {"lower case in Laser comments and DATA is capital", Machine::kLaser, "data ab:rem cd",
       "88 20 41 42 3A 93 20 43 44"},
      {"% is a character like any other", Machine::kLaser, "a%=2:?\"50%\"", "41 25 D5 32 3A B2 22 35 30 25 22"},
      {"escapes", Machine::kLaser, "?\"\\::\\!!\\\"\\\\\"", "B2 22 80 8F C0 5C 22"},
      {"an escaped letter is no part of a keyword", Machine::kLaser, "sc\\ore", "53 43 6F 52 45 | line 7: warning: "
       "unknown escape `o', inserting literally\n"},
      {"an unterminated string runs to the end", Machine::kLaser, "?\"goto", "B2 22 C7 CF D4 CF"},
      {"Genie extended words", Machine::kGenie, "fori=1to8:colouri:?\"COLOUR\";i",
       "81 49 D5 31 BD 38 3A FF 80 49 3A B2 22 43 4F 4C 4F 55 52 22 3B 49"},
      {"Genie: TRON and TROFF", Machine::kGenie, "tron:trOFF", "96 3A 97"},
      {"Genie: the Laser's COLOR is letters and OR", Machine::kGenie, "color 3", "43 4F 4C D3 20 33"},
      {"Genie: SOUND and VERIFY extended", Machine::kGenie, "sound 1,2:verify", "FF 91 20 31 2C 32 3A FF 97"},
      {"Genie: lower case kept in strings, comments and DATA", Machine::kGenie,
       "?\"Too low\":rem Zahl", "B2 22 54 6F 6F 20 6C 6F 77 22 3A 93 20 5A 61 68 6C"},
      {"Genie: data keeps lower case", Machine::kGenie, "data big apple, -3", "88 20 62 69 67 20 61 70 70 6C 65 2C 20 2D 33"},
      {"Genie: the up arrow types [", Machine::kGenie, "a=i^2:b=i [ 3:?\"N^2\"",
       "41 D5 49 D1 32 3A 42 D5 49 20 D1 20 33 3A B2 22 4E 5B 32 22"},
      {"an empty line", Machine::kLaser, "", ""},
      // Statements run on both ROMs whose typed bytes differ from a plain
      // reading (docs/machine-facts.md, "Typing a line in"): blanks inside GOTO
      // are passed over, and nowhere else; the Laser's FN stays letters.
      {"G O T O is GOTO", Machine::kLaser, "G O T O 2523", "8D 20 32 35 32 33"},
      {"GOT O is GOTO", Machine::kGenie, "GOT O 1823", "8D 20 31 38 32 33"},
      {"GO SUB stays letters", Machine::kLaser, "GO SUB 10", "47 4F 20 53 55 42 20 31 30"},
      {"PR INT is no PRINT", Machine::kLaser, "PR INT", "50 52 20 D8"},
      {"the Laser's FN is letters", Machine::kLaser, "FNX=1:PRINT FNX", "46 4E 58 D5 31 3A B2 20 46 4E 58"},
      {"DEF FN on the Laser is an assignment", Machine::kLaser, "DEF FNA(X)=X*2",
       "44 45 46 20 46 4E 41 28 58 29 D5 58 CF 32"},
      {"the Colour Genie's FN", Machine::kGenie, "DEF FNA(X)=X*2", "B0 20 BE 41 28 58 29 D5 58 CF 32"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Typed(c.text, c.machine), c.body);
  }
}

TEST(NumberLineAsTyped, ReadsTheNumberAcrossBlanksAndPassesOverOneBlankAfterIt) {
  // As both ROMs read a typed line (docs/machine-facts.md, "Typing a line in"):
  // `1170 1A=1` ran as line 11701 (RUN 1170: undefined line), and the
  // indented listings stored every blank after the number but the first.
  ConversionRules rules;
  rules.as_typed = true;
  const struct {
    const char* name;
    const char* source;
    const char* records;
  } kCases[] = {
      {"a digit after a blank joins the number", "1170 1A=1\n", "11701: 41 D5 31|"},
      {"indented", "110    READ D\n", "110: 20 20 20 8B 20 44|"},
      {"one blank", "10 PRINT\n", "10: B2|"},
      {"no blank", "5MODE(1)\n", "5: 9D 28 31 29|"},
      {"a tab is kept", "10\tEND\n", "10: 09 80|"},
      {"blanks alone are the number alone", "10 END\n10   \n", "warnings:line 2: warning: line 10 holds only its number; "
       "typed in, it deletes line 10\n"},
      {"across blanks past the range", "6553 0 END\n", "line 1: line no. out of range\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::Convert(c.source, rules), c.records);
  }
}

TEST(TypeStatement, RefusesABadBlockEscape) {
  std::array<unsigned char, kOutBufSize> body_bytes{};
  EXPECT_EQ(FatalMessage([&] { TypeStatement("?\"\\:x\"", Machine::kLaser, 7, body_bytes, nullptr); }),
            "line 7: invalid block graphics escape\n");
}

}  // namespace
}  // namespace lintora
