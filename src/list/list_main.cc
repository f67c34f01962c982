// lintora-list: prints a .vz program back as BASIC text.
#include <cstdio>

#include "frontend/fatal.h"
#include "list/list_command.h"

int main(int argc, char** argv) {
  try {
    return lintora::RunLintoraList(argc, argv, stdout, stderr);
  } catch (const lintora::FatalError& error) {
    std::fflush(stdout);
    std::fputs(error.what(), stderr);
    return 1;
  }
}
