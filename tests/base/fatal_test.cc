// lintora's messages in their parts, and a refusal as an answer.
#include "base/fatal.h"

#include <gtest/gtest.h>

namespace lintora {
namespace {

TEST(PartsOf, TakesTheLineOutOfTheMessagesThatBeginWithIt) {
  const struct {
    const char* message;
    const char* text;
    long long line;
  } kCases[] = {
      {"line 7: missing line number\n", "missing line number", 7},
      {"line 12345: line too big\n", "line too big", 12345},
      {"Program too big\n", "Program too big", 0},
      {"line : no number\n", "line : no number", 0},
      {"line 3x: not a line\n", "line 3x: not a line", 0},
      {"", "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    const MessageParts parts = PartsOf(c.message);
    EXPECT_EQ(parts.text, c.text);
    EXPECT_EQ(parts.line, c.line);
  }
}

TEST(RefusalOf, AnswersWithTheRefusalOrWithNone) {
  // The number is given twice: the braces fill problem.line, and the last argument fills the
  // message, which keeps its prefix and line end.
  const Refusal refused = RefusalOf([] { Fatal({"line-too-big", 4}, "line %d: line too big\n", 4); });
  EXPECT_TRUE(refused.refused());
  EXPECT_EQ(refused.message, "line 4: line too big\n");
  EXPECT_EQ(refused.problem.id, "line-too-big");
  EXPECT_EQ(refused.problem.line, 4);
  int done = 0;
  EXPECT_FALSE(RefusalOf([&] { ++done; }).refused());
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace lintora
