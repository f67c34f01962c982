#include "source/lines.h"

#include <gtest/gtest.h>

#include "base/platform.h"

#include <memory>
#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::FatalMessage;
using testing::OpenBytes;

// A source over an in-memory input.
class SourceOver {
 public:
  explicit SourceOver(const std::string& input) : fd_(OpenBytes(input)) { src_->in.Attach(fd_); }
  ~SourceOver() { platform::Close(fd_); }
  Source& operator*() { return *src_; }
  Source* operator->() { return src_.get(); }

 private:
  int fd_;
  std::unique_ptr<Source> src_ = std::make_unique<Source>();
};

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Each logical line's text with the input line counter after it: "text@3|".
std::string LogicalLines(const std::string& input) {
  SourceOver src(input);
  std::string lines;
  while (ReadLogicalLine(*src)) {
    EXPECT_EQ(src->line_text[0], ' ') << "guard space";
    lines += std::string(src->line_text.data() + 1) + "@" + std::to_string(src->input_line) + "|";
  }
  return lines;
}

TEST(ReadLogicalLine, DropsJoinsAndCountsPhysicalLines) {
  const struct {
    const char* name;
    std::string input;
    std::string lines;
  } kCases[] = {
      {"plain lines", "10 A\n20 B\n", "10 A@1|20 B@2|"},
      {"empty and comment lines are dropped but counted", "\n# note\n\n10 A\n", "10 A@4|"},
      {"only dropped lines", "\n#\n#x\n", ""},
      {"a '#' after blanks is no comment", "  # x\n", "  # x@1|"},
      {"continuation joins without a blank", "10 PRINT \\\n  \"A\"\n", "10 PRINT   \"A\"@2|"},
      {"continuation line is never dropped", "10 A\\\n# b\n", "10 A# b@2|"},
      {"continuation chains", "1\\\n2\\\n3\n4\n", "123@3|4@4|"},
      {"empty continuation adds nothing", "10 A\\\n\n20 B\n", "10 A@2|20 B@3|"},
      {"empty continuation exposes an earlier backslash", "10 A\\\\\n\nB\n", "10 AB@3|"},
      {"comment line ending in a backslash does not continue", "# x\\\n10 A\n", "10 A@2|"},
      {"input ends after a backslash", "10 A\\", "10 A@1|"},
      {"input ends after a backslash and lf", "10 A\\\n", "10 A@1|"},
      {"cr lf", "10 A\r\n20 B\r\n", "10 A@1|20 B@2|"},
      {"a lone cr is part of the line", "10 A\r\n\rX\n", "10 A@1|\rX@2|"},
      {"text after ctrl-z is never read", "10 A\n20 B\x1A\n30 C\n", "10 A@1|20 B@2|"},
      {"nul ends the text", std::string("10 A\0\\\n20 B\n", 12), "10 A@1|20 B@2|"},
      // Runs of dropped lines are passed over in blocks of the input: each still counts.
      {"a run of empty lines past a block", std::string(200000, '\n') + "10 A\n", "10 A@200001|"},
      {"a run of cr lf lines past a block", Repeated("\r\n", 100001) + "10 A\n", "10 A@100002|"},
      {"a run of # lines past a block", Repeated("#\n", 100001) + "10 A\n", "10 A@100002|"},
      {"dropped lines of every kind", Repeated("\n\r\n#\n# x\n", 30000) + "10 A\n", "10 A@120001|"},
      {"a cr lf across blocks", std::string(65535, '\n') + "\r\n10 A\n", "10 A@65537|"},
      {"a # line across blocks", std::string(65535, '\n') + "#\n10 A\n", "10 A@65537|"},
      {"a lone cr after a run", std::string(70000, '\n') + "\rX\n", "\rX@70001|"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogicalLines(c.input), c.lines);
  }
}

TEST(ReadLogicalLine, HoldsLogicalLinesTo989Characters) {
  const std::string ok(989, 'x');
  EXPECT_EQ(LogicalLines(ok + "\n"), ok + "@1|");
  EXPECT_EQ(LogicalLines("#" + std::string(5000, 'x') + "\n10 A\n"), "10 A@2|")
      << "a comment line is dropped whole, however long";

  const struct {
    const char* name;
    std::string input;
    const char* message;
  } kTooBig[] = {
      {"990 characters", "\n" + std::string(990, 'x') + "\n", "line 2: line too big for input buffer\n"},
      {"990 from two lines", std::string(500, 'x') + "\\\n" + std::string(490, 'y') + "\n",
       "line 2: line too big for input buffer\n"},
      {"a line longer than a read", std::string(3000, 'x') + "\n10 A\n",
       "line 1: line too big for input buffer\n"},
      {"a continuation longer than its read", "x\\\n" + std::string(3000, 'y') + "\n",
       "line 2: line too big for input buffer\n"},
  };
  for (const auto& c : kTooBig) {
    SCOPED_TRACE(c.name);
    SourceOver src(c.input);
    EXPECT_EQ(FatalMessage([&] { while (ReadLogicalLine(*src)) {} }), c.message);
  }
}

// The numbers and statement texts of the lines, "10=PRINT|".
std::string Numbered(const std::string& input, const ConversionRules& rules = {}) {
  SourceOver src(input);
  if (rules.labels) src->line_number = rules.first_line - rules.step;
  std::string out;
  while (ReadLogicalLine(*src)) {
    char* text = NumberLine(*src, rules.labels ? Numbering::kGenerated : Numbering::kWritten, rules.step);
    out += std::to_string(src->line_number) + "=" + text + "|";
  }
  return out;
}

