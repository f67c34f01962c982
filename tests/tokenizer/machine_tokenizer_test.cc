/*
 * Checks where keywords are found in typed text, for each machine's own table. Tokens runs
 * MachineTokens and prints position, length and code as one string, so a missing, extra or
 * misplaced token shows up in a single comparison.
 */
#include "tokenizer/machine_tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lintora {
namespace {

// The tokens as "at:length:code" words, "0:3:81 5:2:BD".
std::string Tokens(const char* text, Machine machine) {
  std::vector<MachineToken> tokens;
  MachineTokens(text, machine, tokens);
  std::string out;
  for (const MachineToken& t : tokens) {
    char word[32];
    // The code is in hex; extended keywords count from 100, so the Colour Genie's SOUND, stored as
    // FF 91, appears as 111.
    std::snprintf(word, sizeof word, "%s%d:%d:%X", out.empty() ? "" : " ", t.at, t.length, t.sequence);
    out += word;
  }
  return out;
}

// Unlike keyword marking, the scan needs no word boundaries: SCORE yields OR at 2. Blanks inside
// GO TO count towards its length of 5. Strings and comments yield no keywords, and DATA holds them
// off until the colon, so TO and ON are passed over and PRINT is found at 11.
TEST(MachineTokens, FindsKeywordsAsTheMachinesTokenizerDoes) {
  // From what the machines store for typed-in lines.
  const struct {
    const char* text;
    Machine machine;
    const char* tokens;
  } kCases[] = {
      {"FORI=1TO3", Machine::kLaser, "0:3:81 4:1:D5 6:2:BD"},
      {"fori=1to3", Machine::kLaser, "0:3:81 4:1:D5 6:2:BD"},
      {"PRINTI", Machine::kLaser, "0:5:B2"},
      {"IF A THENPRINT \"THEN\"", Machine::kLaser, "0:2:8F 5:4:CA 9:5:B2"},
      {"SCORE=1", Machine::kLaser, "2:2:D3 5:1:D5"},  // SC OR E
      {"? \"HI\"", Machine::kLaser, "0:1:B2"},
      {"GO TO 10", Machine::kLaser, "0:5:8D"},
      {"A=B^2", Machine::kLaser, "1:1:D5 3:1:D1"},
      {"A=B[2", Machine::kGenie, "1:1:D5 3:1:D1"},
      {"A=B^2", Machine::kGenie, "1:1:D5"},
      {"DATA TO,ON:PRINT", Machine::kLaser, "0:4:88 11:5:B2"},
      {"REM FOR", Machine::kLaser, "0:3:93"},
      {"' FOR", Machine::kLaser, "0:1:FB"},
      {"ON A GOTO 5", Machine::kLaser, "5:4:8D"},       // ON is blank in the Laser's table
      {"ON A GOTO 5", Machine::kGenie, "0:2:A1 5:4:8D"},
      {"COPY:TRON", Machine::kLaser, "0:4:96"},         // TRON is no Laser word
      {"COLOUR 2:SOUND 7,6", Machine::kGenie, "0:6:100 9:5:111"},
      {"SOUND 7,6", Machine::kLaser, "0:5:9E"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokens(c.text, c.machine), c.tokens);
  }
}

}  // namespace
}  // namespace lintora
