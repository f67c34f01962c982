/*
 * Builds small program files from hex text, loads them with TapeProgramOf and compares the tape
 * streams made from the result, byte for byte, with streams worked out by hand. TapeProgramOf
 * comes first on each of these paths: it settles machine and name and refuses what a tape cannot
 * hold, and LaserCas, GenieCas and WriteWav then work on the TapeProgram it returns. With
 * Machine::kUnknown the load address in the file's header decides the machine.
 */
#include "tape/tape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "support/support.h"

namespace lintora {
namespace {

using testing::FatalMessage;
using testing::Hex;
using testing::Unhex;

std::vector<unsigned char> Bytes(const std::string& hex) {
  const std::string bytes = Unhex(hex);
  // Going from char to unsigned char keeps the bit pattern, so E9 stays 0xE9 even where char is
  // signed.
  return {bytes.begin(), bytes.end()};
}

std::string HexOf(const std::vector<unsigned char>& bytes) { return Hex(bytes.data(), bytes.size()); }

// Spaces go only between the bytes, so callers add their own where the run meets other hex text.
std::string Repeat(const char* byte, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += std::string(i == 0 ? "" : " ") + byte;
  return out;
}

// 24 bytes: 4 of magic, 17 for the name, the type F0 and the load address 0x7AE9, low byte first.
// The space at the end lets a test append its data directly.
const char* const kLaserHeader = "55 5A 46 30 6F 75 74 2E 76 7A 00 00 00 00 00 00 00 00 00 00 00 F0 E9 7A ";
const char* const kGenieHeader = "55 5A 46 30 47 41 4D 45 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 01 58 ";

TEST(LaserCas, WritesTheStreamOfTheRom) {
  // "10" alone: one record of five bytes, then the end link.
  const auto file = Bytes(std::string(kLaserHeader) + "EE 7A 0A 00 00 00 00");
  // The null pointer keeps the name from the file. Seven data bytes from 0x7AE9 end at 0x7AF0, the
  // second address in the expected stream.
  const TapeProgram program = TapeProgramOf(file, Machine::kUnknown, nullptr, "t.vz");
  // The name goes on the tape in upper case, as the machine's keyboard types it.
  // Checksum: E9 + 7A + F0 + 7A (addresses) + EE + 7A + 0A (data) = 0x043F.
  EXPECT_EQ(HexOf(LaserCas(program)), Repeat("80", 255) + " " + Repeat("FE", 5) +
                                          " F0 4F 55 54 2E 56 5A 00 E9 7A F0 7A EE 7A 0A 00 00 00 00 3F 04 " +
                                          Repeat("00", 20));
  const std::string name = "PROG";
  const auto named = LaserCas(TapeProgramOf(file, Machine::kUnknown, &name, "t.vz"));
  // The 255 bytes 80 and 5 bytes FE come first, so index 260 is the type byte; the name and its 00
  // follow.
  EXPECT_EQ(HexOf(std::vector<unsigned char>(named.begin() + 260, named.begin() + 266)), "F0 50 52 4F 47 00");
}

TEST(LaserCas, CarriesMachineCodeWhole) {
  const auto file = Bytes("20 20 00 00 4D 43 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F1 00 80 C3 00 80");
  // The machine has to be named here, because 0x8000 is the load address of neither. The range
  // compared below leaves out the 260 leading bytes and the 20 zeros at the end.
  const auto stream = LaserCas(TapeProgramOf(file, Machine::kLaser, nullptr, "t.vz"));
  // F1, "MC", 00, start 8000, end 8003, C3 00 80, checksum 00+80+03+80+C3+00+80 = 0x0246.
  EXPECT_EQ(HexOf(std::vector<unsigned char>(stream.begin() + 260, stream.end() - 20)),
            "F1 4D 43 00 00 80 03 80 C3 00 80 46 02");
}

TEST(GenieCas, WritesTheStreamFromTheSyncByte) {
  const auto file = Bytes(std::string(kGenieHeader) + "06 58 2C 01 00 00 00");
  EXPECT_EQ(HexOf(GenieCas(TapeProgramOf(file, Machine::kUnknown, nullptr, "t.vz"))), "66 47 06 58 2C 01 00 00 00");
}

TEST(TapeProgramOf, RefusesWhatATapeCannotCarry) {
  const std::string long_name(17, 'N');
  const std::string empty;
  const struct {
    const char* name;
    std::string file;
    Machine machine;
    // Null takes the name from the file, while a pointer to an empty string replaces it with no
    // name: the header of the "no name" case does hold one.
    const std::string* tape_name;
    const char* message;
  } kCases[] = {
      {"unknown load address", "55 5A 46 30 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 00 80 00 00",
       Machine::kUnknown, nullptr,
       "lintora-tape: t.vz: load address 0x8000 belongs to neither machine: choose one with -t 1 or -t 2\n"},
      {"broken chain", std::string(kLaserHeader) + "FF 7F 0A 00 00", Machine::kUnknown, nullptr,
       "lintora-tape: t.vz: link does not point forward inside the file at offset 24 (line 10)\n"},
      {"name too long for the Laser", std::string(kLaserHeader) + "00 00", Machine::kUnknown, &long_name,
       "lintora-tape: t.vz: the Laser's tape takes names of up to 16 characters, not 17: choose one with -n\n"},
      {"no name for the Genie", std::string(kGenieHeader) + "00 00", Machine::kUnknown, &empty,
       "lintora-tape: t.vz: a Colour Genie tape needs a name: give one with -n\n"},
      {"line 0 with an empty body", std::string(kGenieHeader) + "06 58 00 00 00 0C 58 0A 00 80 00 00 00",
       Machine::kUnknown, nullptr,
       "lintora-tape: t.vz: line 0: three 0x00 bytes in a row would end the program early on a Colour Genie tape\n"},
      {"an empty last line below 256", std::string(kGenieHeader) + "07 58 0A 00 80 00 0C 58 14 00 00 00 00",
       Machine::kUnknown, nullptr,
       "lintora-tape: t.vz: line 20: three 0x00 bytes in a row would end the program early on a Colour Genie tape\n"},
      {"machine code for the Genie", "20 20 00 00 4D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F1 01 58 C9",
       Machine::kUnknown, nullptr, "lintora-tape: t.vz: a Colour Genie tape carries BASIC programs only\n"},
      {"machine code to 0xFFFF", "20 20 00 00 4D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F1 F0 FF " + Repeat("C9", 16),
       Machine::kLaser, nullptr,
       "lintora-tape: t.vz: the program does not end below 0xFFFF: a tape's end address, one past its last byte, "
       "cannot be written\n"},
      {"other type", "20 20 00 00 4D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F2 01 58 C9",
       Machine::kUnknown, nullptr, "lintora-tape: t.vz: neither a BASIC nor a machine-code file (type 0xF2)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto file = Bytes(c.file);
    EXPECT_EQ(FatalMessage([&] { TapeProgramOf(file, c.machine, c.tape_name, "t.vz"); }), c.message);
  }
  // 0xFFF0 + 15 = 0xFFFF still fits the two bytes of an end address; the 16 bytes of the refused
  // case would need 0x10000.
  const auto below = Bytes("20 20 00 00 4D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F1 F0 FF " + Repeat("C9", 15));
  const auto stream = LaserCas(TapeProgramOf(below, Machine::kLaser, nullptr, "t.vz"));
  // The type, the one-letter name and its 00 fill 260 to 262, so start and end address are at 263
  // to 266.
  EXPECT_EQ(HexOf(std::vector<unsigned char>(stream.begin() + 263, stream.begin() + 267)), "F0 FF FF FF")
      << "a program whose last byte is at 0xFFFE ends at 0xFFFF";
  const auto unknown = Bytes("55 5A 46 30 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 00 80 00 00");
  // The same bytes are refused in the first case above, where the machine is left unknown.
  EXPECT_EQ(TapeProgramOf(unknown, Machine::kLaser, nullptr, "t.vz").start, 0x8000) << "-t chooses the machine";
}

TEST(VzWithCommonMagic, ChangesOnlyTheMagic) {
  const auto file = Bytes(std::string(kLaserHeader) + "00 00");
  auto expected = file;
  // Only the first byte differs, 56 for 55; comparing the complete vectors shows that name, type,
  // address and data are untouched.
  expected[0] = 0x56;
  EXPECT_EQ(VzWithCommonMagic(file), expected);
}

TEST(WriteWav, WritesAMono16BitWavFileInBlocksAsItIsMade) {
  // A program of 2,000 bytes: its audio is many blocks long on both machines.
  for (const char* header : {kLaserHeader, kGenieHeader}) {
    // Compares pointers, not text, which works because the loop runs over copies of these same two
    // pointers.
    const bool laser = header == kLaserHeader;
    SCOPED_TRACE(laser ? "Laser" : "Colour Genie");
    std::string records;
    for (int line = 1; line <= 100; ++line) {
      const int link = (laser ? 0x7AE9 : 0x5801) + line * 20;
      char record[16];
      std::snprintf(record, sizeof record, "%02X %02X %02X 00 ", link & 0xFF, link >> 8, line);
      records += record + Repeat("41", 15) + " 00 ";
    }
    const auto file = Bytes(std::string(header) + records + "00 00");
    const TapeProgram program = TapeProgramOf(file, Machine::kUnknown, nullptr, "t.vz");
    std::vector<unsigned char> written;
    std::size_t blocks = 0, largest = 0;
    // The callback can only append, so the sizes in the header must be right when they are first
    // handed over, before the samples exist.
    WriteWav(program, [&](const unsigned char* bytes, std::size_t size) {
      written.insert(written.end(), bytes, bytes + size);
      ++blocks;
      largest = std::max(largest, size);
    });
    // RIFF, mono 16-bit PCM at 44,100 samples a second, its sizes those of what follows.
    ASSERT_GT(written.size(), 44u);
    // 88 58 01 00 is 88,200 bytes a second: 44,100 samples of 2 bytes on one channel.
    EXPECT_EQ(HexOf(std::vector<unsigned char>(written.begin() + 8, written.begin() + 36)),
              "57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 44 AC 00 00 88 58 01 00 02 00 10 00");
    const auto word = [&](std::size_t at) {
      return static_cast<std::size_t>(written[at] | written[at + 1] << 8 | written[at + 2] << 16 | written[at + 3] << 24);
    };
    // The RIFF size leaves out the 8 bytes of its own tag and size field; the data size at 40
    // leaves out the 44 bytes of header.
    EXPECT_EQ(word(4), written.size() - 8);
    EXPECT_EQ(std::string(written.begin() + 36, written.begin() + 40), "data");
    EXPECT_EQ(word(40), written.size() - 44);
    // More than ten calls, none above kTapeBlockSize, show that the audio is not gathered into one
    // piece first.
    EXPECT_GT(blocks, 10u);
    EXPECT_LE(largest, kTapeBlockSize);
  }
}

}  // namespace
}  // namespace lintora
