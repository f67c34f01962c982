// lintora-list: prints a .vz program back as BASIC text.
#include "cli/runner.h"
#include "list/list_command.h"

int main(int argc, char** argv) { return lintora::RunMain("lintora-list", lintora::RunLintoraList, argc, argv); }
