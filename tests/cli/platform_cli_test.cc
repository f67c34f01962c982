// End to end: what differs between the systems, shown to be the same where it
// must be: file names beyond ASCII, standard output as bytes, and on Windows
// a target that another program holds open or that is read-only.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// Has CR LF line ends, as a Windows editor writes them. It is converted but never run here, so its
// endless loop does no harm.
const char* const kProgram = "10 PRINT \"HI\"\r\n20 GOTO 10\r\n";

// The folder, the source and the output all have names beyond ASCII, and the folder's has a blank
// as well, so each way a path enters or leaves the program is tried.
TEST(Platforms, ConvertsBetweenPathsBeyondAscii) {
  TempDir dir;
  const std::string folder = dir.File("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");  // "café 日本"
  // Made through Utf8Path, because on Windows a std::filesystem::path built from a plain string
  // takes it in the system's code page and not as UTF-8.
  fs::create_directory(testing::Utf8Path(folder));
  WriteFile(folder + "/prog \xC3\xA9.bas", kProgram);
  const auto r = RunLintora(dir.path(), {"-o", folder + "/\xE6\x97\xA5.vz", folder + "/prog \xC3\xA9.bas"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The path comes back in the message as the same UTF-8 bytes that were given.
  EXPECT_EQ(r.err, LaserPreamble() + folder + "/\xE6\x97\xA5.vz: Success!\n");
  // The same source converted to standard output is the measure for the file written under the
  // other name.
  const auto lf = RunLintora(dir.path(), {"-o", "-", folder + "/prog \xC3\xA9.bas"});
  EXPECT_EQ(ReadFile(folder + "/\xE6\x97\xA5.vz"), lf.out);
}

TEST(Platforms, WritesStandardOutputAsTheFilesBytes) {
  // Line 10 holds the byte 0A and line 13 the byte 0D: no CR may be added or taken.
  TempDir dir;
  // Line numbers are stored in binary, low byte first, so 10 puts a 0A into the file and 13 a 0D.
  // On a stream in text mode Windows would write 0D 0A for the first.
  WriteFile(dir.File("p.bas"), "10 PRINT 1\n13 END\n");
  const auto to_file = RunLintora(dir.path(), {"-o", "p.vz", "p.bas"});
  const auto to_stdout = RunLintora(dir.path(), {"-o", "-", "p.bas"});
  ASSERT_EQ(to_stdout.status, 0);
  // Compared as hex so that a failure shows which byte differs.
  EXPECT_EQ(testing::Hex(to_stdout.out), testing::Hex(ReadFile(dir.File("p.vz"))));
  // Looks for line number 13 as stored, 0D 00. The length 2 has to be given, since the literal
  // holds a zero byte at which a C string would end.
  EXPECT_NE(to_stdout.out.find("\x0D\x00", 0, 2), std::string::npos);
}

// A failed conversion must leave the old file whole and clear up after itself.
TEST(Platforms, LeavesATargetThatAnotherProgramHoldsOpenAsItWas) {
#if defined(_WIN32)
  TempDir dir;
  WriteFile(dir.File("p.bas"), kProgram);
  // out.vz is the output name when no -o is given, so the conversion below aims at this file.
  WriteFile(dir.File("out.vz"), "precious");
  // This process holds it, shared for reading only: it cannot be replaced.
  const HANDLE held = ::CreateFileW(platform::Wide(dir.File("out.vz")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  // Without the handle the file could be replaced, and the checks below would be about something
  // else.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto r = RunLintora(dir.path(), {"p.bas"});
  ::CloseHandle(held);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, LaserPreamble() + "Couldn't write output file.\n");
  // Can be read again because the handle has been closed by now.
  EXPECT_EQ(ReadFile(dir.File("out.vz")), "precious");
  // The two entries are p.bas and out.vz; a third would be something the failed write left behind.
  int entries = 0;
  // Only the number of turns matters, and maybe_unused keeps the compiler from warning about
  // entry.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2) << "no temporary file is left";
#else
  GTEST_SKIP() << "Windows only: elsewhere a file held open can be replaced";
#endif
}

// Replacing a file by renaming another over it could get past the read-only mark on some systems;
// here the mark must hold and the conversion fail.
TEST(Platforms, LeavesAReadOnlyTargetAsItWas) {
#if defined(_WIN32)
  TempDir dir;
  WriteFile(dir.File("p.bas"), kProgram);
  WriteFile(dir.File("out.vz"), "precious");
  // Asserted, because with an ordinary file the conversion would succeed and the test would say
  // nothing about the mark.
  ASSERT_TRUE(::SetFileAttributesW(platform::Wide(dir.File("out.vz")).c_str(), FILE_ATTRIBUTE_READONLY));
  const auto r = RunLintora(dir.path(), {"p.bas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, LaserPreamble() + "Couldn't write output file.\n");
  // Reading is allowed on a read-only file. The mark is taken off after this check, since Windows'
  // DeleteFile refuses such a file and the folder is to be cleared.
  EXPECT_EQ(ReadFile(dir.File("out.vz")), "precious");
  ::SetFileAttributesW(platform::Wide(dir.File("out.vz")).c_str(), FILE_ATTRIBUTE_NORMAL);
#else
  GTEST_SKIP() << "Windows only: elsewhere the folder's permissions decide";
#endif
}

#if defined(_WIN32)
// For a missing file the call gives INVALID_FILE_ATTRIBUTES, in which all bits are set, so a bit
// also looks set when there is no file. The tests therefore assert that the conversion succeeded
// before they look at a bit.
DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(platform::Wide(path).c_str()); }
#endif

TEST(Platforms, GivesANewFileTheAttributesOfAnyAndAReplacedOneItsOwn) {
#if defined(_WIN32)
  TempDir dir;
  // The ? is short for PRINT, which gives --fix something to change further down.
  WriteFile(dir.File("p.bas"), "10 ?1\r\n");
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "hello.vz", "p.bas"}).status, 0);
  EXPECT_EQ(AttributesOf(dir.File("hello.vz")) & FILE_ATTRIBUTE_HIDDEN, 0u) << "dir shows the new file";
  // A file the user hid stays hidden when it is replaced; the source fixed in place stays as it was.
  ASSERT_TRUE(::SetFileAttributesW(platform::Wide(dir.File("hello.vz")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  // The second run replaces the file hidden just before. The assertion matters for the next check,
  // which needs the file to be there.
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "hello.vz", "p.bas"}).status, 0);
  EXPECT_NE(AttributesOf(dir.File("hello.vz")) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // Input and output are the same file, which --fix allows, while lintora-list refuses an output
  // that is one of its inputs.
  const auto fixed = testing::RunProgram(LINTORA_CHECK_BINARY, dir.path(), {"--fix", "-o", "p.bas", "p.bas"});
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  // The ? is written out as PRINT, and the line keeps its CR LF.
  EXPECT_EQ(ReadFile(dir.File("p.bas")), "10 PRINT1\r\n");
  EXPECT_EQ(AttributesOf(dir.File("p.bas")) & FILE_ATTRIBUTE_HIDDEN, 0u);
#else
  GTEST_SKIP() << "Windows only: file attributes";
#endif
}

TEST(Platforms, WritesAtTheRootOfTheCurrentDriveAndOnADriveWithoutAFolder) {
#if defined(_WIN32)
  TempDir dir;
  // A drive of its own, as an SD card or a USB stick would be: the one CI
  // names (LINTORA_TEST_DRIVE, which Wine maps to an empty folder), else one
  // made here for the folder.
  const char* given = std::getenv("LINTORA_TEST_DRIVE");
  // Used when the environment names no drive. If the letter cannot be defined, the test is skipped
  // and does not fail.
  std::wstring drive = L"Q:";
  const std::wstring target = L"\\??\\" + fs::absolute(dir.path()).wstring();
  // Says whether the letter belongs to this test. An empty variable counts as none, and a drive
  // that was given must not be undefined at the end.
  const bool made = given == nullptr || *given == '\0';
  if (!made) {
    drive = platform::Wide(given);
  } else if (!::DefineDosDeviceW(DDD_RAW_TARGET_PATH, drive.c_str(), target.c_str())) {
    GTEST_SKIP() << "no drive letter can be made here";
  }
  // The backslash matters: "Q:" alone means the current folder on that drive, "Q:\" its root.
  const fs::path root = drive + L"\\";
  // A letter defined this way outlives the process, so this has to run on each way out after the
  // definition. It does nothing for a drive that was given.
  auto unmake = [&] {
    if (made) ::DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_RAW_TARGET_PATH, drive.c_str(), target.c_str());
  };
  // A letter can be defined and still lead nowhere, so the root is looked up before anything is
  // written to it.
  if (::GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // GTEST_SKIP returns from the test at once, so the letter is taken away first.
    unmake();
    GTEST_SKIP() << "the drive letter names no folder here (set LINTORA_TEST_DRIVE)";
  }
  WriteFile((root / "p.bas").string(), kProgram);
  // Runs with the root as its current folder, so \game.vz, which names no drive, means the root of
  // this one.
  const auto at_root = testing::RunLintora(root, {"-o", "\\game.vz", "p.bas"});
  const std::string letter = made ? "Q:" : given;
  // There is no backslash after the colon: Q:again.vz is relative to the current folder on that
  // drive. The program starts in dir and has no other folder set there, so the file belongs at the
  // root.
  const auto drive_relative = testing::RunLintora(dir.path(), {"-o", letter + "again.vz", (root / "p.bas").string()});
  // What the checks need is noted first, because the files and the letter are gone by the time
  // they run.
  const bool wrote_game = fs::exists(root / "game.vz"), wrote_again = fs::exists(root / "again.vz");
  const int entries = testing::EntriesIn(root);
  // A given drive is left as it was found, so that another run can start with it empty.
  for (const char* name : {"p.bas", "game.vz", "again.vz"}) fs::remove(root / name);
  unmake();
  EXPECT_EQ(at_root.status, 0) << at_root.err;
  EXPECT_EQ(drive_relative.status, 0) << drive_relative.err;
  EXPECT_TRUE(wrote_game);
  EXPECT_TRUE(wrote_again);
  // The three are p.bas, game.vz and again.vz. The number holds only if a given drive was empty at
  // the start.
  EXPECT_EQ(entries, 3) << "no temporary file is left";
#else
  GTEST_SKIP() << "Windows only: drive letters";
#endif
}

TEST(Platforms, SaysThatAnotherProgramIsUsingAFile) {
#if defined(_WIN32)
  TempDir dir;
  WriteFile(dir.File("p.bas"), kProgram);
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "p.vz", "p.bas"}).status, 0);
  // Stands where lintora-tape puts the tape of p.vz when no -o is given.
  WriteFile(dir.File("p.cas"), "precious");
  // This process holds both, shared with no one.
  const HANDLE input = ::CreateFileW(platform::Wide(dir.File("p.vz")).c_str(), GENERIC_READ, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
  // A failed open would leave the file free, and lintora-list would then simply list it.
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  const auto listed = testing::RunProgram(LINTORA_LIST_BINARY, dir.path(), {"p.vz"});
  ::CloseHandle(input);
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.err, "lintora-list: p.vz: another program is using it\n");
  // p.vz has been let go by now, so the tape program can read its input and meets the obstacle at
  // its output. A share mode of 0 shuts out readers as well as writers.
  const HANDLE output = ::CreateFileW(platform::Wide(dir.File("p.cas")).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);
  const auto taped = testing::RunProgram(LINTORA_TAPE_BINARY, dir.path(), {"p.vz"});
  ::CloseHandle(output);
  EXPECT_EQ(taped.status, 1);
  EXPECT_EQ(taped.err, "lintora-tape: p.cas: cannot write: another program is using it\n");
  // The refusal must come before the old tape has been cut short or emptied.
  EXPECT_EQ(ReadFile(dir.File("p.cas")), "precious");
