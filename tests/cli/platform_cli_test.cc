// End to end: what differs between the systems, shown to be the same where it
// must be: file names beyond ASCII, standard output as bytes, and on Windows
// a target that another program holds open or that is read-only.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <filesystem>
#include <string>

#include "base/platform.h"
#include "support/support.h"

namespace lintora {
namespace {

using testing::LaserPreamble;
using testing::ReadFile;
using testing::RunLintora;
using testing::TempDir;
using testing::WriteFile;

namespace fs = std::filesystem;

const char* const kProgram = "10 PRINT \"HI\"\r\n20 GOTO 10\r\n";

TEST(Platforms, ConvertsBetweenPathsBeyondAscii) {
  TempDir dir;
  const std::string folder = dir.File("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");  // "café 日本"
  fs::create_directory(testing::Utf8Path(folder));
  WriteFile(folder + "/prog \xC3\xA9.bas", kProgram);
  const auto r = RunLintora(dir.path(), {"-o", folder + "/\xE6\x97\xA5.vz", folder + "/prog \xC3\xA9.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, LaserPreamble() + folder + "/\xE6\x97\xA5.vz: Success!\n");
  const auto lf = RunLintora(dir.path(), {"-o", "-", folder + "/prog \xC3\xA9.bas"});
  EXPECT_EQ(ReadFile(folder + "/\xE6\x97\xA5.vz"), lf.out);
}

TEST(Platforms, WritesStandardOutputAsTheFilesBytes) {
  // Line 10 holds the byte 0A and line 13 the byte 0D: no CR may be added or taken.
  TempDir dir;
  WriteFile(dir.File("p.bas"), "10 PRINT 1\n13 END\n");
  const auto to_file = RunLintora(dir.path(), {"-o", "p.vz", "p.bas"});
  const auto to_stdout = RunLintora(dir.path(), {"-o", "-", "p.bas"});
  ASSERT_EQ(to_stdout.status, 0);
  EXPECT_EQ(testing::Hex(to_stdout.out), testing::Hex(ReadFile(dir.File("p.vz"))));
  EXPECT_NE(to_stdout.out.find("\x0D\x00", 0, 2), std::string::npos);
}

TEST(Platforms, LeavesATargetThatAnotherProgramHoldsOpenAsItWas) {
#if defined(_WIN32)
  TempDir dir;
  WriteFile(dir.File("p.bas"), kProgram);
  WriteFile(dir.File("out.vz"), "precious");
  // This process holds it, shared for reading only: it cannot be replaced.
  const HANDLE held = ::CreateFileW(platform::Wide(dir.File("out.vz")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto r = RunLintora(dir.path(), {"p.bas"});
  ::CloseHandle(held);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, LaserPreamble() + "Couldn't write output file.\n");
  EXPECT_EQ(ReadFile(dir.File("out.vz")), "precious");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2) << "no temporary file is left";
#else
  GTEST_SKIP() << "Windows only: elsewhere a file held open can be replaced";
#endif
}

TEST(Platforms, LeavesAReadOnlyTargetAsItWas) {
#if defined(_WIN32)
  TempDir dir;
  WriteFile(dir.File("p.bas"), kProgram);
  WriteFile(dir.File("out.vz"), "precious");
  ASSERT_TRUE(::SetFileAttributesW(platform::Wide(dir.File("out.vz")).c_str(), FILE_ATTRIBUTE_READONLY));
  const auto r = RunLintora(dir.path(), {"p.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, LaserPreamble() + "Couldn't write output file.\n");
  EXPECT_EQ(ReadFile(dir.File("out.vz")), "precious");
  ::SetFileAttributesW(platform::Wide(dir.File("out.vz")).c_str(), FILE_ATTRIBUTE_NORMAL);
#else
  GTEST_SKIP() << "Windows only: elsewhere the folder's permissions decide";
#endif
}

}  // namespace
}  // namespace lintora
