/*
 * Checks the reading of .vz files: ReadVzHeader takes the first 24 bytes, and ReadVzProgram then
 * follows the links from record to record until a link of 0. A link is a memory address, so its
 * place in the file is 24 plus its distance from the load address in the header. When the chain
 * breaks, the lines read so far are kept and the error text tells where; an empty error means the
 * end link was reached.
 */
#include "files/vz_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace lintora {
namespace {

using testing::Unhex;

std::vector<unsigned char> Bytes(const std::string& hex) {
  const std::string bytes = Unhex(hex);
  return {bytes.begin(), bytes.end()};
}

// The string ends in a blank so that the hex of the records can be appended to it.
const char* const kLaserHeader = "55 5A 46 30 6F 75 74 2E 76 7A 00 00 00 00 00 00 00 00 00 00 00 F0 E9 7A ";

TEST(ReadVzProgram, WalksTheChainAndIgnoresWhatFollowsTheEndLink) {
  const auto file = Bytes(std::string(kLaserHeader) + "EF 7A 0A 00 80 00 F5 7A 14 00 8D 00 00 00 12 34");
  const VzProgram program = ReadVzProgram(file);
  EXPECT_EQ(program.error, "");
  EXPECT_EQ(program.header.name, "out.vz");
  EXPECT_EQ(program.header.machine, Machine::kLaser);
  ASSERT_EQ(program.lines.size(), 2u);
  EXPECT_EQ(program.lines[0].number, 10);
  // The size leaves out the closing 0x00: the record's 6 bytes are link, number, one body byte and
  // that 0x00.
  EXPECT_EQ(program.lines[0].body_size, 1u);
  EXPECT_EQ(program.lines[1].number, 20);
  // The first link is 0x7AEF, 6 past the load address 0x7AE9, so the second record stands at 24 +
  // 6 = 30. The end link stands at 36 and end_offset is just past it; 12 34 is not read.
  EXPECT_EQ(program.lines[1].offset, 30u);
  EXPECT_EQ(program.end_offset, 38u);
}

TEST(ReadVzProgram, StopsAtTheFirstBrokenRecord) {
  // A link that goes back or to its own record would keep the walk going round for ever, so a link
  // must point forward. It may point exactly at the end of the file: that line still counts, and
  // the missing end link is the error. With three bytes of a record the line number is incomplete,
  // so that message names none.
  const struct {
    const char* name;
    std::string records;
    std::size_t good_lines;
    const char* error;
  } kCases[] = {
      {"link backwards", "EF 7A 0A 00 80 00 E9 7A 14 00 00", 1,
       "link does not point forward inside the file at offset 30 (line 20)"},
      {"link past the end", "FF 7F 0A 00 80 00", 0, "link does not point forward inside the file at offset 24 (line 10)"},
      {"record without its 0x00", "EF 7A 0A 00 80 81 00 00", 0, "line record without its 0x00 at offset 24 (line 10)"},
      {"file ends before the end link", "EF 7A 0A 00 80 00", 1, "file ends before the end link at offset 30 (line 10)"},
      {"file ends inside a record", "EE 7A 0A", 0, "file ends inside a line record at offset 24"},
      {"link to itself", "E9 7A 0A 00 00", 0, "link does not point forward inside the file at offset 24 (line 10)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const VzProgram program = ReadVzProgram(Bytes(kLaserHeader + c.records));
    EXPECT_EQ(program.lines.size(), c.good_lines);
    EXPECT_EQ(program.error, c.error);
  }
  EXPECT_EQ(ReadVzProgram(Bytes("55 5A 46")).error, "file too short for a .vz header");
}

TEST(ReadVzHeader, AcceptsAnyMagicAndKnowsTheMachines) {
  VzHeader header;
  // These are exactly 24 bytes, the shortest input that holds a header. The name fills all 17
  // bytes with no 0x00 to end it, so the reader must stop at the field's width.
  ASSERT_TRUE(ReadVzHeader(Bytes("20 20 00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 F1 01 58"), header));
  EXPECT_EQ(header.name, "ABCDEFGHIJKLMNOPQ") << "a name of 17 characters, as some files carry";
  EXPECT_EQ(header.type, 0xF1);
  EXPECT_EQ(header.machine, Machine::kGenie);
  EXPECT_EQ(MachineAt(0x8000), Machine::kUnknown);
}

}  // namespace
}  // namespace lintora
