/*
 * Checks how LineReader cuts input into lines, from a file descriptor or from bytes in memory.
 * ReadLine takes the room without the closing NUL and answers with a line, a line too long or the
 * end; after a line too long, SkipLine passes over what is left of it. Several inputs are sized
 * from kReadBlockSize so that a line end or a line falls across two blocks, where the reader has
 * to carry its state over. Input in an encoding or with line ends it refuses makes ReadLine raise
 * a fatal error, which FatalMessage turns into text.
 */
#include "source/reader.h"

#include <gtest/gtest.h>

#include "base/platform.h"

#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::OpenBytes;

// Every physical line the reader gives, each followed by '|'.
std::string ReadAll(const std::string& input) {
  LineReader reader;
  int fd = OpenBytes(input);
  reader.Attach(fd);
  std::string lines;
  // The room passed below is 63, which leaves a byte for the NUL. A line too long would end the
  // loop just as the end of the input does, so the inputs have to stay short.
  char line[64];
  while (reader.ReadLine(line, sizeof line - 1) == ReadResult::kLine) lines += std::string(line) + "|";
  platform::Close(fd);
  return lines;
}

TEST(LineReader, ReadsLikeATextStream) {
  // Literals are split after an escape such as `\x1A` because a following `c` would be read as
  // another hex digit. Text with a NUL inside is given its length, since a string built from the
  // bare literal would stop at the NUL.
  const struct {
    const char* name;
    std::string input;
    std::string lines;
  } kCases[] = {
      {"lf lines", "a\nb\n", "a\n|b\n|"},
      {"last line without lf", "a\nb", "a\n|b|"},
      {"cr lf becomes lf", "a\r\nb\r\n", "a\n|b\n|"},
      {"lone cr stays", "a\rb\n", "a\rb\n|"},
      {"cr at the end stays", "a\r", "a\r|"},
      {"two crs before lf", "a\r\r\n", "a\r\n|"},
      {"ctrl-z ends the input", "a\nb\x1A" "c\nd\n", "a\n|b|"},
      {"ctrl-z at the start", "\x1A" "a\n", ""},
      {"nul ends the text of its line", std::string("ab\0cd\nef\n", 9), "ab|ef\n|"},
      {"empty input", "", ""},
      {"a UTF-8 byte-order mark is passed over", "\xEF\xBB\xBF" "a\n", "a\n|"},
      {"only at the start", "a\n\xEF\xBB\xBF" "b\n", "a\n|\xEF\xBB\xBF" "b\n|"},
      {"a mark and nothing else", "\xEF\xBB\xBF", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.input), c.lines);
  }
}

TEST(LineReader, CrLfSplitAcrossBlocksIsOneLineFeed) {
  // One byte short of a block, so the CR is the last byte of the first block and its LF the first
  // byte of the second.
  std::string input(kReadBlockSize - 1, 'x');
  input += "\r\nz\n";
  LineReader reader;
  int fd = OpenBytes(input);
  reader.Attach(fd);
  reader.SkipLine();
  char line[8];
  ASSERT_EQ(reader.ReadLine(line, 7), ReadResult::kLine);
  EXPECT_STREQ(line, "z\n");
  platform::Close(fd);
}

TEST(LineReader, ReadsALineAcrossTwoBlocks) {
  // With the line feed after it, this leaves 499 bytes of the block, so the first 499 `y` are read
  // from one block and the other 101, the lone CR and the `z` from the next. That line is 1000
  // bytes and a line feed, within the room of 1022.
  const std::string first(kReadBlockSize - 500, 'x');
  const std::string second = std::string(600, 'y') + "\r" + std::string(399, 'z');
  LineReader reader;
  int fd = OpenBytes(first + "\n" + second + "\r\n" + "end");
  reader.Attach(fd);
  reader.SkipLine();
  char line[1100];
  ASSERT_EQ(reader.ReadLine(line, 1022), ReadResult::kLine);
  EXPECT_EQ(std::string(line), second + "\n");
  ASSERT_EQ(reader.ReadLine(line, 1022), ReadResult::kLine);
  EXPECT_STREQ(line, "end");
  EXPECT_EQ(reader.ReadLine(line, 1022), ReadResult::kEnd);
  platform::Close(fd);
}

