#include "tokenizer/keywords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lintora {
namespace {

TEST(Tokens, HoldsEveryEntryInItsPlace) {
  const struct {
    int index;
    const char* spelling;
    int code;
  } kEntries[] = {
      {0, "end", 0x80},     {1, "", 0x80},       {38, "rem", 0x93},     {44, "tron", 0x96},
      {45, "copy", 0x96},   {47, "color", 0x97}, {49, "verify", 0x98},  {57, "crun", 0x9C},
      {59, "mode", 0x9D},   {61, "sound", 0x9E}, {120, "tab(", 0xBC},   {140, "check", 0xC6},
      {141, "point", 0xC6}, {154, "+", 0xCD},    {162, "[", 0xD1},      {163, "^", 0xD1},
      {172, "<", 0xD6},     {246, "'", 0xFB},    {256, "colour", 0x100}, {258, "fcolou", 0x101},
      {290, "sound", 0x111}, {294, "renum", 0x113}, {302, "verify", 0x117}, {306, "nbgrd", 0x119},
      {307, "", 0x119},
  };
  for (const auto& e : kEntries) {
    SCOPED_TRACE(e.index);
    EXPECT_STREQ(tokens[e.index], e.spelling);
    EXPECT_EQ(SequenceNumber(e.index), e.code);
  }
  for (int i = 248; i <= 255; ++i) EXPECT_STREQ(tokens[i], "") << i;
  EXPECT_EQ(tokens[kTokenEntries], nullptr);
}

TEST(Tokens, HasTheCountsOfItsLayout) {
  int non_empty = 0;
  int second_spellings = 0;
  for (int i = 0; i < kTokenEntries; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(tokens[i], nullptr) << i;
    if (tokens[i][0] != '\0') ++non_empty;
    if (i % 2 == 1 && tokens[i][0] != '\0') ++second_spellings;
    const bool has_code = SequenceNumber(i) < 0xFC || SequenceNumber(i) >= kFirstExtended;
    if (i % 2 == 0) {
      EXPECT_EQ(tokens[i][0] != '\0', has_code) << "main spelling of entry " << i;
    }
  }
  EXPECT_EQ(non_empty, 158);
  EXPECT_EQ(second_spellings, 8);
}

TEST(Tokens, SpellsEveryLongerKeywordInLettersWithAtMostOneOtherCharacterLast) {
  // Keyword marking looks for longer spellings only at the start of words.
  for (int i = 0; i < kTokenEntries; ++i) {
    SCOPED_TRACE(i);
    const std::string word = tokens[i];
    if (word.size() < 2) continue;
    for (std::size_t k = 0; k + 1 < word.size(); ++k) EXPECT_TRUE(word[k] >= 'a' && word[k] <= 'z') << word;
    const char last = word.back();
    EXPECT_TRUE((last >= 'a' && last <= 'z') || last == '$' || last == '(') << word;
  }
}

}  // namespace
}  // namespace lintora