#else
  GTEST_SKIP() << "Windows only: elsewhere a file is not held so";
#endif
}

TEST(Platforms, TurnsOnEscapesInAConsoleOrSaysItCannot) {
#if defined(_WIN32)
  // A console of this process's own, its escapes turned off first.
  ::AllocConsole();
  // CONOUT$ opens the console's screen even when standard output has been sent elsewhere, as it
  // usually is under a test runner.
  const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  // GetConsoleMode fails for a handle that is no console, which makes it the test for having one.
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) GTEST_SKIP() << "no console here";
  ::SetConsoleMode(console, mode & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING));
  // From here on the descriptor owns the handle: closing the descriptor closes both, so there is
  // no CloseHandle for it.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(console), 0);
  ASSERT_GE(fd, 3);
  // Asks the console to take escapes, which were turned off above, and reports whether it did.
  const bool escapes = platform::TerminalTakesEscapes(fd);
  ::GetConsoleMode(console, &mode);
  // Compares the answer with the mode read back afterwards. Either answer passes as long as it is
  // true, so the test also holds on a console that knows no escapes.
  EXPECT_EQ(escapes, (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0)
      << "reverse video only where the console shows it, else {A}";
  ::_close(fd);
#else
  GTEST_SKIP() << "Windows only: a console";
#endif
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

TEST(Programs, CarryTheirVersionResourceManifestAndIconOnWindows) {
#if defined(_WIN32)
  for (const char* binary :
       {LINTORA_BINARY, LINTORA_LIST_BINARY, LINTORA_TAPE_BINARY, LINTORA_CHECK_BINARY, LINTORA_RUN_BINARY}) {
    SCOPED_TRACE(binary);
    const std::wstring path = platform::Wide(binary);
    DWORD handle = 0;
    // The size is 0 when there is no version resource, and the buffer below is made from it.
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "a version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    // Gives an empty string when the entry is missing, so that the checks fail with a readable
    // difference and no null pointer is read.
    auto value = [&](const wchar_t* name) {
      void* text = nullptr;
      UINT length = 0;
      // The block's name is the language and the code page in hex: 0409 for U.S. English and 04B0,
      // 1200, for Unicode. It has to match the block in the programs' resource script.
      const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
      if (!::VerQueryValueW(info.data(), key.c_str(), &text, &length) || length == 0) return std::wstring();
      // text points into info, so the words are copied before they are handed out.
      return std::wstring(static_cast<const wchar_t*>(text));
    };
    EXPECT_EQ(value(L"ProductName"), L"lintora");
    EXPECT_EQ(value(L"ProductVersion"), platform::Wide(LINTORA_VERSION));
    EXPECT_NE(value(L"LegalCopyright").find(L"MIT License"), std::wstring::npos);
    EXPECT_FALSE(value(L"FileDescription").empty());
    // The manifest: long paths, the UTF-8 code page, run as the user.
    const HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Loaded as a data file: its resources can be read, but none of its code runs.
    ASSERT_NE(module, nullptr);
    // 24 is the resource type RT_MANIFEST, and 1 is the number under which Windows looks for the
    // manifest of an .exe.
    const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "an application manifest";
    const char* manifest = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    // A resource has no closing zero, so its length comes from SizeofResource.
    const std::string text(manifest, ::SizeofResource(module, found));
    EXPECT_NE(text.find("<longPathAware"), std::string::npos);
    EXPECT_NE(text.find(">UTF-8</activeCodePage>"), std::string::npos);
    // With asInvoker the program runs with the rights of whoever starts it, and Windows asks for
    // no others.
    EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos);
    // The icon Explorer shows for it.
    EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(100), MAKEINTRESOURCEW(14)), nullptr) << "an icon";
    ::FreeLibrary(module);
  }
