#include "source/labels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/support.h"

namespace lintora {
namespace {

using testing::Convert;
using testing::FatalMessage;

ConversionRules LabelsMode(int start = 10, int step = 2) {
  ConversionRules rules;
  rules.labels = true;
  rules.first_line = start;
  rules.step = step;
  return rules;
}

std::string Labels(const std::string& input) { return Convert(input, LabelsMode()); }

TEST(LabelsMode, NumbersLinesAndResolvesReferences) {
  const struct {
    const char* name;
    std::string input;
    std::string records;
  } kCases[] = {
      {"label-only line names the next line", "@loop:\nPRINT 1\nGOTO @loop\n",
       "10: B2 31|12: 8D 31 30|"},
      {"label-only lines in a row", "@a:\n@b:\nX=1\nGOTO @a:GOTO @b\n",
       "10: 58 D5 31|12: 8D 31 30 3A 8D 31 30|"},
      {"definition with a statement", "PRINT\n@loop: PRINT 1\nGOTO @loop\n",
       "10: B2|12: B2 31|14: 8D 31 32|"},
      {"blanks before a definition", "  @loop:\tPRINT 1\nGOTO @loop\n", "10: B2 31|12: 8D 31 30|"},
      {"a line of blanks is numbered", "   \nGOTO @x\n@x:\n\nEND\n", "10:|12: 8D 31 34|14: 80|"},
      {"name runs to the first colon", "@x y:PRINT 2\nGOTO @x y\n",
       "10: B2 32|12: 8D 31 30|"},
      {"empty name", "@:\nGOTO @\n", "10: 8D 31 30|"},
      {"names keep their case", "@Loop: A\n@loop: B\nGOTO @Loop:GOTO @loop\n",
       "10: 41|12: 42|14: 8D 31 30 3A 8D 31 32|"},
      {"reference before its definition", "GOTO @fin\n@fin: END\n", "10: 8D 31 32|12: 80|"},
      {"label at the end of the input", "GOTO @bye\n@bye:\n", "10: 8D 31 32|"},
      {"a digit after a definition", "@x: 10 PRINT\n", "10: 31 30 B2|"},
      {"blank terminates a name", "ON X GOTO @a ,@b\n@a: A\n@b: B\n",
       "10: A1 58 8D 31 32 2C 31 34|12: 41|14: 42|"},
      {"reference inside a string", "@loop: PRINT \"@loop \"\n", "10: B2 22 31 30 20 22|"},
      {"escaped at sign stays", "PRINT \"1\\@2\"\n",
       "10: B2 22 31 40 32 22|warnings:line 1: warning: unknown escape `@', inserting literally\n"},
      {"longest name after the shorter", "@lo: A\n@loop: B\nGOTO @loop:GOTO @lo\n",
       "10: 41|12: 42|14: 8D 31 32 3A 8D 31 30|"},
      {"keyword-free names resolve", "@toend: A\n@loop1: B\nGOTO @toend:GOTO @loop1\n",
       "10: 41|12: 42|14: 8D 31 30 3A 8D 31 32|"},
      {"comment after a longer reference", "@s:\nGOSUB @s REM calls @s\n",
       "10: 91 31 30 93 43 41 4C 4C 53 20 40 53|"},
      {"comment after a shorter reference", "@sub:\nGOSUB @sub REM calls @sub\n",
       "10: 91 31 30 93 43 41 4C 4C 53 20 40 53 55 42|"},
      {"empty input", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Labels(c.input), c.records);
  }
}

TEST(LabelsMode, FollowsTheStartAndStepSettings) {
  EXPECT_EQ(Convert("A\n@x:\nB\nGOTO @x\n", LabelsMode(100, 5)), "100: 41|105: 42|110: 8D 31 30 35|");
  EXPECT_EQ(Convert("A\nGOTO @x\n@x:\n", LabelsMode(0, 1)), "0: 41|1: 8D 32|");
  EXPECT_EQ(Convert("A\n@x:\n", LabelsMode(9998)), "Generated line number is >9999 - try using `-s 1 -i 1'\n")
      << "a label-only line is numbered before it gives its number back";
}

TEST(LabelsMode, AsTypedALineOfBlanksGivesItsNumberToTheNextInBothPasses) {
  ConversionRules rules = LabelsMode();
  rules.as_typed = true;
  // Typed in, a line of blanks would be its number alone: it stores nothing,
  // and every label after it names the line it is defined on.
  EXPECT_EQ(Convert("@a: PRINT \"A\"\n   \n@b: GOTO @a\nGOTO @b\n", rules),
            "10: B2 20 22 41 22|12: 8D 20 31 30|14: 8D 20 31 32|");
  EXPECT_EQ(Convert("\t\n@x:\n \nGOTO @x\n", rules), "10: 8D 20 31 30|");
}

TEST(LabelsMode, RefusesBadLabels) {
  const struct {
    const char* name;
    std::string input;
    const char* message;
  } kCases[] = {
      {"line number", "A\n10 PRINT\n", "line 2: line number used in labels mode\n"},
      {"no colon", "@loop\n", "line 1: incomplete label definition\n"},
      {"33 bytes", "@" + std::string(33, 'n') + ":\n", "line 1: label too long\n"},
      {"redefined", "@loop:\nA\n@loop:\n", "line 3: attempt to redefine label\n"},
      {"redefined on a continued line: the last of its lines", "@a:\nA\n  @a: PRINT \\\n1\n",
       "line 4: attempt to redefine label\n"},
      {"undefined", "GOTO @nowhere\n", "line 1: undefined label\n"},
      {"comma ends no name", "@a:\n@b:\nON X GOTO @a,@b\n", "line 3: undefined label\n"},
      {"quote ends no name", "@loop:\nPRINT \"@loop\"\n", "line 2: undefined label\n"},
      {"at sign in a string", "PRINT \"1@2\"\n", "line 1: undefined label\n"},
      {"keyword inside a name", "@to_end: END\nGOTO @to_end\n", "line 2: undefined label\n"},
      {"a keyword name", "@end:\nGOTO @end\n", "line 2: undefined label\n"},
      {"case matters", "@loop:\nGOTO @LOOP\n", "line 2: undefined label\n"},
      {"pass-2 error names its own line", "\n# x\nA\nGOTO @y\n", "line 4: undefined label\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Labels(c.input), c.message);
  }
  EXPECT_EQ(Labels("@" + std::string(32, 'n') + ": A\n"), "10: 41|") << "32 bytes are accepted";
}

TEST(LabelsMode, Takes1999LabelsAndRefusesThe2000th) {
  std::string input;
  for (int i = 0; i < 1999; ++i) input += "@l" + std::to_string(i) + ":\n";
  input += "GOTO @l1998\n";
  EXPECT_EQ(Convert(input, LabelsMode(1, 1)), "1: 8D 31|");
  EXPECT_EQ(Convert(input + "@l0:\n", LabelsMode(1, 1)), "line 2001: too many labels\n")
      << "the count is tested before the duplicates";
}

TEST(FindReference, PrefersTheEarliestDefinitionThatFits) {
  auto table = std::make_unique<LabelTable>();
  auto define = [&](const char* name, int line) {
    auto src = std::make_unique<Source>();
    src->line_number = line;
    std::string text = std::string("@") + name + ":X";
    TakeLabelDefinition(*table, *src, LabelsMode().step, text.data(), 1);
  };
  define("a b", 10);
  define("a", 20);
  EXPECT_EQ(FindReference(*table, "a b"), 0) << "'a b' was defined first";
  table = std::make_unique<LabelTable>();
  define("a", 20);
  define("a b", 10);
  EXPECT_EQ(FindReference(*table, "a b"), 0) << "'a' was defined first and fits before the blank";
  EXPECT_EQ(FindReference(*table, "ab"), -1);
  EXPECT_EQ(FindReference(*table, "a"), 0);
}

TEST(ResolveLabels, GivesTheSubstitutedTextRoomToGrow) {
  // Each "@:" of two bytes becomes "1000:", five bytes.
  std::string repeated;
  for (int i = 0; i < 490; ++i) repeated += "@:";
  EXPECT_EQ(Convert("@:\nX" + repeated + "\n", LabelsMode(1000, 1)), "line 2: line too big\n");
  const std::string fits = "@:\nX" + repeated.substr(0, 800) + " REM end\n";
  // X, 400 times 1000: as written out, then the comment keyword and its text.
  std::string body = "58";
  for (int i = 0; i < 400; ++i) body += " 31 30 30 30 3A";
  EXPECT_EQ(Convert(fits, LabelsMode(1000, 1)), "1000: " + body + " 93 45 4E 44|") << "the comment follows the text";
}

// Each byte of the substituted text knows where it came from in the text as
// written: a line number's digits from the '@' of the reference, the
// comment's bytes from theirs, and the end from the text's end.
TEST(ResolveLabels, TellsWhereEachByteCameFrom) {
  auto table = std::make_unique<LabelTable>();
  auto src = std::make_unique<Source>();
  src->line_number = 1000;
  std::string definition = "@verylong:X";
  TakeLabelDefinition(*table, *src, LabelsMode().step, definition.data(), 1);
  const struct {
    const char* name;
    std::string text;
    int comment;  // its position, -1 for none
    const char* resolved;
    std::vector<int> from;  // each byte's, and the end's
  } kCases[] = {
      {"a reference, then more text", "GOTO @verylong:X", -1, "GOTO 1000:X", {0, 1, 2, 3, 4, 5, 5, 5, 5, 14, 15, 16}},
      {"an escaped @ is itself", "A\\@B", -1, "A\\@B", {0, 1, 2, 3, 4}},
      {"the comment after a reference", "@verylong R", 10, "1000 R", {0, 0, 0, 0, 9, 10, 11}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text = " " + c.text;  // a byte before the text, as before a line's statement
    char* comment = c.comment < 0 ? nullptr : text.data() + 1 + c.comment;
    const char kept = comment != nullptr ? *comment : '\0';
    if (comment != nullptr) *comment = '\0';
    std::array<char, kResolvedSize> resolved{};
    std::vector<int> from(kResolvedSize, -1);
    char* moved = ResolveLabels(*table, 2, text.data() + 1, comment, resolved, nullptr, from.data());
    if (moved != nullptr) *moved = kept;
    EXPECT_STREQ(resolved.data(), c.resolved);
    from.resize(std::strlen(resolved.data()) + 1);
    EXPECT_EQ(from, c.from);
  }
}

}  // namespace
}  // namespace lintora
