/*
 * Checks the step that replaces keywords by their codes before a statement is encoded.
 * MarkKeywords writes a marked copy of the same length and cuts it with a zero byte where a
 * comment keyword begins; RestoreComment then puts the comment's code back over that byte. Marked
 * runs the two in that order and returns hex for the table tests. MarkedCodes is checked last: it
 * compares the statement with its marked copy to tell marking bytes from bytes that were written
 * that way.
 */
#include "tokenizer/marking.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::Hex;

// The statement text after marking and restoring the comment, up to its
// final NUL (the comment text included).
std::string Marked(const std::string& statement, bool extended = false) {
  std::array<char, 1024> marked{};
  char* comment = MarkKeywords(statement.c_str(), marked.data(), extended ? Machine::kGenie : Machine::kLaser);
  // Called even when there is no comment, so it has to accept the null pointer that MarkKeywords
  // returns then. It must come before strlen, which would otherwise stop at the cut and lose the
  // comment.
  RestoreComment(comment);
  return Hex(reinterpret_cast<unsigned char*>(marked.data()), std::strlen(marked.data()));
}

// A keyword keeps its width: the code takes the first byte and 01 fills the rest, along with one
// blank after it. So "print " is B2 and five 01s, and "REM  two" keeps its second blank. The
// opening parenthesis belongs to TAB's spelling and is covered too. An operator left unmarked, as
// in a=b, isn't lost, since the encoder codes it later; an unmarked power sign stays 5E there.
TEST(MarkKeywords, MarksWholeWordsInTableOrder) {
  const struct {
    const char* statement;
    const char* marked;
  } kCases[] = {
      {"print \"hi\":goto 10", "B2 01 01 01 01 01 22 68 69 22 3A 8D 01 01 01 01 31 30"},
      {"PrInT X", "B2 01 01 01 01 01 58"},
      {"print \"goto\"", "B2 01 01 01 01 01 22 67 6F 74 6F 22"},
      {"print \"a:goto 10", "B2 01 01 01 01 01 22 61 3A 67 6F 74 6F 20 31 30"},
      {"x=1:rem hello world", "78 3D 31 3A 93 01 01 01 68 65 6C 6C 6F 20 77 6F 72 6C 64"},
      {"REM  two", "93 01 01 01 20 74 77 6F"},
      {"remark", "72 65 6D 61 72 6B"},
      {"premium=1:rem x print", "70 72 65 6D 69 75 6D 3D 31 3A 93 01 01 01 78 20 B2 01 01 01 01"},
      {"print \"rem\":rem print", "B2 01 01 01 01 01 22 72 65 6D 22 3A 93 01 01 01 70 72 69 6E 74"},
      {"a^2", "61 5E 32"},
      {"a ^ 2", "61 20 D1 01 32"},
      {"2^3", "32 D1 33"},
      {"a=b", "61 3D 62"},
      {"a<>b", "61 D6 3E 62"},
      {"tab(x)", "74 61 62 28 78 29"},
      {"tab(5)", "BC 01 01 01 35 29"},
      {"1+instr(a$,b$)", "31 CD C5 01 01 01 01 28 61 24 2C 62 24 29"},
      {"1+sin(x)", "31 2B E2 01 01 28 78 29"},
      {"fori=1to10", "66 6F 72 69 3D 31 BD 01 31 30"},
      {"x=-1", "78 3D CE 31"},
      {"lprint a", "AF 01 01 01 01 01 01 61"},
      {"copy", "96 01 01 01"},
      {"point(1,2)", "C6 01 01 01 01 28 31 2C 32 29"},
      {"sound 1,2", "9E 01 01 01 01 01 31 2C 32"},
      {"verify", "98 01 01 01 01 01"},
      {"' hello", "FB 01 68 65 6C 6C 6F"},
      {"'hello", "27 68 65 6C 6C 6F"},
      {"data 1,2,goto", "88 01 01 01 01 31 2C 32 2C 8D 01 01 01"},
      {"goto @end", "8D 01 01 01 01 40 80 01 01"},
      {"def fna(x)", "B0 01 01 01 66 6E 61 28 78 29"},
      {"rem", "93 01 01"},
      {"x:rem\ttab", "78 3A 93 01 01 09 74 61 62"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(Marked(c.statement), c.marked);
  }
}

// An extended keyword takes two bytes, FF and its code, before the 01 filling, so joy becomes FF
// 83 01 and the length still holds. The extended meaning wins on the Colour Genie: sound is FF 91
// there and 9E on the Laser. Spellings with one-byte codes, such as copy and error, are marked for
// either machine.
TEST(MarkKeywords, MarksExtendedNamesOnlyForTheColourGenie) {
  const struct {
    const char* statement;
    const char* laser;
    const char* genie;
  } kCases[] = {
      {"colour 1", "63 6F 6C 6F 75 72 20 31", "FF 80 01 01 01 01 01 31"},
      {"fcolou 2", "66 63 6F 6C 6F 75 20 32", "FF 81 01 01 01 01 01 32"},
      {"circle", "63 69 72 63 6C 65", "FF 89 01 01 01 01"},
      {"joy", "6A 6F 79", "FF 83 01"},
      {"renum:print", "72 65 6E 75 6D 3A B2 01 01 01 01", "FF 93 01 01 01 3A B2 01 01 01 01"},
      {"nbgrd", "6E 62 67 72 64", "FF 99 01 01 01"},
      {"color 3", "97 01 01 01 01 01 33", "97 01 01 01 01 01 33"},
      // The Laser's SOUND and VERIFY are the Colour Genie's extended keywords.
      {"sound", "9E 01 01 01 01", "FF 91 01 01 01"},
      {"verify 1", "98 01 01 01 01 01 01 31", "FF 97 01 01 01 01 01 31"},
      {"error 2", "9E 01 01 01 01 01 32", "9E 01 01 01 01 01 32"},
      {"defstr a", "98 01 01 01 01 01 01 61", "98 01 01 01 01 01 01 61"},
      {"copy", "96 01 01 01", "96 01 01 01"},
      {"point(1", "C6 01 01 01 01 28 31", "C6 01 01 01 01 28 31"},
      {"colours", "63 6F 6C 6F 75 72 73", "63 6F 6C 6F 75 72 73"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(Marked(c.statement, false), c.laser);
    EXPECT_EQ(Marked(c.statement, true), c.genie);
  }
}

TEST(MarkKeywords, GivesTheCommentPositionWhereTheMarkedTextNowEndsAndLeavesTheTextAlone) {
  const char text[] = "x=1:rem hi";
  std::array<char, 1024> marked{};
  char* comment = MarkKeywords(text, marked.data(), Machine::kLaser);
  // "x=1:" is four bytes, so the comment keyword begins at offset 4, and the zero byte there makes
  // the marked text end before it.
  ASSERT_EQ(comment, marked.data() + 4);
  EXPECT_STREQ(marked.data(), "x=1:");
  EXPECT_STREQ(text, "x=1:rem hi");
  // The second call reuses the buffer, and the old pointer still points into it. Offset 4 now
  // holds the last filling byte of print, which RestoreComment overwrites with 93.
  EXPECT_EQ(MarkKeywords("print", marked.data(), Machine::kLaser), nullptr);
  RestoreComment(comment);
  // The cast is needed where char is signed, as 0x93 would otherwise compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(marked[4]), 0x93);
}

// What the checker reads of a line's keywords: each one's code where it
// begins and nothing at the rest of its bytes, whether the comment's code is
// written back or still cut off; every other byte as written.
TEST(MarkedCodes, GivesEachKeywordsCodeAtItsFirstByteAndNothingAtTheRest) {
  // The statement with a written 01 is built from two literals because a hex escape takes in every
  // hex digit after it, and the b would become part of the number. That byte is the same in both
  // texts and stays 01, while the filling of a marked keyword differs from the statement and
  // becomes 00.
  const struct {
    const char* name;
    std::string statement;
    Machine machine;
    bool restored;  // the comment keyword's code written back
    const char* codes;
  } kCases[] = {
      {"keywords and the blanks after them, past sixteen bytes", "print \"hi\":goto 10", Machine::kLaser, true,
       "B2 00 00 00 00 00 22 68 69 22 3A 8D 00 00 00 00 31 30"},
      {"a short line", "x=1", Machine::kLaser, true, "78 3D 31"},
      {"the comment cut off", "x=1:rem hello world, longer", Machine::kLaser, false,
       "78 3D 31 3A 93 00 00 00 68 65 6C 6C 6F 20 77 6F 72 6C 64 2C 20 6C 6F 6E 67 65 72"},
      {"the comment written back", "x=1:rem hello", Machine::kLaser, true, "78 3D 31 3A 93 00 00 00 68 65 6C 6C 6F"},
      {"an extended keyword", "colour 1:print 2 3 4 5 6 7", Machine::kGenie, true,
       "FF 80 00 00 00 00 00 31 3A B2 00 00 00 00 00 32 20 33 20 34 20 35 20 36 20 37"},
      {"0x01 and codes as written stay", std::string("a\x01") + "b\x93\xFF\x80 and more text past 16", Machine::kLaser,
       true, "61 01 62 93 FF 80 20 D2 00 00 00 6D 6F 72 65 20 74 65 78 74 20 70 61 73 74 20 31 36"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::array<char, 1024> marked{};
    char* comment = MarkKeywords(c.statement.c_str(), marked.data(), c.machine);
    // When this is skipped the marked copy still has its zero byte at the comment, and MarkedCodes
    // must give 93 at that place all the same.
    if (c.restored) RestoreComment(comment);
    std::array<unsigned char, 1024> codes{};
    const auto length = static_cast<int>(c.statement.size());
    // The length comes from the statement, because a marked copy with its comment cut off looks
    // shorter than it is: only 4 bytes for "x=1:rem hello world, longer".
    MarkedCodes(c.statement.c_str(), marked.data(), length, codes.data());
    EXPECT_EQ(Hex(codes.data(), static_cast<std::size_t>(length)), c.codes);
    // Nothing but zero may stand just past the last code.
    EXPECT_EQ(codes[static_cast<std::size_t>(length)], 0);
  }
}

}  // namespace
}  // namespace lintora
