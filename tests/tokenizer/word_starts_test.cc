#include "tokenizer/word_starts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lintora {
namespace {

// The word starts one byte at a time, as the definition reads (`portable`),
// or as ForEachWordStart finds them.
std::vector<int> Starts(const std::string& copy, bool portable) {
  std::vector<int> starts;
  const auto* bytes = reinterpret_cast<const unsigned char*>(copy.data());
  const int length = static_cast<int>(copy.size());
  if (portable) {
    bool after_letter = false;
    for (int i = 0; i < length; ++i) {
      const bool is_letter = bytes[i] >= 'a' && bytes[i] <= 'z';
      if (is_letter && !after_letter) starts.push_back(i);
      after_letter = is_letter;
    }
  } else {
    ForEachWordStart(bytes, length, [&](int i) { starts.push_back(i); });
  }
  return starts;
}

TEST(ForEachWordStart, FindsTheStartOfEveryRunOfLetters) {
  const struct {
    const char* copy;
    std::vector<int> starts;
  } kCases[] = {
      {"", {}},
      {"print a", {0, 6}},
      {"x=1:goto 10", {0, 4}},
      {"{`az[", {2}},  // the bytes just outside a to z are no letters
      {"abcdefghijklmnopqrstuvwxyz", {0}},                          // one word across a 16-byte boundary
      {"aaaaaaaaaaaaaaa b", {0, 16}},                               // a word starting right at the boundary
      {"aaaaaaaaaaaaaaaabbbb", {0}},                                // a letter at 15 carries into the next 16
      {"\x80\xE1\xC1 a\xFF" "b", {4, 6}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.copy);
    EXPECT_EQ(Starts(c.copy, false), c.starts);
    EXPECT_EQ(Starts(c.copy, true), c.starts);
  }
}

TEST(ForEachWordStart, AgreesWithThePortableWayOnLongLines) {
  std::mt19937 rng(7);
  const std::string alphabet = "abcz`{ :=1\"\x80\xFF";
  for (int round = 0; round < 2000; ++round) {
    std::string copy(16 + rng() % 1000, ' ');
    for (char& c : copy) c = alphabet[rng() % alphabet.size()];
    SCOPED_TRACE(copy);
    ASSERT_EQ(Starts(copy, false), Starts(copy, true));
  }
}

}  // namespace
}  // namespace lintora
