/*
 * Checks the conversion inside one process, without starting the program: Announce reports the
 * machine and starts the image at its load address, and RunPasses then reads the source and fills
 * the image. Numbered source needs one pass; labels mode reads the source twice, so its input must
 * allow rewinding. The state the two share is a Run, whose settings, input and warning stream have
 * to be set before RunPasses.
 */
#include "frontend/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::FatalMessage;
using testing::Hex;
using testing::OpenBytes;

std::string Captured(std::FILE* stream) {
  // The rewind is needed between writing and reading the same stream. The stream is closed at the
  // end, so a caller can capture it once.
  std::rewind(stream);
  std::string text;
  // c is an int so that a byte 0xFF is not taken for EOF; the code page 437 banner has bytes above
  // 0x7F.
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  std::fclose(stream);
  return text;
}

// Converts `input` in-process and gives the program image as hex.
std::string ConvertedImage(const std::string& input, Settings settings = {}) {
  auto run = std::make_unique<lintora::Run>();
  run->settings = settings;
  std::FILE* err = std::tmpfile();
  // The messages go to a stream that is thrown away; the call is made because it sets the address
  // from which the links count.
  Announce(*run, err);
  std::fclose(err);
  int fd = OpenBytes(input);
  run->source.in.Attach(fd);
  // The warnings are collected and dropped unread, so tests through this helper judge the image
  // alone.
  run->warnings = std::tmpfile();
  RunPasses(*run);
  std::fclose(run->warnings);
  ::close(fd);
  return Hex(run->image.filebuf.data(), static_cast<std::size_t>(run->image.length));
}

TEST(Announce, NamesTheMachineAndStartsTheImage) {
  // Tag 1 selects the Laser and the other tags tried here, even a negative one, give the Colour
  // Genie. The addresses in the messages are decimal: 31465 is 0x7AE9 and 22529 is 0x5801.
  const struct {
    int machinetag;
    const char* messages;
    int load_address;
  } kCases[] = {
      {1, "Started.\n\nLaser 100-200: @31465\nLaser VZ name set to out.vz\n\n", 0x7AE9},
      {2, "Started.\n\nColour Genie: @22529\nColour Genie name set to out.vz\n\n", 0x5801},
      {0, "Started.\n\nColour Genie: @22529\nColour Genie name set to out.vz\n\n", 0x5801},
      {-7, "Started.\n\nColour Genie: @22529\nColour Genie name set to out.vz\n\n", 0x5801},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.machinetag);
    auto run = std::make_unique<lintora::Run>();
    run->settings.machinetag = c.machinetag;
    std::FILE* err = std::tmpfile();
    Announce(*run, err);
    EXPECT_EQ(Captured(err), c.messages);
    EXPECT_EQ(run->image.running_address, c.load_address);
    EXPECT_EQ(run->image.length, 0);
  }
}

TEST(PrintBanner, DrawsTheBoxInCodePage437OrUtf8) {
  std::FILE* err = std::tmpfile();
  PrintBanner(err, false);
  EXPECT_EQ(Captured(err), testing::Banner());

  err = std::tmpfile();
  PrintBanner(err, true);
  const std::string utf8 = Captured(err);
  // Six bytes are two characters, since these box signs take three bytes each in UTF-8.
  EXPECT_EQ(utf8.substr(0, 6), "\u2554\u2550");
  EXPECT_NE(utf8.find("\u2551\u2588 \u2588"), std::string::npos);
  EXPECT_NE(utf8.find("\u255A"), std::string::npos);
  EXPECT_EQ(utf8.find('\xC9'), std::string::npos) << "no code page 437 byte is left";
  EXPECT_NE(utf8.find("Laser100/200 and  Colour Genie text converter\n\n"), std::string::npos);
}

TEST(LocaleNamesUtf8, RecognisesTheUsualSpellings) {
  for (const char* yes : {"en_US.UTF-8", "de_DE.utf8", "C.UTF-8", "UTF-8"}) EXPECT_TRUE(LocaleNamesUtf8(yes)) << yes;
  for (const char* no : {"C", "POSIX", "en_US.ISO-8859-1", "en_US", "utf"}) EXPECT_FALSE(LocaleNamesUtf8(no)) << no;
}

TEST(RunPasses, ConvertsNumberedLinesForBothMachines) {
  // Blanks outside the quotes are dropped, and a small letter inside them is stored as its capital
  // plus 0x80: h becomes 0x48 + 0x80 = 0xC8.
  EXPECT_EQ(ConvertedImage("10 print \"hi\":goto 10\n"),
            "F7 7A 0A 00 B2 22 C8 C9 22 3A 8D 31 30 00");
  Settings genie;
  genie.machinetag = 2;
  // A bare line number is kept here as an empty line of 5 bytes. COLOUR is a keyword of two bytes,
  // FF 80, on this machine; the next check shows it stored letter by letter on the Laser.
  EXPECT_EQ(ConvertedImage("10\n20 colour 3\n", genie), "06 58 0A 00 00 0E 58 14 00 FF 80 33 00");
  EXPECT_EQ(ConvertedImage("10 colour 3\n"), "F5 7A 0A 00 43 4F 4C 4F 55 52 33 00");
  EXPECT_EQ(ConvertedImage("# only a comment\n\n"), "");
}

TEST(RunPasses, ConvertsLabelsModeInTwoPasses) {
  Settings labels;
  labels.UseLabels = -1;
  // A label alone on its line uses up no number and names the next line, 10, so the GOTO is stored
  // with the digits 31 30.
  EXPECT_EQ(ConvertedImage("@loop:\nprint 1\ngoto @loop\n", labels),
            "F0 7A 0A 00 B2 31 00 F8 7A 0C 00 8D 31 30 00");
}

TEST(RunPasses, RefusesToRewindAPipeAfterTheFirstPass) {
  auto run = std::make_unique<lintora::Run>();
  run->settings.UseLabels = -1;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The ten bytes fit in the pipe's buffer, so the write does not block though nobody reads yet.
  // The write end is closed next, or the first pass would wait for more input for ever.
  ASSERT_EQ(::write(fds[1], "@x:\nprint\n", 10), 10);
  ::close(fds[1]);
  run->source.in.Attach(fds[0]);
  EXPECT_EQ(FatalMessage([&] { RunPasses(*run); }), "Need seekable input for label support\n");
  // One label was recorded, so the refusal came at the rewind and not at the start.
  EXPECT_EQ(run->labels.labelend, 1) << "the first pass ran to its end";
  ::close(fds[0]);
}

}  // namespace
}  // namespace lintora