TEST(NumberLine, ReadsTheLineNumberAndFindsTheStatement) {
  EXPECT_EQ(Numbered("10 PRINT\n0020PRINT\n  30\t  X=1\n40\n"), "10=PRINT|20=PRINT|30=X=1|40=|");
  EXPECT_EQ(Numbered("\t\v\f10 A\n9999 B\n"), "10=A|9999=B|");
}

TEST(NumberLine, RefusesBadNumbers) {
  const struct {
    const char* name;
    std::string input;
    const char* message;
  } kRejected[] = {
      {"no digit", "\n\nPRINT\n", "line 3: missing line number\n"},
      {"blanks only", "   \n", "line 1: missing line number\n"},
      {"comment after blanks", "   # note\n", "line 1: missing line number\n"},
      {"minus sign", "-10 A\n", "line 1: missing line number\n"},
      {"first line 0", "0 END\n", "line 1: line no. not greater than previous one\n"},
      {"equal to the one before", "20 A\n20 B\n", "line 2: line no. not greater than previous one\n"},
      {"smaller than the one before", "20 A\n15 B\n", "line 2: line no. not greater than previous one\n"},
      {"10000", "10 A\n10000 PRINT\n", "line 2: line no. out of range\n"},
      {"twenty digits", "10 A\n12345678901234567890 END\n", "line 2: line no. out of range\n"},
      {"after a continuation", "10 A\nX\\\nY\n", "line 3: missing line number\n"},
  };
  for (const auto& c : kRejected) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FatalMessage([&] { Numbered(c.input); }), c.message);
  }
}

TEST(NumberLine, CountsPhysicalLinesPastTwoToTheThirtyFirst) {
  SourceOver src("#\nx\n");
  src->input_line = 2147483646;  // as after that many dropped lines
  ASSERT_TRUE(ReadLogicalLine(*src));
  EXPECT_EQ(src->input_line, 2147483648LL);
  EXPECT_EQ(FatalMessage([&] { NumberLine(*src, Numbering::kWritten); }), "line 2147483648: missing line number\n");
}

TEST(NumberLine, GeneratesNumbersInLabelsMode) {
  ConversionRules rules;
  rules.labels = true;
  EXPECT_EQ(Numbered("PRINT\n   \n  X\n", rules), "10=PRINT|12=|14=X|");

  rules.first_line = 9990;
  rules.step = 2;
  EXPECT_EQ(FatalMessage([&] { Numbered("A\nA\nA\nA\nA\nA\n", rules); }),
            "Generated line number is >9999 - try using `-s 1 -i 1'\n");
  rules.first_line = 9999;
  rules.step = 1;
  EXPECT_EQ(FatalMessage([&] { Numbered("A\nB\n", rules); }),
            "Generated line number is >9999 - too many lines!\n");
}

TEST(GiveBackLineNumber, LetsTheNextLineHaveTheSameNumber) {
  ConversionRules rules;
  rules.labels = true;
  SourceOver src("A\nB\n");
  src->line_number = 8;
  ASSERT_TRUE(ReadLogicalLine(*src));
  NumberLine(*src, Numbering::kGenerated, rules.step);
  GiveBackLineNumber(*src, rules.step);
  ASSERT_TRUE(ReadLogicalLine(*src));
  NumberLine(*src, Numbering::kGenerated, rules.step);
  EXPECT_EQ(src->line_number, 10);
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

TEST(PositionOf, FindsThePhysicalLineColumnAndOffsetOfEachByte) {
  // "# x" is dropped, "ab\" continues on "cd", which CR LF ends.
  SourceOver src("# x\r\n\nab\\\r\ncd\r\nxyz\n");
  ASSERT_TRUE(ReadLogicalLine(*src));
  ASSERT_STREQ(src->line_text.data() + 1, "abcd");
  const struct {
    int at;
    int line;
    int column;
    std::uint64_t offset;
  } kCases[] = {
      {1, 3, 1, 6}, {2, 3, 2, 7}, {3, 4, 1, 11}, {4, 4, 2, 12},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.at);
    const SourcePosition p = PositionOf(*src, c.at);
    EXPECT_EQ(p.input_line, c.line);
    EXPECT_EQ(p.column, c.column);
    EXPECT_EQ(p.offset, c.offset);
  }
  ASSERT_TRUE(ReadLogicalLine(*src));
  const SourcePosition p = PositionOf(*src, 2);
  EXPECT_EQ(p.input_line, 5);
  EXPECT_EQ(p.offset, 16u);
}

TEST(PositionOf, GivesEachByteToTheLineThatHoldsItWhenEmptyLinesEatBackslashes) {
  // An empty continuation line leaves the line ending in the backslash before,
  // which joins the next line over it: "ab\\", "", "cd" is "abcd".
  SourceOver src("ab\\\\\n\ncd\n");
  ASSERT_TRUE(ReadLogicalLine(*src));
  ASSERT_STREQ(src->line_text.data() + 1, "abcd");
  const SourcePosition c = PositionOf(*src, 3);
  EXPECT_EQ(c.input_line, 3);
  EXPECT_EQ(c.column, 1);
  EXPECT_EQ(c.offset, 6u);
  EXPECT_EQ(PositionOf(*src, 2).input_line, 1);
}

}  // namespace
}  // namespace lintora
