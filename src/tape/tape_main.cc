// lintora-tape: cassette images and audio of a .vz program.
#include "cli/runner.h"
#include "tape/tape_command.h"

int main(int argc, char** argv) { return lintora::RunMain("lintora-tape", lintora::RunLintoraTape, argc, argv); }
