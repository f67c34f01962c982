// lintora: converts BASIC text into a .vz program file for the Laser 100/200
// and the Colour Genie.
#include <csignal>
#include <cstdio>

#include "frontend/driver.h"
#include "frontend/fatal.h"

int main(int argc, char** argv) {
  // A reader that closes standard output early gets an error, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return lintora::RunLintora(argc, argv);
  } catch (const lintora::FatalError& error) {
    std::fputs(error.what(), stderr);
    return 1;
  }
}
