// lintora-path-entry: adds the installer's own folder to PATH, or removes it,
// for the user (HKCU\Environment) or for all users (the system environment),
// the value read and written whole whatever its length. Run by the installer
// and the uninstaller, never installed:
//   lintora-path-entry add|remove user|all FOLDER
// Every other entry stays as it was, in its order and its spelling; the value
// keeps its type (REG_EXPAND_SZ or REG_SZ); a value that held only the folder
// is removed, as it was not there before. Exit status 0 when done, 3 when
// `add` found the folder there already (PATH left as it was), 1 with a
// message on the standard output when PATH is left as it was for an error,
// 2 for a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kUserKey = L"Environment";
constexpr const wchar_t* kSystemKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
  return utf8;
}

// The system's text for an error code, on one line.
std::string ErrorText(LSTATUS error) {
  wchar_t* text = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text != nullptr ? text : L"";
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : Narrow(message);
}

// An entry as a folder to compare: no quotes, blanks or last backslash, in lower case.
std::wstring Comparable(std::wstring entry) {
  std::wstring folder;
  for (wchar_t c : entry) {
    if (c != L'"') folder += static_cast<wchar_t>(std::towlower(c));
  }
  while (!folder.empty() && (folder.back() == L' ' || folder.back() == L'\\' || folder.back() == L'/')) {
    folder.pop_back();
  }
  std::size_t start = 0;
  while (start < folder.size() && folder[start] == L' ') ++start;
  return folder.substr(start);
}

std::vector<std::wstring> EntriesOf(const std::wstring& value) {
  std::vector<std::wstring> entries;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = value.find(L';', start);
    entries.push_back(value.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return entries;
}

std::string Lower(std::string where) {
  where[0] = static_cast<char>(where[0] - 'A' + 'a');
  return where;
}

int Refuse(const std::string& message) {
  std::printf("%s\n", message.c_str());
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  const std::wstring action = argv[1], scope = argv[2], folder = argv[3];
  if ((action != L"add" && action != L"remove") || (scope != L"user" && scope != L"all") ||
      Comparable(folder).empty()) {
    return 2;
  }
  const bool for_all = scope == L"all";
  const std::string where = for_all ? "The PATH of all users" : "Your PATH";
  HKEY key = nullptr;
  const REGSAM access = KEY_QUERY_VALUE | KEY_SET_VALUE;
  LSTATUS status = for_all ? ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSystemKey, 0, access, &key)
                           : ::RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, access, nullptr, &key,
                                               nullptr);
  if (status != ERROR_SUCCESS) return Refuse("Couldn't open " + Lower(where) + ": " + ErrorText(status) + ".");

  // The value whole: asked for its size, then read, again if it grew between.
  DWORD type = REG_EXPAND_SZ;
  std::wstring value;
  bool existed = true;
  for (;;) {
    DWORD bytes = 0;
    status = ::RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
      existed = false;
      type = REG_EXPAND_SZ;
      value.clear();
      break;
    }
    if (status != ERROR_SUCCESS) break;
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, L'\0');
    DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    status = ::RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    value.assign(buffer.data(), got / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    break;
  }
  if (status != ERROR_SUCCESS && existed) {
    ::RegCloseKey(key);
    return Refuse("Couldn't read " + Lower(where) + ": " + ErrorText(status) + ".");
  }
  if (existed && type != REG_SZ && type != REG_EXPAND_SZ) {
    ::RegCloseKey(key);
    return Refuse(where + " is not text (REG_SZ or REG_EXPAND_SZ).");
  }

  const std::wstring wanted = Comparable(folder);
  std::vector<std::wstring> entries = existed ? EntriesOf(value) : std::vector<std::wstring>{};
  bool present = false;
  for (const std::wstring& entry : entries) present = present || Comparable(entry) == wanted;
  std::wstring changed;
  if (action == L"add") {
    if (present) {
      ::RegCloseKey(key);
      return 3;
    }
    // A last separator (Windows' own user PATH ends in one) stays last, so
    // that removing the entry gives the value back as it was.
    changed = value;
    if (changed.empty()) {
      changed = folder;
    } else if (changed.back() == L';') {
      changed += folder + L';';
    } else {
      changed += L';' + folder;
    }
  } else {
    if (!present) {
      ::RegCloseKey(key);
      return 0;
    }
    // Only the folder's own entries go, with the separator before each.
    bool first = true;
    for (const std::wstring& entry : entries) {
      if (Comparable(entry) == wanted) continue;
      if (!first) changed += L';';
      changed += entry;
      first = false;
    }
  }
  if (changed.empty() && action == L"remove") {
    status = ::RegDeleteValueW(key, L"Path");
  } else {
    status = ::RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(changed.c_str()),
                              static_cast<DWORD>((changed.size() + 1) * sizeof(wchar_t)));
  }
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) return Refuse("Couldn't change " + Lower(where) + ": " + ErrorText(status) + ".");
  // Programs started from now on (Explorer's) see the new PATH.
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, 2000, &ignored);
  return 0;
}
