#include "base/paths.h"

#include <gtest/gtest.h>

namespace lintora {
namespace {

TEST(Paths, SplitsAPathAtTheSystemsSeparators) {
  const struct {
    const char* path;
    PathStyle style;
    const char* folder;
    const char* name;
    const char* stem;
    const char* extension;
  } kCases[] = {
      {"prog.vz", PathStyle::kPosix, ".", "prog.vz", "prog", "vz"},
      {"games/prog.vz", PathStyle::kPosix, "games", "prog.vz", "games/prog", "vz"},
      {"/prog.vz", PathStyle::kPosix, "/", "prog.vz", "/prog", "vz"},
      {"my.dir/prog", PathStyle::kPosix, "my.dir", "prog", "my.dir/prog", ""},
      {"my.dir\\prog", PathStyle::kPosix, ".", "my.dir\\prog", "my", "dir\\prog"},
      {"my.dir\\prog", PathStyle::kWindows, "my.dir", "prog", "my.dir\\prog", ""},
      {"my.dir/prog", PathStyle::kWindows, "my.dir", "prog", "my.dir/prog", ""},
      {"C:\\games\\prog.vz", PathStyle::kWindows, "C:\\games", "prog.vz", "C:\\games\\prog", "vz"},
      {"C:\\prog.vz", PathStyle::kWindows, "C:\\", "prog.vz", "C:\\prog", "vz"},
      {"c:prog.vz", PathStyle::kWindows, "c:", "prog.vz", "c:prog", "vz"},
      {"c:prog.vz", PathStyle::kPosix, ".", "c:prog.vz", "c:prog", "vz"},
      {"archive.tar.gz", PathStyle::kPosix, ".", "archive.tar.gz", "archive.tar", "gz"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.path) + (c.style == PathStyle::kWindows ? " (Windows)" : " (POSIX)"));
    EXPECT_EQ(FolderOf(c.path, c.style), c.folder);
    EXPECT_EQ(NameOf(c.path, c.style), c.name);
    EXPECT_EQ(StemOf(c.path, c.style), c.stem);
    EXPECT_EQ(ExtensionOf(c.path, c.style), c.extension);
  }
}

TEST(Paths, NamesAFileBesideAnotherInTheFormItsPathTakes) {
  const struct {
    const char* path;
    PathStyle style;
    const char* beside;
  } kCases[] = {
      {"game.vz", PathStyle::kWindows, ".t"},
      {"games\\game.vz", PathStyle::kWindows, "games\\.t"},
      // The root of the current drive, as a card or a stick is written to: not \\.t, a network path.
      {"\\game.vz", PathStyle::kWindows, "\\.t"},
      // The current folder of drive C:, not its root.
      {"C:game.vz", PathStyle::kWindows, "C:.t"},
      {"C:\\game.vz", PathStyle::kWindows, "C:\\.t"},
      {"\\\\server\\share\\game.vz", PathStyle::kWindows, "\\\\server\\share\\.t"},
      {"/game.vz", PathStyle::kPosix, "/.t"},
      {"a/b/game.vz", PathStyle::kPosix, "a/b/.t"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(BesideOf(c.path, ".t", c.style), c.beside);
  }
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

TEST(Paths, TellsWindowsDeviceNamesWhateverFollowsThem) {
  const struct {
    const char* path;
    bool device;
    bool null;
  } kCases[] = {
      {"aux", true, false},        {"AUX.vz", true, false},       {"com1", true, false},
      {"COM9.cas", true, false},   {"lpt1.bas", true, false},     {"con", true, false},
      {"prn.txt", true, false},    {"C:\\games\\aux.vz", true, false}, {"dir/Com3:", true, false},
      {"nul", true, true},         {"NUL:", true, true},          {"nul.vz", true, true},
      {"com0", false, false},      {"com10", false, false},       {"auxiliary.vz", false, false},
      {"console.bas", false, false}, {"aux\\game.vz", false, false}, {"game.aux", false, false},
      {"null", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsWindowsDeviceName(c.path), c.device);
    EXPECT_EQ(IsNullDevice(c.path), c.null);
  }
}

}  // namespace
}  // namespace lintora
