// lintora-list: prints the BASIC program of a .vz file as source text.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/machine.h"
#include "files/file_store.h"

namespace lintora {

/// The whole listing for a command line: the program on `out`, warnings and
/// the summary's errors on `err`. Returns the exit status; a fatal error
/// leaves as a FatalError.
int RunLintoraList(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

/// What a .vz file holds, as the summary tells it.
struct ListSummary {
  Machine machine = Machine::kUnknown;  ///< by the load address
  std::string name;                     ///< the .vz name
  int load_address = 0;
  int size = 0;         ///< the program's bytes (up to a break in the chain)
  int end_address = 0;  ///< the address after them
  std::size_t lines = 0;
  bool broken = false;  ///< the chain of lines breaks before its end
  /// Each memory of the machine, and whether the program fits below its top.
  std::vector<std::pair<const MemorySize*, bool>> fits;
};

/// A note of the listing about one line: what it is (an identifier that
/// never changes) and its detail (a reason, a keyword, a number).
struct ListNote {
  int number;  ///< the BASIC line; -1 for the file
  std::string id;
  std::string detail;
};

/// What a listing gives as data besides its text.
struct ListResult {
  ListSummary summary;
  std::vector<ListNote> notes;
};

/// The same with its input read from `files`; with `result`,
/// the last file's summary is kept there too.
int RunLintoraList(int argc, const char* const* argv, std::FILE* out, std::FILE* err, const FileStore& files,
                   ListResult* result = nullptr);

/// How a listing is printed.
struct ListForm {
  bool for_person = false;  ///< -u: as the machine's LIST shows it
  bool summary = false;     ///< -v: the summary first
  bool terminal = false;    ///< the output is a terminal
  bool as_typed = false;    ///< --as-typed: text that lintora --as-typed converts back
  bool labels = false;      ///< --labels: labels-mode source, each line a reference names labelled
  bool codes = false;       ///< --codes: with -u, every byte of a string above 0x7F as {XX}
  bool reverse_video = false;  ///< the terminal shows reverse video by escape sequences
};

/// Lists the .vz file's bytes, naming it `shown` in messages, as
/// RunLintoraList does after reading it.
int ListFile(const std::vector<unsigned char>& file, const std::string& shown, const ListForm& form, std::FILE* out,
             std::FILE* err, ListResult* result = nullptr);

}  // namespace lintora
