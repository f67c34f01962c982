// lintora-lsp: the checker and lintora's line numbers in any editor.
#include "cli/runner.h"
#include "lsp/server.h"

int main(int argc, char** argv) { return lintora::RunMain("lintora-lsp", lintora::RunLintoraLsp, argc, argv); }
