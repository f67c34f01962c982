// The findings store: what it writes of each finding, and what it gives back.
#include "check/finding_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace lintora {
namespace {

TEST(LineFindings, WritesARecordAsItsFieldsAloneWithNoPaddingBetween) {
  // What goes to the temporary file is these bytes: a structure's padding
  // would be whatever the memory held, and differ from run to run.
  std::string bytes(5, '\xAA');  // what stands before is left as it is
  LineFindings::AppendRecord(bytes, {Kind::kGlued, 3, 7, "SCORE", true}, false);
  Finding stops{Kind::kSyntax, 0x0102030405LL, 0x0A0B0C0D, "SCORE", false};
  stops.machine_error = "?SN Error";  // the Colour Genie's syntax error: the second of the errors' table
  LineFindings::AppendRecord(bytes, stops, true);
  EXPECT_EQ(testing::Hex(bytes),
            "AA AA AA AA AA "
            "03 00 00 00 00 00 00 00 07 00 00 00 06 00 00 00 01 00 00 05 00 00 00 00 00 00 00 "
            "05 04 03 02 01 00 00 00 0D 0C 0B 0A 14 00 00 00 00 02 01 00 00 00 00 00 00 00 00");
}

TEST(LineFindings, GivesBackEachFindingInTheOrderTheyCame) {
  LineFindings store;
  std::vector<Finding> added = {{Kind::kElse, 1, 4, "one", false},
                                {Kind::kGlued, 2, 9, "one", true},
                                {Kind::kFlow, 12345678901LL, 2147483647, "two", false}};
  added[0].machine_error = "?SYNTAX ERROR";
  added[2].machine_error = "?NF Error";
  for (const Finding& f : added) store.Add(f);
  std::vector<Finding> back;
  store.ForEach([&](const Finding& f) { back.push_back(f); });
  ASSERT_EQ(back.size(), added.size());
  for (std::size_t k = 0; k < added.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(back[k].kind, added[k].kind);
    EXPECT_EQ(back[k].input_line, added[k].input_line);
    EXPECT_EQ(back[k].column, added[k].column);
    EXPECT_EQ(back[k].message, added[k].message);
    EXPECT_EQ(back[k].fixable, added[k].fixable);
    EXPECT_EQ(back[k].machine_error, added[k].machine_error);
  }
}

}  // namespace
}  // namespace lintora
