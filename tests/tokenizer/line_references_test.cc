/*
 * Checks which numbers in an encoded body are taken as line numbers, and which jumps are reported
 * as computed. References turns a hex body into bytes, runs LineReferences for one machine and
 * flattens both result lists into one string, which the table compares.
 */
#include "tokenizer/line_references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace lintora {
namespace {

using testing::Unhex;

// The references of a body as "at:length:target" words; computed ones as "?KEYWORD".
std::string References(const char* hex, Machine machine) {
  const std::string body = Unhex(hex);
  std::vector<ComputedReference> computed;
  // Plain references are returned, while computed ones are added to the vector passed in.
  const auto found =
      LineReferences(reinterpret_cast<const unsigned char*>(body.data()), body.size(), machine, computed);
  std::string out;
  for (const LineReference& r : found) {
    out += (out.empty() ? "" : " ") + std::to_string(r.at) + ":" + std::to_string(r.length) + ":" +
           std::to_string(r.target);
  }
  // Computed references come after all the plain ones, whatever their place in the body.
  for (const ComputedReference& c : computed) out += (out.empty() ? "?" : " ?") + c.keyword;
  return out;
}

// Positions count from 0 and lengths cover digits only: in 91 20 32 30 30 the blank is skipped,
// giving at 2, length 3, target 200. A number too big for a line gives neither a reference nor a
// computed entry.
TEST(LineReferences, FindsTheLineNumbersThatKeywordsTake) {
  const struct {
    const char* name;
    const char* body;
    Machine machine;
    const char* references;
  } kCases[] = {
      {"GOTO", "8D 31 30", Machine::kLaser, "1:2:10"},
      {"GOSUB with a blank", "91 20 32 30 30", Machine::kLaser, "2:3:200"},
      {"THEN and ELSE", "8F 41 CA 31 30 3A 95 32 30", Machine::kLaser, "3:2:10 7:2:20"},
      {"THEN a statement", "8F 41 CA B2 31", Machine::kLaser, ""},
      {"ON GOTO list", "A1 41 8D 31 30 2C 20 32 30 2C 33 30", Machine::kGenie, "3:2:10 7:2:20 10:2:30"},
      {"RESTORE, RUN, a bare RUN", "90 35 3A 8E 36 3A 8E", Machine::kLaser, "1:1:5 4:1:6"},
      {"LIST range", "B4 31 30 CE 32 30", Machine::kLaser, "1:2:10 4:2:20"},
      {"computed GOTO", "8D 41 CF 31 30", Machine::kLaser, "?GOTO"},
      {"not in a string", "B2 22 8D 31 30 22 3A 8D 35", Machine::kLaser, "8:1:5"},
      {"not in a comment", "3A 93 FB 8D 31 30", Machine::kLaser, ""},
      {"not in DATA", "88 8D 31 30 3A 8D 32", Machine::kLaser, "6:1:2"},
      {"EDIT is the Laser's MODE", "9D 31 30", Machine::kLaser, ""},
      {"EDIT on the Colour Genie", "9D 31 30", Machine::kGenie, "1:2:10"},
      {"a number too big for a line", "8D 39 39 39 39 39 39", Machine::kLaser, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(References(c.body, c.machine), c.references);
  }
}

}  // namespace
}  // namespace lintora
