// lintora-run: runs a program on the machine's own ROM in MAME.
#include "cli/runner.h"
#include "run/run_command.h"

int main(int argc, char** argv) { return lintora::RunMain("lintora-run", lintora::RunLintoraRun, argc, argv); }