TEST(LineReader, ReportsALineThatDoesNotFit) {
  LineReader reader;
  int fd = OpenBytes("abcdef\nxy\n");
  reader.Attach(fd);
  char line[8];
  // Seven bytes with the line feed do not fit into 3. The rest of that line stays unread until
  // SkipLine; without it the next call would not start at `xy`.
  EXPECT_EQ(reader.ReadLine(line, 3), ReadResult::kTooLong);
  reader.SkipLine();
  // Exactly 3 bytes with the line feed, so this is the longest line that the room accepts.
  EXPECT_EQ(reader.ReadLine(line, 3), ReadResult::kLine);
  EXPECT_STREQ(line, "xy\n");
  EXPECT_EQ(reader.ReadLine(line, 3), ReadResult::kEnd);
  platform::Close(fd);
}

TEST(LineReader, ReportsALineThatDoesNotFitWhereALoneCrEndsTheBlock) {
  // The CR is the block's last byte and the first one past the room: the
  // reader must stay inside the new block, and pass over the rest of the line.
  const std::size_t room = 1022;
  // The `#` bytes and the line feed take kReadBlockSize - 1023 bytes and the `a` bytes 1022 more,
  // which puts the CR at index kReadBlockSize - 1. Whether it belongs to a CR LF can be told only
  // from the next block.
  std::string input(kReadBlockSize - room - 2, '#');
  input += "\n" + std::string(room, 'a') + "\r" + "b\nnext\n";
  ASSERT_EQ(input[kReadBlockSize - 1], '\r');
  LineReader reader;
  int fd = OpenBytes(input);
  reader.Attach(fd);
  reader.SkipLine();
  char line[1100];
  EXPECT_EQ(reader.ReadLine(line, room), ReadResult::kTooLong);
  reader.SkipLine();
  ASSERT_EQ(reader.ReadLine(line, room), ReadResult::kLine);
  EXPECT_STREQ(line, "next\n");
  EXPECT_EQ(reader.ReadLine(line, room), ReadResult::kEnd);
  platform::Close(fd);
}

TEST(LineReader, PassesOverAByteOrderMarkInEveryPassAndRefusesUtf16) {
  const std::string input = "\xEF\xBB\xBF" "ab\n";
  LineReader reader;
  reader.AttachBytes(reinterpret_cast<const unsigned char*>(input.data()), input.size());
  // The second pass shows that Rewind goes back before the mark and that the mark is passed over
  // again: the offset is 6 both times, 3 bytes of mark and 3 of text.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    char line[16];
    ASSERT_EQ(reader.ReadLine(line, 15), ReadResult::kLine);
    EXPECT_STREQ(line, "ab\n");
    EXPECT_EQ(reader.offset(), input.size()) << "offsets count the mark";
    ASSERT_TRUE(reader.Rewind());
  }
  // The lengths are given because the texts are full of NULs. Literals are split between `\0` and
  // a digit, as `\01` would be a single octal escape.
  const struct {
    const char* name;
    std::string input;
  } kUtf16[] = {
      {"little endian with its mark", std::string("\xFF\xFE" "1\0" "0\0", 6)},
      {"big endian with its mark", std::string("\xFE\xFF\0" "1\0" "0", 6)},
      {"little endian without a mark", std::string("1\0" "0\0 \0E\0N\0D\0\r\0\n\0", 16)},
      {"big endian without a mark", std::string("\0" "1\0" "0\0 \0E\0N\0D\0\n", 14)},
      {"four characters and their line feed", std::string("E\0N\0D\0 \0\n\0", 10)},
      {"no line feed in the first block", std::string("1\0" "0\0 \0E\0", 8)},
  };
  for (const auto& c : kUtf16) {
    SCOPED_TRACE(c.name);
    reader.AttachBytes(reinterpret_cast<const unsigned char*>(c.input.data()), c.input.size());
    char line[16];
    EXPECT_EQ(testing::FatalMessage([&] { reader.ReadLine(line, 15); }),
              "line 1: the input is UTF-16 text: save it as UTF-8 or ASCII\n");
  }
  // A NUL in a line of text is no UTF-16, nor is a short line of binary
  // junk, or one with a control character in it.
  for (const std::string& text : {std::string("A\0\n", 3), std::string("10\0\0\n", 5), std::string("\0\0\0\0", 4),
                                 std::string("\n\0\n\0", 4), std::string("1\0\x06\0\x04", 5),
                                 std::string("A\0\n\0", 4), std::string("1\0" "0\0", 4),
                                 std::string("1\0" "0\0\x01\0E\0N\0D\0\n\0", 14)}) {
    SCOPED_TRACE(testing::Hex(text));
    reader.AttachBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char line[16];
    // Two characters in UTF-16 form, `1` and `0` in 4 bytes, are still read as a line, while the
    // four characters in 8 bytes above are refused.
    EXPECT_EQ(reader.ReadLine(line, 15), ReadResult::kLine);
  }
}