#else
  GTEST_SKIP() << "Windows only: resources of an .exe";
#endif
}

TEST(Programs, SayThatAFolderGivenAsTheirInputIsOne) {
  TempDir dir;
  fs::create_directory(dir.path() / "games");
  // The wording of this error differs between C libraries, so it is taken from the one the test is
  // built with.
  const std::string folder = std::strerror(EISDIR);
  const struct {
    const char* binary;
    std::string err;
  } kCases[] = {
      {LINTORA_LIST_BINARY, "lintora-list: games: " + folder + "\n"},
      {LINTORA_TAPE_BINARY, "lintora-tape: games: " + folder + "\n"},
      {LINTORA_CHECK_BINARY, "lintora-check: games: " + folder + "\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.binary);
    const auto r = testing::RunProgram(c.binary, dir.path(), {"games"});
    // Only asked to be other than 0, as the programs do not share one failure status:
    // lintora-check ends with 2 in cases where lintora-tape ends with 1.
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Programs, WriteToTheNullDeviceByItsWindowsNames) {
#if defined(_WIN32)
  TempDir dir;
  WriteFile(dir.File("p.bas"), kProgram);
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "p.vz", "p.bas"}).status, 0);
  // The device is known in any case, with a colon after it and with an extension, so all three
  // forms are tried.
  for (const char* device : {"nul", "NUL:", "nul.vz", "Nul.cas"}) {
    SCOPED_TRACE(device);
    const auto converted = RunLintora(dir.path(), {"-o", device, "p.bas"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    const auto taped = testing::RunProgram(LINTORA_TAPE_BINARY, dir.path(), {"-f", "cas", "-o", device, "p.vz"});
    EXPECT_EQ(taped.status, 0) << taped.err;
  }
  // The two are p.bas and p.vz. A name such as nul.vz taken for an ordinary file would add a
  // third.
  EXPECT_EQ(testing::EntriesIn(dir.path()), 2) << "no file is made for a device";
#else
  GTEST_SKIP() << "Windows only: device names";
#endif
}

TEST(Programs, RefuseEveryOtherDeviceAsInputAndOutput) {
#if defined(_WIN32)
  TempDir dir;
  WriteFile(dir.File("p.bas"), kProgram);
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "p.vz", "p.bas"}).status, 0);
  // Nothing reaches a serial port or a printer, and nothing waits to read one.
  for (const char* device : {"aux", "COM1", "com9.vz", "lpt1.cas", "Prn", "con.bas", "AUX:"}) {
    SCOPED_TRACE(device);
    // First as an output, for lintora and then for the tape program; after that as an input, for
    // the lister, the checker and lintora itself.
    const auto converted = RunLintora(dir.path(), {"-o", device, "p.bas"});
    EXPECT_NE(converted.status, 0);
    // Looked for inside the text, because the banner and the lines about the machine come before
    // it.
    EXPECT_NE(converted.err.find("Couldn't open output file.\n"), std::string::npos) << converted.err;
    EXPECT_EQ(converted.err.find("Success"), std::string::npos) << converted.err;
    const auto taped = testing::RunProgram(LINTORA_TAPE_BINARY, dir.path(), {"-f", "cas", "-o", device, "p.vz"});
    EXPECT_NE(taped.status, 0);
    EXPECT_EQ(taped.err, "lintora-tape: " + std::string(device) + ": cannot open: a device, not a file\n");
    const auto listed = testing::RunProgram(LINTORA_LIST_BINARY, dir.path(), {device});
    EXPECT_NE(listed.status, 0);
    EXPECT_EQ(listed.err, "lintora-list: " + std::string(device) + ": a device, not a file\n");
    const auto checked = testing::RunProgram(LINTORA_CHECK_BINARY, dir.path(), {device});
    EXPECT_NE(checked.status, 0);
    EXPECT_NE(checked.err.find("a device, not a file"), std::string::npos) << checked.err;
    // The output name is an ordinary one here, so the refusal is due to the input. The count below
    // shows that no q.vz was made either.
    const auto read = RunLintora(dir.path(), {"-o", "q.vz", device});
    EXPECT_NE(read.status, 0);
  }
  EXPECT_EQ(testing::EntriesIn(dir.path()), 2) << "no file is made for a device";
