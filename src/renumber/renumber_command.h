// lintora-renumber: numbers a program's lines anew, every line number its
// statements name with them, the rest of the text byte for byte.
#pragma once

#include <cstdio>

#include "files/file_store.h"

namespace lintora {

/// The whole run for a command line: the renumbered source on `out` (or -o's
/// file), messages on `err`. Returns 0; a bad input or command line ends the
/// run with a FatalError of status 2.
int RunLintoraRenumber(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

/// The same on `files`.
int RunLintoraRenumber(int argc, const char* const* argv, std::FILE* out, std::FILE* err, FileStore& files);

}  // namespace lintora
