// lintora-lsp: the checker, its fixes, line numbers, labels and the
// machine's words for an editor, as a language server (LSP 3.17) that takes
// one message at a time and answers with the messages it sends.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsp/settings.h"
#include "lsp/text.h"

namespace lintora {

/// One language server's state: its documents and the editor's settings.
class LanguageServer {
 public:
  LanguageServer();
  ~LanguageServer();
  LanguageServer(const LanguageServer&) = delete;
  LanguageServer& operator=(const LanguageServer&) = delete;

  /// Takes one message (a JSON text) and gives the messages it sends back:
  /// the answer to a request, diagnostics, a request of its own.
  std::vector<std::string> Handle(const std::string& message);

  /// True once the editor has sent exit; `ExitStatus` is then the program's.
  bool Exited() const { return exited_; }
  int ExitStatus() const { return shut_down_ ? 0 : 1; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool exited_ = false;
  bool shut_down_ = false;
};

/// The whole run of lintora-lsp over standard input and output.
int RunLintoraLsp(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace lintora
