// A language server in process with one document open, for the tests: what
// it is sent, as a client sends it, and the messages it sent back last.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "lsp/server.h"

namespace lintora::testing {

/// A server that was initialized (with `options` as its initializationOptions)
/// and given the document `uri` holding `text`.
struct LspSession {
  using Json = nlohmann::json;
  LanguageServer server;
  std::string uri;
  std::vector<Json> sent;  ///< what it sent for the last message, each parsed
  int next_id = 1;

  LspSession(std::string document, const std::string& text, Json options = Json::object()) : uri(std::move(document)) {
    Request("initialize", {{"capabilities", Json::object()}, {"initializationOptions", std::move(options)}});
    Notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "basic"}, {"version", 1}, {"text", text}}}});
  }
  /// Gives the server one message, keeping what it sends back.
  void Take(const std::string& message) {
    sent.clear();
    for (const std::string& m : server.Handle(message)) sent.push_back(Json::parse(m));
  }
  void Notify(const std::string& method, Json params) {
    Take(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump());
  }
  /// The answer to the request, or null when none came.
  Json Request(const std::string& method, Json params) {
    const int id = next_id++;
    Take(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}.dump());
    for (const Json& m : sent) {
      if (m.contains("id") && m["id"] == id) return m;
    }
    return nullptr;
  }
  /// A request at a position of the document.
  Json At(const std::string& method, int line, int character, Json more = Json::object()) {
    more["textDocument"] = {{"uri", uri}};
    more["position"] = {{"line", line}, {"character", character}};
    return Request(method, more);
  }
  /// The params of the notification `method` it sent last, or null.
  Json Sent(const std::string& method) const {
    for (const Json& m : sent) {
      if (m.value("method", "") == method) return m["params"];
    }
    return nullptr;
  }
  /// The diagnostics it published last, or null.
  Json Diagnostics() const {
    const Json params = Sent("textDocument/publishDiagnostics");
    return params.is_null() ? params : params["diagnostics"];
  }
};

}  // namespace lintora::testing
