// The reading of a stored line: zones and tokens as the machine reads the
// body, and where each token's text stands in the line as written.
#include "tokenizer/reading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"
#include "tokenizer/statement.h"

namespace lintora {
namespace {

using testing::Unhex;

// The tokens as words: K (keyword, its value in hex), L (line number, its value), N (name),
// # (number), S (string), O (other); each with its body span.
std::string Tokens(const char* hex, Machine machine) {
  const std::string body = Unhex(hex);
  const StoredReading r = ReadStored(reinterpret_cast<const unsigned char*>(body.data()), body.size(), machine);
  std::string out;
  for (const Token& t : r.tokens) {
    static constexpr char kKinds[] = "KL#NSO";
    out += (out.empty() ? "" : " ") + std::string(1, kKinds[static_cast<int>(t.kind)]) + std::to_string(t.at) + "+" +
           std::to_string(t.length);
    if (t.kind == TokenKind::kKeyword) out += "=" + testing::Hex(reinterpret_cast<const unsigned char*>(body.data()) + t.at, 1);
    if (t.kind == TokenKind::kLineNumber) out += "=" + std::to_string(t.value) + "@" + std::to_string(t.keyword);
  }
  for (const int k : r.computed) out += " ?" + std::to_string(k);
  return out;
}

// The zones as one letter a byte: c code, s string, d DATA text, r comment.
std::string Zones(const char* hex, Machine machine) {
  const std::string body = Unhex(hex);
  const StoredReading r = ReadStored(reinterpret_cast<const unsigned char*>(body.data()), body.size(), machine);
  std::string out;
  for (const Zone z : r.zones) out += "csdr"[static_cast<int>(z)];
  return out;
}

TEST(ReadStored, ReadsTheTokensAsTheMachineDoes) {
  const struct {
    const char* name;
    const char* body;
    Machine machine;
    const char* tokens;
  } kCases[] = {
      {"names, a suffix, a number", "41 42 31 24 D5 32 2E 35 45 CE 33", Machine::kLaser, "N0+4 K4+1=D5 #5+6"},
      {"a string, one left open", "B2 22 41 22 3B 22 42", Machine::kLaser, "K0+1=B2 S1+3 O4+1 S5+2"},
      {"GOTO a list", "A1 41 8D 31 30 2C 32 30", Machine::kLaser, "K0+1=A1 N1+1 K2+1=8D L3+2=10@2 O5+1 L6+2=20@2"},
      {"a list that stops at a name", "8D 31 30 2C 41", Machine::kLaser, "K0+1=8D L1+2=10@0 O3+1 N4+1"},
      {"LIST a range", "B4 31 30 CE 32 30", Machine::kLaser, "K0+1=B4 L1+2=10@0 K3+1=CE L4+2=20@0"},
      {"a computed GOTO", "8D 41 CF 31 30", Machine::kLaser, "K0+1=8D N1+1 K2+1=CF #3+2 ?0"},
      {"THEN with a statement", "8F 41 CA B2 31", Machine::kLaser, "K0+1=8F N1+1 K2+1=CA K3+1=B2 #4+1"},
      {"a number past any line", "8D 39 39 39 39 39 39", Machine::kLaser, "K0+1=8D L1+6=99999@0"},
      {"DATA: its keywords, not in quotes", "88 A1 2C 22 BD 3A 22 3A 8D 35", Machine::kLaser,
       "K0+1=88 K1+1=A1 O7+1 K8+1=8D L9+1=5@8"},
      {"the comment keyword, nothing after it", "3A 93 FB 8D 31 30", Machine::kLaser, "O0+1 K1+1=93"},
      {"an extended name on the Colour Genie", "FF 80 32", Machine::kGenie, "K0+2=FF #2+1"},
      {"blanks are no tokens", "8D 20 31 30 20 3A", Machine::kLaser, "K0+1=8D L2+2=10@0 O5+1"},
      {"IF's comma for THEN", "8F 41 D5 31 2C 20 31 31", Machine::kLaser, "K0+1=8F N1+1 K2+1=D5 #3+1 O4+1 L6+2=11@0"},
      {"IF's comma after one in parentheses", "8F 41 28 31 2C 32 29 2C 39", Machine::kLaser,
       "K0+1=8F N1+1 O2+1 #3+1 O4+1 #5+1 O6+1 O7+1 L8+1=9@0"},
      {"IF's comma, then a statement", "8F 41 2C B2 31 2C 32", Machine::kLaser, "K0+1=8F N1+1 O2+1 K3+1=B2 #4+1 O5+1 #6+1"},
      {"a comma after THEN is no jump", "8F 41 CA B2 31 2C 32", Machine::kLaser, "K0+1=8F N1+1 K2+1=CA K3+1=B2 #4+1 O5+1 #6+1"},
      {"DELETE on the Laser, whose table leaves it blank", "B6 35 30 CE 36 30", Machine::kLaser,
       "K0+1=B6 L1+2=50@0 K3+1=CE L4+2=60@0"},
      {"RESUME on the Laser", "9F 35 30", Machine::kLaser, "K0+1=9F L1+2=50@0"},
      {"EDIT's code is the Laser's MODE", "9D 31", Machine::kLaser, "K0+1=9D #1+1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tokens(c.body, c.machine), c.tokens);
  }
  EXPECT_EQ(Zones("B2 22 3A 22 3A 88 20 22 3A 22 2C 41 3A 93 20 22", Machine::kLaser), "csssccddddddccrr")
      << "a string, DATA text to the colon outside quotes, then the comment";
}

// Converts `text` on the Laser into `buffers` (lintora's own way or as
// typed); the text position of each body byte and of its end.
std::vector<int> Converted(const char* text, bool as_typed, StatementBuffers& buffers) {
  buffers.map_text = true;
  const int size = ConvertStatement(text, Machine::kLaser, nullptr, 1, buffers, Warnings(), as_typed);
  return std::vector<int>(buffers.text_at.begin(), buffers.text_at.begin() + size);
}

// Where each keyword's text stands, from the positions the conversion gives
// each body byte: lintora's own and typing's.
TEST(KeywordsInText, GivesEachKeywordsOwnText) {
  const struct {
    const char* name;
    const char* text;
    bool as_typed;
    const char* spans;
  } kCases[] = {
      {"blanks after a keyword left out", "PRINT  A:GOTO 10", false, "PRINT GOTO"},
      {"a keyword inside letters, typed", "FORI=1TO3", true, "FOR = TO"},
      {"ELSE typed, its colon added", "IF A THEN 10 ELSE 20", true, "IF THEN ELSE"},
      {"' typed as :REM'", "A=1 ' NOTE", true, "= '"},
      {"GO TO typed", "GO TO 10", true, "GO TO"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StatementBuffers buffers;
    const std::vector<int> text_at = Converted(c.text, c.as_typed, buffers);
    const int size = static_cast<int>(text_at.size());
    const StoredReading reading = ReadStored(buffers.body_bytes.data(), static_cast<std::size_t>(size - 1), Machine::kLaser);
    std::string spans;
    for (const MachineToken& k : KeywordsInText(reading, text_at, reinterpret_cast<const unsigned char*>(c.text))) {
      spans += (spans.empty() ? "" : " ") + std::string(c.text + k.at, static_cast<std::size_t>(k.length));
    }
    EXPECT_EQ(spans, c.spans);
  }
}

// The zones of the text as written, from the body it makes: as typed, blanks
// and all; in lintora's own mode through the bytes it drops.
TEST(ZonesInText, GivesEachCharacterTheZoneOfTheByteItMakes) {
  const struct {
    const char* text;
    bool as_typed;
    const char* zones;  // c code, s string, d DATA text, r comment
  } kCases[] = {
      {"PRINT \"A B\":DATA X,Y:REM Z", true, "ccccccssssscccccddddccccrr"},
      {"PRINT  \"A\\::\":DATA X", false, "cccccccssssssccccccd"},
      {"A=1 ' NOTE", true, "ccccrrrrrr"},
      {"PRINT \"A\"  :X", false, "ccccccssscccc"},  // the blanks dropped after a string stand outside it
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    StatementBuffers buffers;
    const std::vector<int> text_at = Converted(c.text, c.as_typed, buffers);
    const int size = static_cast<int>(text_at.size());
    const StoredReading reading = ReadStored(buffers.body_bytes.data(), static_cast<std::size_t>(size - 1), Machine::kLaser);
    const int length = static_cast<int>(std::strlen(c.text));
    std::vector<TextZone> in_text(static_cast<std::size_t>(length));
    ZonesInText(reading, buffers.body_bytes.data(), text_at.data(), reinterpret_cast<const unsigned char*>(c.text), length,
                false, in_text.data());
    std::string zones;
    for (const TextZone z : in_text) zones += "csdrl"[static_cast<int>(z)];
    EXPECT_EQ(zones, c.zones);
  }
}

}  // namespace
}  // namespace lintora
