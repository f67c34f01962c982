/*
 * Checks that an output file appears whole or not at all: text goes to a temporary file after
 * Open, and Commit puts it in place of the target, while an output destroyed or killed before that
 * leaves the old file and no litter. The cases use both the unnamed temporary and the named one
 * chosen with UseNamedTemporary, which must be called before Open. Tests that raise signals or
 * lower process limits run in a forked child and report through its exit status, so the test
 * process itself is not disturbed.
 */
#include "files/output_file.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif


#include <filesystem>
#include <string>

#include "support/support.h"

namespace lintora {
namespace {

using testing::EntriesIn;
using testing::FatalMessage;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

namespace fs = std::filesystem;

TEST(OutputFile, ReplacesAFileOnlyWhenCommitted) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: file modes";
#else
  TempDir dir;
  const std::string path = dir.File("out.vz");
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0640);
  {
    OutputFile output;
    output.Open(path);
    std::fputs("new", output.stream());
    // Opening the target in place for writing would already have emptied it, so this read shows
    // that Open left it alone.
    EXPECT_EQ(ReadFile(path), "old") << "nothing changes before the commit";
  }
  EXPECT_EQ(ReadFile(path), "old") << "an output given up leaves the file alone";
  // The one entry is out.vz itself; a leftover temporary would make it two.
  EXPECT_EQ(EntriesIn(dir.path()), 1) << "and removes its temporary file";

  OutputFile output;
  output.Open(path);
  std::fputs("new", output.stream());
  output.Commit();
  EXPECT_EQ(ReadFile(path), "new");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Mode 0640 was set on the old file beforehand, and the replacement is a new file that must take
  // it over. The mask 07777 drops the file type bits from st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "an existing file keeps its mode";
  EXPECT_EQ(EntriesIn(dir.path()), 1);
#endif
}

TEST(OutputFile, GivesANewFileTheModeLessTheUmask) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: the umask";
#else
  TempDir dir;
  // With the mask 027 a file asked for with 0666 gets 0640. The umask belongs to the whole
  // process, so it is put back right after the commit, before an assertion can leave the test
  // early.
  const mode_t old_mask = ::umask(027);
  OutputFile output;
  output.Open(dir.File("new.vz"));
  output.Commit();
  ::umask(old_mask);
  struct stat st;
  ASSERT_EQ(::stat(dir.File("new.vz").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

#if !defined(_WIN32)
// Runs `body` in a child process and returns how it ended: its exit status,
// or 128 + the signal that killed it.
template <typename Body>
int InChild(Body&& body) {
  pid_t child = ::fork();
  if (child == 0) {
    body();
    // _exit runs no destructors and no exit handlers and flushes no streams. The child holds
    // copies of the caller's objects, such as its TempDir, and of the test runner's buffers, and
    // must not clean up or print a second time.
    _exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by SIGTERM, signal 15, gives 143; one whose body simply returns gives 0.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
#endif

TEST(OutputFile, LeavesNoTemporaryFileWhenInterruptedOrKilled) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: signals and fork";
#else
  // SIGKILL cannot be caught, so no handler can remove a file then: the directory stays clean
  // because the unnamed temporary has no entry in it. That is why SIGKILL has no case with a named
  // temporary, which would stay behind.
  const struct {
    const char* name;
    int signal_number;
    bool named;
  } kCases[] = {
      {"SIGINT", SIGINT, false},          {"SIGTERM", SIGTERM, false},          {"SIGHUP", SIGHUP, false},
      {"SIGKILL", SIGKILL, false},        {"SIGINT, named temporary", SIGINT, true},
      {"SIGTERM, named temporary", SIGTERM, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("out.vz"), "old");
    const int ended = InChild([&] {
      OutputFile output;
      if (c.named) output.UseNamedTemporary();
      output.Open(dir.File("out.vz"));
      std::fputs("partial", output.stream());
      // Flushing moves the text out of the stdio buffer, so the signal strikes while the temporary
      // file really holds data.
      std::fflush(output.stream());
      // The output is still open and its destructor will not run, so the cleanup of a named
      // temporary has to happen in the signal handler.
      std::raise(c.signal_number);
    });
    EXPECT_EQ(ended, 128 + c.signal_number);
    EXPECT_EQ(EntriesIn(dir.path()), 1);
    EXPECT_EQ(ReadFile(dir.File("out.vz")), "old");
  }
#endif
}

TEST(OutputFile, KeepsAnIgnoredSignalIgnoredAndRestoresTheHandlers) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: signals and fork";
#else
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    TempDir dir;
    const int ended = InChild([&] {
      std::signal(SIGHUP, SIG_IGN);  // as under nohup
      OutputFile output;
      if (named) output.UseNamedTemporary();
      output.Open(dir.File("out.vz"));
      // If Open had put its own handler over the ignored signal, the child would end here and
      // never reach the commit.
      std::raise(SIGHUP);
      std::fputs("new", output.stream());
      output.Commit();
      struct sigaction hup {}, term {}, xfsz {};
      ::sigaction(SIGHUP, nullptr, &hup);
      ::sigaction(SIGTERM, nullptr, &term);
      ::sigaction(SIGXFSZ, nullptr, &xfsz);
      // The output object still exists at this point, so it must be Commit, not the destructor,
      // that restores the handlers. SIGXFSZ is checked too because a write past the file size
      // limit raises it.
      _exit(hup.sa_handler == SIG_IGN && term.sa_handler == SIG_DFL && xfsz.sa_handler == SIG_DFL ? 0 : 3);
    });
    EXPECT_EQ(ended, 0) << "SIGHUP stays ignored; the other handlers are as they were";
    EXPECT_EQ(ReadFile(dir.File("out.vz")), "new");
    EXPECT_EQ(EntriesIn(dir.path()), 1);
  }
#endif
}

TEST(OutputFile, GivesAWriteErrorUnderAFileSizeLimit) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: file size limits and fork";
#else
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "unnamed temporary");
    TempDir dir;
    const int ended = InChild([&] {
      // With a limit of 0 bytes the first write to a file fails. By default the system also sends
      // SIGXFSZ, which would kill the process before the error could be reported. The limit lasts
      // as long as the process, hence the child.
      const struct rlimit none = {0, 0};
      ::setrlimit(RLIMIT_FSIZE, &none);
      try {
        OutputFile output;
        if (named) output.UseNamedTemporary();
        output.Open(dir.File("out.vz"));
        output.Write("data", 4);
        output.Commit();
      } catch (const FatalError& error) {
        // Status 1 means the expected message, 2 another message, and 0 that no error came at all.
        // The exception has already destroyed the output when this handler runs, so its temporary
        // is gone although _exit runs no destructors.
        _exit(std::string(error.what()) == "Couldn't write output file.\n" ? 1 : 2);
      }
    });
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(EntriesIn(dir.path()), 0);
  }
