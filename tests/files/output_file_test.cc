#include "files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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

TEST(OutputFile, GivesANewFileTheModeLessTheUmask) {
  TempDir dir;
  const mode_t old_mask = ::umask(027);
  OutputFile output;
  output.Open(dir.File("new.vz"));
  output.Commit();
  ::umask(old_mask);
  struct stat st;
  ASSERT_EQ(::stat(dir.File("new.vz").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(OutputFile, LeavesNoTemporaryFileWhenInterrupted) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    WriteFile(dir.File("out.vz"), "old");
    pid_t child = ::fork();
    if (child == 0) {
      OutputFile output;
      output.Open(dir.File("out.vz"));
      std::fputs("partial", output.stream());
      std::fflush(output.stream());
      std::raise(signal_number);
      _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(EntriesIn(dir.path()), 1);
    EXPECT_EQ(ReadFile(dir.File("out.vz")), "old");
  }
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
