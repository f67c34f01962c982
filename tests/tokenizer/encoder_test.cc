/*
 * Checks how a marked statement text becomes the bytes of a stored line, from single characters
 * and block graphic pairs up to whole statements. Most cases go through Encode, which runs
 * EncodeStatement into a local buffer and returns the body as spaced hex, so an expectation reads
 * like a memory dump. Warnings travel separately through a temporary stream, and refusals arrive
 * as a FatalError message or, in the last test, as a Refusal value.
 */
#include "tokenizer/encoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "support/support.h"
#include "tokenizer/marking.h"
#include "tokenizer/statement.h"

namespace lintora {
namespace {

using testing::FatalMessage;
using testing::Hex;
using testing::Unhex;

// Encodes a statement text given as spaced hex; warnings land in `warnings`.
std::string Encode(const std::string& text, std::string* warnings = nullptr, int line = 7) {
  std::array<unsigned char, kOutBufSize> body_bytes{};
  std::FILE* sink = testing::TempStream();
  // The count includes the closing 0x00, so an empty text still gives 1, and the hex below covers
  // n - 1 bytes.
  int n = EncodeStatement(text.c_str(), line, body_bytes, sink);
  if (warnings != nullptr) {
    // The stream stands at its end after the writes, so it must be rewound before reading.
    // Clearing the string lets one test reuse it for several calls.
    std::rewind(sink);
    char chunk[256];
    warnings->clear();
    while (std::fgets(chunk, sizeof chunk, sink) != nullptr) *warnings += chunk;
  }
  std::fclose(sink);
  EXPECT_EQ(body_bytes[n - 1], 0) << "terminator";
  return Hex(body_bytes.data(), static_cast<std::size_t>(n - 1));
}

// The flag selects the form used inside a string: a lower-case letter becomes its capital with the
// top bit set ('a' gives 0x41 + 0x80 = 0xC1), and operators stay plain. Without it letters become
// capitals and operators become keyword codes.
TEST(MachineCharacter, EncodesOneCharacter) {
  EXPECT_EQ(MachineCharacter('a', true), 0xC1);
  EXPECT_EQ(MachineCharacter('z', true), 0xDA);
  EXPECT_EQ(MachineCharacter('+', true), '+');
  EXPECT_EQ(MachineCharacter('a', false), 'A');
  EXPECT_EQ(MachineCharacter('Q', false), 'Q');
  const char* operators = "+-*/>=<";
  // Paired with the operators by position; the codes jump from 0xD0 for '/' to 0xD4 for '>', so
  // they can't be computed by counting up.
  const unsigned char codes[] = {0xCD, 0xCE, 0xCF, 0xD0, 0xD4, 0xD5, 0xD6};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(MachineCharacter(operators[i], false), codes[i]) << operators[i];
  EXPECT_EQ(MachineCharacter('^', false), '^');
  EXPECT_EQ(MachineCharacter(0xB2, false), 0xB2);
}

TEST(BlockGraphic, GivesEachPairItsCode) {
  // Left half, right half: ':' both quarters, '\'' the upper, '.' the lower,
  // ' ' neither; "!!" the cell with none marked.
  const struct {
    const char* escape;
    int code;
  } kPairs[] = {
      {"\\::", 0x80}, {"\\:'", 0x81}, {"\\':", 0x82}, {"\\''", 0x83}, {"\\:.", 0x84}, {"\\: ", 0x85},
      {"\\'.", 0x86}, {"\\' ", 0x87}, {"\\.:", 0x88}, {"\\.'", 0x89}, {"\\ :", 0x8A}, {"\\ '", 0x8B},
      {"\\..", 0x8C}, {"\\. ", 0x8D}, {"\\ .", 0x8E}, {"\\!!", 0x8F},
  };
  for (const auto& c : kPairs) {
    SCOPED_TRACE(c.escape);
    EXPECT_EQ(BlockGraphic(c.escape, 1), c.code);
  }
  // Two blanks are refused although they too would mark nothing, since "!!" is the spelling for
  // that; '!' can't pair with another half, and a text ending after one half is incomplete.
  for (const char* bad : {"\\  ", "\\!:", "\\:"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(FatalMessage([&] { BlockGraphic(bad, 12); }), "line 12: invalid block graphics escape\n");
  }
}

// The percent results all equal the byte's usual code with 0xC0 set: a blank gives 0x20 + 0xC0 =
// 0xE0, and '*' gives 0xCF outside a string but 0xEA inside one. The 0x01 bytes fill the room of a
// shortened keyword and are dropped. After 0x93 blanks stay and escapes lose their meaning, but
// 0x93 behind 0xFF is an extended keyword and opens no comment.
TEST(EncodeStatement, EncodesCharactersStringsAndEscapes) {
  const struct {
    const char* name;
    std::string text;
    const char* body;
  } kCases[] = {
      {"blanks dropped, operators coded", "a = b + 1", "41 D5 42 CD 31"},
      {"string with percent escape", "\"Hi, %a!\"", "22 48 C9 2C 20 C1 21 22"},
      {"block graphics in a string", "\"\\::\\ .\\!!\"", "22 80 8E 8F 22"},
      {"percent of an operator", "x%*", "58 CF"},
      {"percent of an operator in a string", "\"x%*\"", "22 D8 EA 22"},
      {"percent of a blank", "% x", "E0 58"},
      {"percent of a quote", "\"%\"x\"", "22 E2 D8 22"},
      {"escaped quote opens no string", "\\\"ab c\"", "C0 41 42 43 22"},
      {"empty", "", ""},
      {"only dropped bytes", " \t\x01 \x01", ""},
      {"tab in a string", "\"a\tb\"", "22 C1 C2 22"},
      {"comment text", Unhex("93 01 01 01") + "a+b \"c d\" %x", "93 41 CD 42 20 22 C3 20 C4 22 20 25 58"},
      {"backslash in a comment", Unhex("93") + "\\q", "93 5C 51"},
      {"percent of a keyword code", "%" + Unhex("B2"), "F2"},
      {"percent of a marked and", "%" + Unhex("D2 01 01"), "D2"},
      {"percent of the comment code", "%" + Unhex("93") + "a", "D3 41"},
      {"percent at the end", "x%", "58 C0"},
      {"backslash at the end", "x\\", "58 5C"},
      {"extended keyword passes through", Unhex("FF 80 01 01 01 01") + "1", "FF 80 31"},
      {"renum opens no comment", Unhex("FF 93 01 01 01") + "a b", "FF 93 41 42"},
      {"percent before an extended keyword", "%" + Unhex("FF 93 01 01 01") + "a b", "FF 93 41 42"},
      {"digits and symbols unchanged", "x$=\"1 ?\";", "58 24 D5 22 31 20 3F 22 3B"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string warnings;
    EXPECT_EQ(Encode(c.text, &warnings), c.body);
    EXPECT_EQ(warnings, "");
  }
}

TEST(EncodeStatement, WarnsAboutUnknownEscapesAndGoesOn) {
  std::string warnings;
  // An unknown escape inserts its character raw: 'q' stays lower case as 71 and the escaped '+'
  // stays 2B, while the bare '+' between them becomes CD.
  EXPECT_EQ(Encode("\\q+\\+", &warnings, 3), "71 CD 2B");
  EXPECT_EQ(warnings,
            "line 3: warning: unknown escape `q', inserting literally\n"
            "line 3: warning: unknown escape `+', inserting literally\n");
  EXPECT_EQ(Encode("\\" + Unhex("FB"), &warnings, 4), "FB");
  EXPECT_EQ(warnings, "line 4: warning: unknown escape `\xFB', inserting literally\n");
}

TEST(EncodeStatement, RefusesBadBlockGraphics) {
  for (const char* text : {"\\  ", "\\!:", "x\\:"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FatalMessage([&] { Encode(text, nullptr, 9); }), "line 9: invalid block graphics escape\n");
  }
  EXPECT_EQ(FatalMessage([&] { Encode("\\:" + Unhex("FB"), nullptr, 9); }),
            "line 9: invalid block graphics escape\n")
      << "a marked apostrophe is no block character";
}

TEST(EncodeStatement, HoldsTheBodyTo2039Bytes) {
  // The longest body accepted, not counting its 0x00.
  EXPECT_EQ(Encode(std::string(2039, 'X')), Hex(std::string(2039, 'X')));
  EXPECT_EQ(FatalMessage([] { Encode(std::string(2040, 'X'), nullptr, 5); }), "line 5: line too big\n");
  // The blank would add nothing to the body, yet the full buffer is noticed before the blank is
  // looked at.
  EXPECT_EQ(FatalMessage([] { Encode(std::string(2039, 'X') + " ", nullptr, 5); }),
            "line 5: line too big\n")
      << "the limit comes before a step that would drop its byte";
}

// A caller that only asks whether a text converts gets the same refusal as
// a message, and the run goes on.
TEST(ConvertStatement, GivesItsRefusalAsAnAnswerToACallerThatAsks) {
  const struct {
    const char* name;
    std::string text;
    bool as_typed;
    const char* message;
  } kCases[] = {
      {"a bad block escape", "PRINT \"\\!:\"", false, "line 4: invalid block graphics escape\n"},
      {"as typed, a bad block escape", "PRINT \"\\!:\"", true, "line 4: invalid block graphics escape\n"},
      {"as typed, a body too big", std::string(2040, 'X'), true, "line 4: line too big\n"},
      {"a good line", "PRINT 1", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto buffers = std::make_unique<StatementBuffers>();
    int n = 0;
    const Refusal refusal = RefusalOf(
        [&] { n = ConvertStatement(c.text.c_str(), Machine::kLaser, nullptr, 4, *buffers, nullptr, c.as_typed); });
    EXPECT_EQ(refusal.message, c.message);
    // A refusal leaves n at 0, as the assignment never happens; a converted line has at least its
    // terminator.
    EXPECT_TRUE(refusal.refused() || n > 0);
  }
  // A body over 2039 bytes, which only a text grown by its label references
  // gives lintora's encoder (the text itself is held to a line).
  std::array<unsigned char, kOutBufSize> body{};
  const Refusal refusal = RefusalOf([&] { EncodeStatement(std::string(2040, 'X').c_str(), 4, body, nullptr); });
  EXPECT_EQ(refusal.message, "line 4: line too big\n");
  // The Refusal carries an identifier beside the message, so callers can tell problems apart
  // without comparing text.
  EXPECT_EQ(refusal.problem.id, "line-too-big");
}

}  // namespace
}  // namespace lintora
