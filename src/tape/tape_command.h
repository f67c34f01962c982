// lintora-tape: writes a .vz program as a cassette image, as audio, or as a
// .vz file with the common magic.
#pragma once

#include <cstdio>

namespace lintora {

/// The whole run for a command line; returns the exit status, or ends the run
/// with a FatalError.
int RunLintoraTape(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace lintora
