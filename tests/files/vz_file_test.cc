/*
 * Checks the bytes of a .vz file as they are built: StartImage sets the load address,
 * AppendLineRecord adds one line after another, and WriteVzFile puts a header before the image and
 * the end marker after it. A record is a two-byte link to the next record's address, a two-byte
 * line number and the body with its closing 0x00, numbers low byte first. StartImage has to come
 * first, because the links count from the address it sets.
 */
#include "files/vz_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::FatalMessage;
using testing::Hex;
using testing::Unhex;

std::string Image(const ProgramImage& image) {
  // The buffer is larger than the program; the first length bytes are the image.
  return Hex(image.bytes.data(), static_cast<std::size_t>(image.length));
}

std::string WrittenFile(const ProgramImage& image, const char* name) {
  std::FILE* out = testing::TempStream();
  EXPECT_TRUE(WriteVzFile(out, image, name));
  return Hex(testing::Drain(out));
}

TEST(AppendLineRecord, ChainsRecordsByTheirLinks) {
  auto image = std::make_unique<ProgramImage>();
  StartImage(*image, kLaserLoadAddress);
  const std::string first = Unhex("B2 22 C8 C9 22 3A 8D 31 30 00");
  AppendLineRecord(*image, 10, reinterpret_cast<const unsigned char*>(first.data()), 10);
  AppendLineRecord(*image, 300, reinterpret_cast<const unsigned char*>(""), 1);
  EXPECT_EQ(Image(*image), "F7 7A 0A 00 B2 22 C8 C9 22 3A 8D 31 30 00 FC 7A 2C 01 00");
  EXPECT_EQ(image->running_address, kLaserLoadAddress + image->length) << "the end marker's address";
}

TEST(AppendLineRecord, StartsTheColourGenieAtItsLoadAddress) {
  auto image = std::make_unique<ProgramImage>();
  StartImage(*image, LoadAddress(MachineOfTag(2)));
  AppendLineRecord(*image, 10, reinterpret_cast<const unsigned char*>(""), 1);
  EXPECT_EQ(Image(*image), "06 58 0A 00 00");
  // Tag 0 stands for no machine of its own and falls to the Colour Genie's address.
  EXPECT_EQ(LoadAddress(MachineOfTag(0)), kGenieLoadAddress);
  EXPECT_EQ(LoadAddress(MachineOfTag(1)), kLaserLoadAddress);
}

TEST(AppendLineRecord, KeepsTheImageBelow32768Bytes) {
  auto image = std::make_unique<ProgramImage>();
  StartImage(*image, kLaserLoadAddress);
  const std::string body(1000, '\0');
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  while (image->length + 1004 < kFileBufSize) AppendLineRecord(*image, 1, bytes, 1000);
  // 32 records of 1004 bytes: 32128. A record of 639 bytes makes exactly 32767.
  const int room = kFileBufSize - 1 - image->length - 4;
  // The copy takes the record that just fits, so the original stays at 32128 bytes for the refusal
  // below.
  auto fuller = std::make_unique<ProgramImage>(*image);
  AppendLineRecord(*fuller, 2, bytes, room);
  EXPECT_EQ(fuller->length, kFileBufSize - 1);
  // One byte more would make the image 32768 bytes, the full buffer size. The check has to come
  // before the first byte is stored, as the unchanged length shows.
  EXPECT_EQ(FatalMessage([&] { AppendLineRecord(*image, 2, bytes, room + 1); }), "program too big!\n");
  EXPECT_EQ(image->length, 32128) << "nothing of a refused record is written";
}

TEST(WriteVzFile, WritesHeaderImageAndEndMarker) {
  auto image = std::make_unique<ProgramImage>();
  StartImage(*image, kLaserLoadAddress);
  EXPECT_EQ(WrittenFile(*image, "out.vz"),
            "55 5A 46 30 6F 75 74 2E 76 7A 00 00 00 00 00 00 00 00 00 00 00 F0 E9 7A 00 00 00");
  StartImage(*image, kGenieLoadAddress);
  AppendLineRecord(*image, 10, reinterpret_cast<const unsigned char*>(""), 1);
  // A name of 16 characters fills the 17-byte field up to one 0x00, and F0 follows. The three
  // zeros at the end are the end marker.
  EXPECT_EQ(WrittenFile(*image, "ABCDEFGHijklmnop"),
            "55 5A 46 30 41 42 43 44 45 46 47 48 69 6A 6B 6C 6D 6E 6F 70 00 F0 01 58 "
            "06 58 0A 00 00 00 00 00");
}

}  // namespace
}  // namespace lintora