#else
  GTEST_SKIP() << "Windows only: device names";
#endif
}

TEST(Programs, TellTheirUsageAndVersionAsEveryCommandLineProgramDoes) {
  TempDir dir;
  const struct {
    const char* name;
    const char* binary;
    const char* usage;  // how the usage text begins
  } kPrograms[] = {
      {"lintora", LINTORA_BINARY, "\nusage: lintora [-h]"},
      {"lintora-list", LINTORA_LIST_BINARY, "usage: lintora-list"},
      {"lintora-tape", LINTORA_TAPE_BINARY, "usage: lintora-tape"},
      {"lintora-check", LINTORA_CHECK_BINARY, "usage: lintora-check"},
  };
  // /? is the Windows habit; elsewhere it is an ordinary path and would be taken for an input
  // file.
  std::vector<std::string> help_words = {"--help"};
  if (testing::kWindows) help_words.push_back("/?");
  for (const auto& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const auto version = testing::RunProgram(p.binary, dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    // Name and version stand alone on one line of standard output, so a script can read them.
    EXPECT_EQ(version.out, std::string(p.name) + " " + LINTORA_VERSION + "\n");
    EXPECT_EQ(version.err, "");
    for (const std::string& word : help_words) {
      SCOPED_TRACE(word);
      const auto help = testing::RunProgram(p.binary, dir.path(), {word});
      EXPECT_EQ(help.status, 0);
      // Only the beginning is compared, so options can be added without touching this test. The
      // usage of lintora starts with an empty line, unlike the others.
      EXPECT_EQ(help.out.substr(0, std::string(p.usage).size()), p.usage);
      EXPECT_EQ(help.err, "");
    }
  }
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

TEST(Programs, TakeSeveralFilesEachAsIfAloneAndEndWithTheWorstStatus) {
  TempDir dir;
  WriteFile(dir.File("a.bas"), "10 ?1\n");
  // The second line has no line number; this is the file that makes lintora-check end with 2.
  WriteFile(dir.File("b.bas"), "10 END\nPRINT\n");
  WriteFile(dir.File("c.bas"), "10 PRINT 2\n");
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "a.vz", "a.bas"}).status, 0);
  ASSERT_EQ(RunLintora(dir.path(), {"-o", "c.vz", "c.bas"}).status, 0);
  const struct {
    const char* name;
    const char* binary;
    std::vector<std::string> options;
    std::vector<std::string> files;
    // Matches the same files only while the folder holds no other .bas file and no other .vz with
    // a name of one letter. It is empty where a listed file does not exist, since no pattern could
    // name it.
    std::string wildcard;  // the same files, as a Windows user types them
    // The worst status of the single runs. For lintora-list it comes from none.vz, which stands in
    // the middle to show that the files after it are still read.
    int status;
  } kCases[] = {
      {"lintora-check", LINTORA_CHECK_BINARY, {}, {"a.bas", "b.bas", "c.bas"}, "*.bas", 2},
      {"lintora-list", LINTORA_LIST_BINARY, {"-v"}, {"a.vz", "none.vz", "c.vz"}, "", 1},
      {"lintora-tape", LINTORA_TAPE_BINARY, {"-f", "wav"}, {"a.vz", "c.vz"}, "?.vz", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Gathers what the single runs print, in order, to be compared with one run over all the
    // files.
    testing::RunResult alone;
    int worst = 0;
    for (const std::string& file : c.files) {
      std::vector<std::string> args = c.options;
      args.push_back(file);
      const auto r = testing::RunProgram(c.binary, dir.path(), args);
      alone.out += r.out;
      alone.err += r.err;
      worst = std::max(worst, r.status);
    }
    // Makes sure the single runs had the result the case is meant to show, so that the comparison
    // below is not one of successes alone.
    EXPECT_EQ(worst, c.status);
    std::vector<std::string> words = {c.options};
    words.insert(words.end(), c.files.begin(), c.files.end());
    // The tape program now meets the tapes its single runs wrote, so replacing them must not
    // change what it prints.
    auto together = testing::RunProgram(c.binary, dir.path(), words);
    EXPECT_EQ(together.status, worst);
    EXPECT_EQ(together.out, alone.out);
    EXPECT_EQ(together.err, alone.err);
    // On Windows the shell passes a pattern on as typed and the program has to expand it.
    // Elsewhere the shell does that, and RunProgram is given the words directly.
    if (testing::kWindows && !c.wildcard.empty()) {
      words = c.options;
      words.push_back(c.wildcard);
      together = testing::RunProgram(c.binary, dir.path(), words);
      EXPECT_EQ(together.status, worst);
      EXPECT_EQ(together.err, alone.err) << "the wildcard names the files in the order of their names";
    }
  }
  // One output for several files is refused.
  auto r = testing::RunProgram(LINTORA_TAPE_BINARY, dir.path(), {"-o", "x.cas", "a.vz", "c.vz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lintora-tape: -o names one tape: give one file with it (each of several gets a name of its own)\n");
  r = testing::RunProgram(LINTORA_CHECK_BINARY, dir.path(), {"--fix", "-o", "x.bas", "a.bas", "c.bas"});
  // A wrong use of the options ends lintora-check with 2, the same status as its worst finding
  // above, where the other programs use 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lintora-check: -o is where --fix writes one file: give one input file with it\n");
  // Nor do several fixed texts go to standard output one after another: nothing is written.
  r = testing::RunProgram(LINTORA_CHECK_BINARY, dir.path(), {"--fix", "a.bas", "c.bas"});
  EXPECT_EQ(r.status, 2);
  // The refusal comes before any work: the text of a.bas must not appear even though that file
  // alone could be fixed.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lintora-check: --fix writes one file's fixed text, to standard output or -o: give one input file with it\n");
}

}  // namespace
}  // namespace lintora
