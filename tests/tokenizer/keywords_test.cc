#include "tokenizer/keywords.h"

#include <gtest/gtest.h>

#include <string>

#include "tokenizer/machine_rules.h"

namespace lintora {
namespace {

// docs/machine-facts.md: the codes that the Colour Genie's table names TRON, TROFF,
// DEFSTR, LINE, EDIT, ERROR and CHECK the Laser's names COPY, COLOR, VERIFY,
// CRUN, MODE, SOUND and POINT; each machine's LIST shows its own word.
TEST(Spelling, GivesTheWordEachMachinesListShows) {
  const struct {
    const char* genie;
    const char* laser;
  } kWords[] = {
      {"TRON", "COPY"}, {"TROFF", "COLOR"}, {"DEFSTR", "VERIFY"}, {"LINE", "CRUN"},
      {"EDIT", "MODE"}, {"ERROR", "SOUND"}, {"CHECK", "POINT"}, {"PRINT", "PRINT"},
  };
  for (const auto& w : kWords) {
    SCOPED_TRACE(w.genie);
    std::string lower = w.genie;
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    const int code = CodeOf(lower.c_str());
    ASSERT_NE(code, 0);
    EXPECT_EQ(Spelling(code, Machine::kGenie), w.genie);
    EXPECT_EQ(Spelling(code, Machine::kLaser), w.laser);
  }
  // The extended names (docs/machine-facts.md: COLOUR is FF 80, RENUM FF 93, NBGRD FF 99).
  EXPECT_EQ(Spelling(kFirstExtended + 0x00, Machine::kGenie), "COLOUR");
  EXPECT_EQ(Spelling(kFirstExtended + 0x13, Machine::kGenie), "RENUM");
  EXPECT_EQ(Spelling(kFirstExtended + 0x19, Machine::kGenie), "NBGRD");
}

TEST(KeywordRows, SpellEveryLongerKeywordInLettersWithAtMostOneOtherCharacterLast) {
  // Keyword marking looks for longer spellings only at the start of words.
  for (const KeywordRow& row : kKeywordRows) {
    for (const std::string word : {row.main, row.laser}) {
      SCOPED_TRACE(word);
      if (word.size() < 2) continue;
      for (std::size_t k = 0; k + 1 < word.size(); ++k) EXPECT_TRUE(word[k] >= 'a' && word[k] <= 'z') << word;
      const char last = word.back();
      EXPECT_TRUE((last >= 'a' && last <= 'z') || last == '$' || last == '(') << word;
    }
  }
}

}  // namespace
}  // namespace lintora