#endif
}

TEST(OutputFile, WritesThroughASymbolicLink) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: symbolic links";
#else
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  WriteFile(dir.File("real/target.vz"), "old");
  // The link's target is relative to the directory the link is in, not to the working directory,
  // so the path has to be resolved from there.
  fs::create_symlink("real/target.vz", dir.path() / "link.vz");
  OutputFile output;
  output.Open(dir.File("link.vz"));
  std::fputs("new", output.stream());
  output.Commit();
  // Renaming the temporary over link.vz would turn the link into a plain file and leave the real
  // target with its old text.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.vz"));
  EXPECT_EQ(ReadFile(dir.File("real/target.vz")), "new");
#endif
}

TEST(OutputFile, GivesTheOpenAndWriteMessages) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: /dev/full";
#else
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
              output.Open("");
            }),
            "Couldn't open output file.\n");
  // Given a program name, the output reports program, path and the system's reason; without one it
  // gives the fixed sentences above.
  EXPECT_EQ(FatalMessage([&] {
              OutputFile output("lintora-tape");
              output.Open(dir.File("missing/out.cas"));
            }),
            "lintora-tape: " + dir.File("missing/out.cas") + ": cannot open: No such file or directory\n");
  // /dev/full refuses written data with "No space left on device". Four bytes can wait in the
  // stream's buffer, so the error may come up as late as Commit, which has to report it.
  EXPECT_EQ(FatalMessage([&] {
              OutputFile output("lintora-tape");
              output.Open("/dev/full");
              output.Write("data", 4);
              output.Commit();
            }),
            "lintora-tape: /dev/full: cannot write: No space left on device\n");
  // Here the text goes straight to the stream and not through Write, so Commit must notice the
  // failure by itself.
  EXPECT_EQ(FatalMessage([&] {
              OutputFile output;
              output.Open("/dev/full");
              std::fputs("data", output.stream());
              output.Commit();
            }),
            "Couldn't write output file.\n");
#endif
}

}  // namespace
}  // namespace lintora
