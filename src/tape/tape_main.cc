// lintora-tape: cassette images and audio of a .vz program.
#include <cstdio>

#include "frontend/fatal.h"
#include "tape/tape_command.h"

int main(int argc, char** argv) {
  try {
    return lintora::RunLintoraTape(argc, argv, stdout, stderr);
  } catch (const lintora::FatalError& error) {
    std::fputs(error.what(), stderr);
    return 1;
  }
}
