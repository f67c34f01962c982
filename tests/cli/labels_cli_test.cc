// End to end: labels mode and its two passes over the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::LaserFile;
using testing::LaserPreamble;
using testing::ReadFile;
using testing::RunLintora;
using testing::Stdin;
using testing::TempDir;
using testing::Unhex;
using testing::WriteFile;

// A label alone on its line makes no record and takes no number; it stands for the next program
// line, here 10.
const char* const kProgram = "@loop:\nprint 1\ngoto @loop\n";
// Two records, numbered 10 and 12 (0C 00), as the default step is 2. Their links are 0x7AE9 + 7 =
// 0x7AF0 and 0x7AF0 + 8 = 0x7AF8.
const char* const kImage = "F0 7A 0A 00 B2 31 00 F8 7A 0C 00 8D 31 30 00";

TEST(LabelsCli, ConvertsAFileAndRedirectedStandardInput) {
  TempDir dir;
  WriteFile(dir.File("p.bas"), kProgram);
  auto r = RunLintora(dir.path(), {"-l", "p.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, LaserPreamble() + "out.vz: Success!\n");
  EXPECT_EQ(ReadFile(dir.File("out.vz")), LaserFile(Unhex(kImage)));

  r = RunLintora(dir.path(), {"-l", "-o", "-", ""}, Stdin::kFile, kProgram);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, LaserFile(Unhex(kImage)));
}

TEST(LabelsCli, RewindsStandardInputToWhereItStarted) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: a shell";
#else
  TempDir dir;
  // The extra first line refers to a label that does not exist. Going back to the start of the
  // file, instead of to where lintora began reading, would therefore end in an undefined label.
  WriteFile(dir.File("p.bas"), std::string("goto @nowhere\n") + kProgram);
  // The shell has read the first line of the file before lintora starts.
  auto r = testing::RunProgram("/bin/sh", dir.path(), {"-c", "{ read -r x; exec \"$0\" -l -o - ''; } < p.bas",
                                                      LINTORA_BINARY});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, LaserFile(Unhex(kImage)));
#endif
}

TEST(LabelsCli, NeedsARewindableInput) {
  TempDir dir;
  auto r = RunLintora(dir.path(), {"-l", ""}, Stdin::kPipe, kProgram);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, LaserPreamble() + "Need seekable input for label support\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.vz"));

  // The error lies in the text itself, so it is found before the pipe has to be rewound and takes
  // precedence over the message about seeking.
  r = RunLintora(dir.path(), {"-l", ""}, Stdin::kPipe, "A\n@x\n");
  EXPECT_EQ(r.err, LaserPreamble() + "line 2: incomplete label definition\n")
      << "the first pass reports its errors as usual";
}

TEST(LabelsCli, NamesTheLineOfASecondPassError) {
  TempDir dir;
  // The number counts comments and blank lines and starts afresh for the second pass; carried on
  // from the first, it would be 10.
  WriteFile(dir.File("p.bas"), "# header\n\n@a:\nprint\ngoto @b\n");
  auto r = RunLintora(dir.path(), {"-l", "p.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, LaserPreamble() + "line 5: undefined label\n");
}

}  // namespace
}  // namespace lintora
