// Fuzz target: the language server on arbitrary input, taken as a message
// and as a document's text that every request then reads: it never stops,
// every message it sends is JSON, and each well-formed request about the open
// document gets one answer with its id and a result (a rename or renumbering
// may be refused, as RequestFailed), never an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "lsp/server.h"

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x80) {
      out += "\\u00";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Sends `message` (a request with `id`) and stops the run unless its answer is well-formed.
void Ask(lintora::LanguageServer& server, const std::string& message, int id, bool may_refuse = false) {
  int answers = 0;
  for (const std::string& sent : server.Handle(message)) {
    const nlohmann::json m = nlohmann::json::parse(sent, nullptr, false);
    if (m.is_discarded() || !m.is_object()) std::abort();
    if (!m.contains("id") || m["id"] != id) continue;
    ++answers;
    if (m.contains("error") && !(may_refuse && m["error"]["code"] == -32803)) std::abort();
    if (!m.contains("error") && !m.contains("result")) std::abort();
  }
  if (answers != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  lintora::LanguageServer server;
  server.Handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"initializationOptions":{"inlayHints":true}}})");
  server.Handle(input);
  const std::string uri = R"("file:///p.bas")";
  server.Handle(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":)" + uri +
                R"(,"version":1,"text":)" + Quoted(input) + "}}}");
  const char* const kRequests[] = {"textDocument/documentSymbol", "textDocument/semanticTokens/full", "textDocument/inlayHint",
                                   "textDocument/foldingRange"};
  for (const char* method : kRequests) {
    Ask(server, std::string(R"({"jsonrpc":"2.0","id":2,"method":")") + method + R"(","params":{"textDocument":{"uri":)" + uri + "}}}",
        2);
  }
  const char* const kAtPosition[] = {"textDocument/definition", "textDocument/hover", "textDocument/completion",
                                     "textDocument/signatureHelp", "textDocument/references"};
  for (int line = 0; line < 3; ++line) {
    for (const char* method : kAtPosition) {
      Ask(server, std::string(R"({"jsonrpc":"2.0","id":3,"method":")") + method + R"(","params":{"textDocument":{"uri":)" + uri +
                      R"(},"position":{"line":)" + std::to_string(line) + R"(,"character":4}}})",
          3);
    }
  }
  Ask(server, R"({"jsonrpc":"2.0","id":4,"method":"textDocument/rename","params":{"textDocument":{"uri":)" + uri +
                  R"(},"position":{"line":0,"character":0},"newName":"7"}})",
      4, true);
  Ask(server, R"({"jsonrpc":"2.0","id":7,"method":"textDocument/prepareRename","params":{"textDocument":{"uri":)" + uri +
                  R"(},"position":{"line":0,"character":1}}})",
      7, true);
  Ask(server, R"({"jsonrpc":"2.0","id":5,"method":"workspace/executeCommand","params":{"command":"lintora.renumber","arguments":[)" +
                  uri + ",100,10]}}",
      5, true);
  Ask(server, R"({"jsonrpc":"2.0","id":6,"method":"textDocument/codeAction","params":{"textDocument":{"uri":)" + uri +
                  R"(},"range":{"start":{"line":0,"character":0},"end":{"line":9,"character":0}},"context":{"diagnostics":[]}}})",
      6);
  return 0;
}
