// Program runner: the one way every lintora program starts and ends, so that
// each `main` is a single call.
#pragma once

#include <cstdio>

namespace lintora {

/// A program's whole run: returns its exit status or ends with a FatalError.
using ProgramBody = int (*)(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

/// Runs `body` on standard output and standard error. Standard descriptors
/// that are closed are held by /dev/null opened the wrong way round, so that
/// writing to them fails instead of reaching a file the run opens; SIGPIPE and
/// SIGXFSZ are ignored, so a reader that goes away or a file size limit gives
/// a write error. A FatalError's
/// message goes to standard error after standard output is flushed, and its
/// status is returned. With `program` set, a standard output that could not
/// be written ends the run with "program: standard output: reason" and
/// status 1.
int RunMain(const char* program, ProgramBody body, int argc, char** argv);

/// Ends the run with "program: standard output: reason" when `out` has had
/// a write error.
void CheckOutput(const char* program, std::FILE* out);

}  // namespace lintora