TEST(LineReader, RefusesLinesThatEndInCrAlone) {
  LineReader reader;
  // Neither text has an LF, and in both a CR is followed by a digit, as where a numbered line
  // starts. The second shows that the last line needs no CR for this.
  for (const std::string& text : {std::string("10 PRINT \"A\"\r20 PRINT \"B\"\r"), std::string("10 END\r20 END")}) {
    SCOPED_TRACE(testing::Hex(text));
    reader.AttachBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char line[64];
    EXPECT_EQ(testing::FatalMessage([&] { reader.ReadLine(line, 63); }),
              "line 1: the file's lines end in CR alone: save it with LF or CR LF line ends\n");
  }
  // A CR inside a line of an LF file, or with no number after it, stays.
  const struct {
    std::string text;
    const char* first_line;
  } kKept[] = {
      {"10 PRINT \"A\r2\"\n20 END\r\n", "10 PRINT \"A\r2\"\n"},
      {"10 REM A\rB\r", "10 REM A\rB\r"},
      {"10 END\r", "10 END\r"},
  };
  for (const auto& c : kKept) {
    SCOPED_TRACE(testing::Hex(c.text));
    reader.AttachBytes(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size());
    char line[64];
    ASSERT_EQ(reader.ReadLine(line, 63), ReadResult::kLine);
    EXPECT_STREQ(line, c.first_line);
  }
}

TEST(LineReader, ForgetsTheLastNulCutWhenItRewinds) {
  // The NUL is at offset 3 and the expected cut is 4, the offset just past it. A cut is therefore
  // at least 1, which leaves 0 free to mean that there was none.
  const std::string input("A\nB\0x\n", 6);
  LineReader reader;
  reader.AttachBytes(reinterpret_cast<const unsigned char*>(input.data()), input.size());
  char line[16];
  ASSERT_EQ(reader.ReadLine(line, 15), ReadResult::kLine);
  EXPECT_EQ(reader.last_cut(), 0U);
  ASSERT_EQ(reader.ReadLine(line, 15), ReadResult::kLine);
  EXPECT_EQ(reader.last_cut(), 4U);
  ASSERT_TRUE(reader.Rewind());
  EXPECT_EQ(reader.last_cut(), 0U) << "the next pass has cut nothing yet";
}

TEST(LineReader, ReadsBytesInMemoryAsItReadsAFileAndRewindsThem) {
  // Joins three cases in one input: a CR LF split across a block's size, a lone CR that stays, and
  // a Ctrl-Z with more text after it. The second pass must give the same lines, so Rewind has to
  // undo the end reached at the Ctrl-Z.
  const std::string input = std::string(kReadBlockSize - 1, 'x') + "\r\nab\rc\n\x1A" "d\n";
  LineReader reader;
  reader.AttachBytes(reinterpret_cast<const unsigned char*>(input.data()), input.size());
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    reader.SkipLine();
    char line[16];
    ASSERT_EQ(reader.ReadLine(line, 15), ReadResult::kLine);
    EXPECT_STREQ(line, "ab\rc\n");
    EXPECT_EQ(reader.ReadLine(line, 15), ReadResult::kEnd) << "Ctrl-Z ends the input";
    ASSERT_TRUE(reader.Rewind());
  }
}

TEST(LineReader, RewindsFilesButNotPipes) {
  LineReader reader;
  int fd = OpenBytes("a\n\x1A" "b\n");
  reader.Attach(fd);
  char line[8];
  // This takes the line `a`; the next call meets the Ctrl-Z, and Rewind must clear that end.
  reader.ReadLine(line, 7);
  EXPECT_EQ(reader.ReadLine(line, 7), ReadResult::kEnd);
  ASSERT_TRUE(reader.Rewind());
  EXPECT_EQ(reader.ReadLine(line, 7), ReadResult::kLine);
  EXPECT_STREQ(line, "a\n");
  platform::Close(fd);

  // Nothing is written to the pipe and its write end stays open, so a read would wait forever. The
  // test finishes because Attach and Rewind do not wait for input.
  int fds[2];
  ASSERT_TRUE(testing::MakePipe(fds));
  reader.Attach(fds[0]);
  EXPECT_FALSE(reader.Rewind());
  platform::Close(fds[0]);
  platform::Close(fds[1]);
}

}  // namespace
}  // namespace lintora
