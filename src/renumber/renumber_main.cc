// lintora-renumber: numbers a program's lines anew, its references with them.
#include "cli/runner.h"
#include "renumber/renumber_command.h"

int main(int argc, char** argv) { return lintora::RunMain("lintora-renumber", lintora::RunLintoraRenumber, argc, argv); }
