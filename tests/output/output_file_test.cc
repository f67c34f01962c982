#include "output/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::FatalMessage;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

namespace fs = std::filesystem;

int EntriesIn(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(OutputFile, ReplacesAFileOnlyWhenCommitted) {
  TempDir dir;
  const std::string path = dir.File("out.vz");
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0640);
  {
    OutputFile output;
    output.Open(path);
    std::fputs("new", output.stream());
    EXPECT_EQ(ReadFile(path), "old") << "nothing changes before the commit";
  }
  EXPECT_EQ(ReadFile(path), "old") << "an output given up leaves the file alone";
  EXPECT_EQ(EntriesIn(dir.path()), 1) << "and removes its temporary file";

  OutputFile output;
  output.Open(path);
  std::fputs("new", output.stream());
  output.Commit();
  EXPECT_EQ(ReadFile(path), "new");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "an existing file keeps its mode";
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(OutputFile, WritesThroughASymbolicLink) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  WriteFile(dir.File("real/target.vz"), "old");
  fs::create_symlink("real/target.vz", dir.path() / "link.vz");
  OutputFile output;
  output.Open(dir.File("link.vz"));
  std::fputs("new", output.stream());
  output.Commit();
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.vz"));
  EXPECT_EQ(ReadFile(dir.File("real/target.vz")), "new");
}

TEST(OutputFile, GivesTheOpenAndWriteMessages) {
  TempDir dir;
  EXPECT_EQ(FatalMessage([&] {
              OutputFile output;
              output.Open(dir.File("missing/out.vz"));
            }),
            "Couldn't open output file.\n");
  EXPECT_EQ(FatalMessage([&] {
              OutputFile output;
              output.Open(dir.path().string());
            }),
            "Couldn't open output file.\n");
  EXPECT_EQ(FatalMessage([&] {
              OutputFile output;
              output.Open("/dev/full");
              std::fputs("data", output.stream());
              output.Commit();
            }),
            "Couldn't write output file.\n");
}

}  // namespace
}  // namespace lintora
