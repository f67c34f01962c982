// lintora-check: finds what will not behave on the machine as typed in.
#include "check/check_command.h"
#include "cli/runner.h"

int main(int argc, char** argv) { return lintora::RunMain("lintora-check", lintora::RunLintoraCheck, argc, argv); }
