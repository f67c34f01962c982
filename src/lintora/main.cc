// lintora: converts BASIC text into a .vz program file for the Laser 100/200
// and the Colour Genie.
#include "cli/runner.h"
#include "lintora/driver.h"

namespace {

int Body(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  return lintora::RunLintora(argc, argv, out, err);
}

}  // namespace

int main(int argc, char** argv) { return lintora::RunMain(nullptr, Body, argc, argv); }
