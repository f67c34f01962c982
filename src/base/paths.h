// Paths: splits a path into its folder, its file name, and the name's stem
// and extension, with the separators of the system (on Windows `\` and a
// drive letter as well as `/`).
#pragma once

#include <string>

namespace lintora {

/// The separators a path is split at.
enum class PathStyle {
  kPosix,    ///< `/` alone
  kWindows,  ///< `/`, `\` and the colon of a drive letter (`C:name`)
#if defined(_WIN32)
  kNative = kWindows,
#else
  kNative = kPosix,
#endif
};

/// Where the file name starts in `path`: just past its last separator.
inline std::size_t NameStart(const std::string& path, PathStyle style = PathStyle::kNative) {
  const std::size_t slash =
      style == PathStyle::kWindows ? path.find_last_of("/\\") : path.find_last_of('/');
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const bool drive = style == PathStyle::kWindows && path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive && start < 2) start = 2;
  return start;
}

/// The path of a file named `name` in the same folder as `path`, in the
/// form `path` takes: `\game.vz` gives `\NAME` at the drive's root, `C:x.vz`
/// gives `C:NAME` in that drive's current folder, `x.vz` gives `NAME`.
inline std::string BesideOf(const std::string& path, const std::string& name, PathStyle style = PathStyle::kNative) {
  return path.substr(0, NameStart(path, style)) + name;
}

/// The folder that holds the file: the path before its name, without the
/// last separator; "." when there is none, the root or the drive itself when
/// the file is at its top ("/", "C:\", "C:").
inline std::string FolderOf(const std::string& path, PathStyle style = PathStyle::kNative) {
  const std::size_t start = NameStart(path, style);
  if (start == 0) return ".";
  std::string folder = path.substr(0, start - 1);
  const bool drive_only = style == PathStyle::kWindows && start == 2 && path[1] == ':';
  if (drive_only) return path.substr(0, 2);
  const bool at_top = folder.empty() || (style == PathStyle::kWindows && folder.size() == 2 && folder[1] == ':');
  return at_top ? path.substr(0, start) : folder;
}

/// The file name: the path after its folder.
inline std::string NameOf(const std::string& path, PathStyle style = PathStyle::kNative) {
  return path.substr(NameStart(path, style));
}

/// Where the extension's dot stands in `path`, or npos when the name has none.
inline std::size_t ExtensionDot(const std::string& path, PathStyle style = PathStyle::kNative) {
  const std::size_t dot = path.find_last_of('.');
  return dot == std::string::npos || dot < NameStart(path, style) ? std::string::npos : dot;
}

/// The extension of the file name, without its dot; empty when it has none.
inline std::string ExtensionOf(const std::string& path, PathStyle style = PathStyle::kNative) {
  const std::size_t dot = ExtensionDot(path, style);
  return dot == std::string::npos ? "" : path.substr(dot + 1);
}

/// The path without the extension of its file name.
inline std::string StemOf(const std::string& path, PathStyle style = PathStyle::kNative) {
  return path.substr(0, ExtensionDot(path, style));
}

/// True when the file name of `path` is one of Windows's reserved device
/// names, with any extension, blanks or colon after it: AUX, CON, PRN,
/// COM1-COM9, LPT1-LPT9, and NUL (which `IsNullDevice` tells apart).
inline bool IsWindowsDeviceName(const std::string& path) {
  std::string base = path.substr(NameStart(path, PathStyle::kWindows));
  base = base.substr(0, base.find('.'));
  while (!base.empty() && (base.back() == ':' || base.back() == ' ')) base.pop_back();  // NUL: and NUL name it too
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (base == "NUL" || base == "CON" || base == "PRN" || base == "AUX") return true;
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

/// True when the file name of `path` is Windows's null device, NUL, with any
/// extension, blanks or colon after it.
inline bool IsNullDevice(const std::string& path) {
  if (!IsWindowsDeviceName(path)) return false;
  std::string base = path.substr(NameStart(path, PathStyle::kWindows), 3);
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return base == "NUL";
}

}  // namespace lintora
