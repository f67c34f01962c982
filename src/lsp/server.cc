#include "lsp/server_state.h"

#include <algorithm>
#include <cstdio>

#include "base/fatal.h"
#include "base/platform.h"
#include "cli/arguments.h"
#include "files/file_store.h"
#include "lsp/framing.h"
#include "tokenizer/keywords.h"

namespace lintora {

using namespace server_detail;

namespace server_detail {

// lintora-check's settings for a document's.
CheckSettings CheckSettingsOf(const DocumentSettings& s) {
  CheckSettings settings;
  settings.rules.machine = s.machine;
  settings.rules.labels = s.labels;
  settings.rules.first_line = s.first_line;
  settings.rules.step = s.step;
  settings.rules.as_typed = s.as_typed;
  return settings;
}

}  // namespace server_detail

void LanguageServer::Impl::TakeSettings(const Json& settings) {
  if (!settings.is_object()) return;
  const Json& s = settings.contains("lintora") ? settings.at("lintora") : settings;
  if (!s.is_object()) return;
  if (s.contains("machine")) {
    const Json& m = s.at("machine");
    editor.machine = (m.is_number() && m.get<int>() == 2) || (m.is_string() && (m == "2" || m == "genie"))
                         ? Machine::kGenie
                         : Machine::kLaser;
  }
  if (s.contains("labels") && s.at("labels").is_boolean()) editor.labels = s.at("labels").get<bool>();
  if (s.contains("asTyped") && s.at("asTyped").is_boolean()) editor.as_typed = s.at("asTyped").get<bool>();
  if (s.contains("inlayHints") && s.at("inlayHints").is_boolean()) editor.inlay_hints = s.at("inlayHints").get<bool>();
  if (s.contains("firstLine") && s.at("firstLine").is_number_integer()) {
    editor.first_line = std::clamp(s.at("firstLine").get<int>(), 0, kMaxLineNumber);
  }
  if (s.contains("step") && s.at("step").is_number_integer()) editor.step = std::clamp(s.at("step").get<int>(), 1, kMaxLineStep);
  if (s.contains("rompath") && s.at("rompath").is_string()) rompath = s.at("rompath").get<std::string>();
  if (s.contains("mame") && s.at("mame").is_string()) mame = s.at("mame").get<std::string>();
}

Json LanguageServer::Impl::Range(const DocumentText& text, std::size_t from, std::size_t to) const {
  const TextPosition a = text.Position(from), b = text.Position(to);
  return {{"start", {{"line", a.line}, {"character", a.character}}}, {"end", {{"line", b.line}, {"character", b.character}}}};
}

// Checks the document again and publishes what it finds.
void LanguageServer::Impl::Publish(const std::string& uri) {
  Document& d = documents[uri];
  const std::string& text = d.text.Bytes();
  d.header = {};
  d.settings = SettingsOf(text, editor, &d.header);
  d.readable = ReadAround(text, d.settings);
  d.readable_starts.assign(1, 0);
  for (std::size_t i = 0; i < d.readable.text.size(); ++i) {
    if (d.readable.text[i] == '\n') d.readable_starts.push_back(i + 1);
  }
  d.indexed = false;
  d.check = CheckProgram(d.readable.text, CheckSettingsOf(d.settings));
  if (!d.readable.refused.empty()) {
    // The checker words the first refusal of the whole text, and may name its place (an undefined label's @).
    const CheckResult whole = CheckProgram(text, CheckSettingsOf(d.settings));
    RefusedLine& first = d.readable.refused.front();
    if (whole.refused && !whole.refusal.empty() && whole.refusal_problem.line == first.line) {
      first.message = whole.refusal;
      first.column = whole.refusal_problem.column;
    }
  }
  // The diagnostics are written as JSON text straight away, keys in the
  // order a JSON object of the server's gives them: a dense program has a
  // thousand, and building them as objects first costs more than the check.
  std::string diagnostics = "[";
  const std::string* last_message = nullptr;
  std::string last_written;
  auto diagnostic = [&](std::size_t from, std::size_t to, int severity, const std::string& code, const std::string& message) {
    if (diagnostics.size() > 1) diagnostics += ',';
    diagnostics += "{\"code\":";
    AppendJsonString(diagnostics, code);
    diagnostics += ",\"message\":";
    if (last_message == nullptr || *last_message != message) {
      last_written.clear();
      AppendJsonString(last_written, message);
      last_message = &message;
    }
    diagnostics += last_written;
    const TextPosition a = d.text.Position(from), b = d.text.Position(to);
    diagnostics += ",\"range\":{\"end\":{\"character\":" + std::to_string(b.character) + ",\"line\":" + std::to_string(b.line) +
                   "},\"start\":{\"character\":" + std::to_string(a.character) + ",\"line\":" + std::to_string(a.line) +
                   "}},\"severity\":" + std::to_string(severity) + ",\"source\":\"lintora\"}";
  };
  {
    for (const Finding& f : d.check.findings) {
      // The finding's word as the checker placed it in the readable text.
      const auto from = static_cast<std::size_t>(f.offset);
      diagnostic(d.readable.Original(from), d.readable.Original(from + f.length), IsError(f.kind) ? 1 : 2,
                 std::string(KindName(f.kind)), f.message);
    }
  }
  if (d.check.refused) {
    // The check itself refused the readable text.
    const std::string why = d.check.refusal.empty() ? "lintora-check refuses the program" : d.check.refusal;
    d.readable.refused.push_back({std::max(1LL, d.check.refusal_problem.line), why, "", d.check.refusal_problem.column});
  }
  for (const RefusedLine& refused : d.readable.refused) {
    // The line's first word: its number, or what stands where one should.
    std::size_t from = ReaderLineStart(text, refused.line);
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
    std::size_t to = WordEnd(text, from);
    const std::string& message = refused.message;
    if (refused.column > 0) {
      // Where the checker names a place (an undefined label's @): from there to the next blank.
      from = std::min(ReaderLineStart(text, refused.line) + static_cast<std::size_t>(refused.column - 1), end);
      to = std::min(text.find(' ', from + 1), end);
      if (to > from && text[to - 1] == '\r') --to;
    }
    diagnostic(from, to, 1, "lintora", message);
  }
  if (d.header.line > 0 && !d.header.refused.empty()) {
    const std::size_t from = ReaderLineStart(text, d.header.line);
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    if (to > from && text[to - 1] == '\r') --to;
    diagnostic(from, to, 1, "header", "lintora would refuse this command line, so the editor's settings hold: " + d.header.refused);
  }
  if (!d.run.is_null()) {
    if (diagnostics.size() > 1) diagnostics += ',';
    diagnostics += d.run.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  std::string message = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"diagnostics\":";
  message += diagnostics + "],\"uri\":";
  AppendJsonString(message, uri);
  message += ",\"version\":" + std::to_string(d.version) + "}}";
  out.push_back(std::move(message));
}

ProgramIndex& LanguageServer::Impl::Index(Document& d) {
  if (!d.indexed) {
    d.index = IndexProgram(d.readable, d.settings);
    d.indexed = true;
  }
  return d.index;
}

// Renaming and renumbering edit the text as lintora reads it: not while it refuses a line.
void LanguageServer::Impl::NeedWhole(const Document& d) const {
  if (d.readable.refused.empty()) return;
  const RefusedLine& r = d.readable.refused.front();
  throw Refused{"input line " + std::to_string(r.line) + " is refused (" + r.message + "): mend it first"};
}

const std::map<std::string, LanguageServer::Impl::DocumentRequest>& LanguageServer::Impl::DocumentRequests() const {
  static const std::map<std::string, DocumentRequest> requests = {
      {"textDocument/codeAction", &Impl::CodeActions},
      {"textDocument/definition", &Impl::Definition},
      {"textDocument/references", &Impl::References},
      {"textDocument/documentSymbol", &Impl::Symbols},
      {"textDocument/hover", &Impl::Hover},
      {"textDocument/semanticTokens/full", &Impl::SemanticTokens},
      {"textDocument/semanticTokens/full/delta", &Impl::SemanticTokensDelta},
      {"textDocument/semanticTokens/range", &Impl::SemanticTokensInRange},
      {"textDocument/completion", &Impl::Completion},
      {"textDocument/inlayHint", &Impl::InlayHints},
      {"textDocument/signatureHelp", &Impl::SignatureHelp},
      {"textDocument/prepareRename", &Impl::PrepareRename},
      {"textDocument/rename", &Impl::Rename},
      {"textDocument/foldingRange", &Impl::FoldingRanges},
      {"textDocument/documentHighlight", &Impl::Highlights},
      {"textDocument/formatting", &Impl::Formatting},
      {"textDocument/prepareCallHierarchy", &Impl::PrepareCallHierarchy},
      {"callHierarchy/incomingCalls", &Impl::IncomingCalls},
      {"callHierarchy/outgoingCalls", &Impl::OutgoingCalls},
      {"textDocument/codeLens", &Impl::CodeLenses},
  };
  return requests;
}

Json LanguageServer::Impl::Capabilities() const {
  Json legend_types = Json::array(), legend_modifiers = Json::array();
  for (const char* type : kTokenTypes) legend_types.push_back(type);
  for (const char* modifier : kTokenModifiers) legend_modifiers.push_back(modifier);
  Json commands = Json::array();
  for (const auto& [name, command] : Commands()) commands.push_back(name);
  return {{"capabilities",
           {{"positionEncoding", "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
            {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll"}}}},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"documentSymbolProvider", true},
            {"renameProvider", {{"prepareProvider", true}}},
            {"hoverProvider", true},
            {"foldingRangeProvider", true},
            {"documentHighlightProvider", true},
            {"documentFormattingProvider", true},
            {"callHierarchyProvider", true},
            {"codeLensProvider", {{"resolveProvider", false}}},
            {"workspaceSymbolProvider", true},
            {"completionProvider", {{"triggerCharacters", {"@", " ", ","}}}},
            {"signatureHelpProvider", {{"triggerCharacters", {"(", ",", " "}}}},
            {"semanticTokensProvider", {{"legend", {{"tokenTypes", legend_types}, {"tokenModifiers", legend_modifiers}}},
                                        {"full", {{"delta", true}}},
                                        {"range", true}}},
            {"inlayHintProvider", true},
            {"executeCommandProvider", {{"commands", commands}}}}},
          {"serverInfo", {{"name", "lintora-lsp"}, {"version", kVersion}}}};
}

const std::map<std::string, LanguageServer::Impl::Command>& LanguageServer::Impl::Commands() const {
  static const std::map<std::string, Command> commands = {
      {kRenumberCommand, &Impl::RenumberCommand},
      {kRunCommand, &Impl::RunCommand},
  };
  return commands;
}

Json LanguageServer::Impl::ExecuteCommand(const Json& params) {
  const std::string name = params.value("command", "");
  const auto command = Commands().find(name);
  if (command == Commands().end()) throw Refused{"no such command: " + name};
  return (this->*(command->second))(params.value("arguments", Json::array()));
}

Json LanguageServer::Impl::RenumberCommand(const Json& arguments) {
  const std::string uri = !arguments.empty() && arguments[0].is_string() ? arguments[0].get<std::string>() : "";
  const auto found = documents.find(uri);
  if (found == documents.end()) throw Refused{"renumber: the document is not open: " + uri};
  const int first = arguments.size() > 1 && arguments[1].is_number_integer() ? arguments[1].get<int>() : 10;
  const int step = arguments.size() > 2 && arguments[2].is_number_integer() ? arguments[2].get<int>() : 10;
  if (first < 1 || first > kMaxLineNumber || step < 1 || step > kMaxLineNumber) {
    throw Refused{"renumber: the first line and the step are numbers from 1 to 9999"};
  }
  Json edit;
  try {
    edit = RenumberEdit(uri, found->second, first, step);
  } catch (const Refused& refused) {
    throw Refused{"renumber: " + refused.what};
  }
  Send({{"jsonrpc", "2.0"}, {"id", "lintora-" + std::to_string(next_request++)}, {"method", "workspace/applyEdit"},
        {"params", {{"label", "renumber"}, {"edit", edit}}}});
  return nullptr;
}

// A notification about the documents or the settings.
void LanguageServer::Impl::Notified(const std::string& method, const Json& params) {
  if (method == "workspace/didChangeConfiguration") {
    TakeSettings(params.value("settings", Json::object()));
    for (auto& [uri, document] : documents) Publish(uri);
  } else if (method == "textDocument/didOpen") {
    const Json& item = params.at("textDocument");
    const std::string uri = item.at("uri").get<std::string>();
    Document& d = documents[uri];
    d.text = DocumentText(item.at("text").get<std::string>());
    d.version = item.value("version", 0);
    Publish(uri);
  } else if (method == "textDocument/didChange") {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    const auto found = documents.find(uri);
    if (found == documents.end()) return;
    Document& d = found->second;
    d.version = params.at("textDocument").value("version", d.version);
    d.run = nullptr;  // the run's stop was the text before
    for (const Json& change : params.at("contentChanges")) {
      if (change.contains("range")) {
        d.text.Replace(PositionOf(change.at("range").at("start")), PositionOf(change.at("range").at("end")),
                       change.at("text").get<std::string>());
      } else {
        d.text = DocumentText(change.at("text").get<std::string>());
      }
    }
    Publish(uri);
  } else if (method == "textDocument/didClose") {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    documents.erase(uri);
    Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
  }
}

void LanguageServer::Impl::Handle(const Json& message, bool& shut_down, bool& exited) {
  const bool request = message.contains("id");
  const Json id = request ? message.at("id") : Json();
  if (!message.contains("method")) return;  // an answer to a request of ours
  if (!message.at("method").is_string() || (request && !id.is_string() && !id.is_number_integer())) {
    if (request) AnswerError(id.is_string() || id.is_number_integer() ? id : Json(), kInvalidRequest, "not a request: its method or id");
    return;
  }
  const std::string method = message.at("method").get<std::string>();
  const Json params = message.contains("params") ? message.at("params") : Json::object();
  if (method == "exit") {
    exited = true;
    return;
  }
  if (shut_down) {
    if (request) AnswerError(id, kInvalidRequest, "the server is shut down: only exit is taken");
    return;
  }
  if (method == "initialize") {
    if (!request) return;
    if (initialized) return AnswerError(id, kInvalidRequest, "initialize was sent already");
    if (params.contains("initializationOptions")) TakeSettings(params.at("initializationOptions"));
    initialized = true;
    return Answer(id, Capabilities());
  }
  if (!initialized) {
    if (request) AnswerError(id, kServerNotInitialized, "initialize comes first");
    return;
  }
  if (method == "shutdown") {
    shut_down = true;
    return Answer(id, nullptr);
  }
  if (!request) return Notified(method, params);
  if (method == "workspace/executeCommand") return Answer(id, ExecuteCommand(params));
  if (method == "workspace/symbol") return Answer(id, WorkspaceSymbols(params));
  const auto handler = DocumentRequests().find(method);
  if (handler == DocumentRequests().end()) return AnswerError(id, kMethodNotFound, "no such method: " + method);
  // A request names its document, or an item of its (the call hierarchy's).
  const Json& where = params.contains("item") ? params.at("item") : params.at("textDocument");
  const std::string uri = where.at("uri").get<std::string>();
  const auto found = documents.find(uri);
  if (found == documents.end()) return AnswerError(id, kInvalidParams, "the document is not open: " + uri);
  try {
    Answer(id, (this->*(handler->second))(uri, found->second, params));
  } catch (const Refused& refused) {
    const std::string what = method.substr(method.find('/') + 1);
    AnswerError(id, kRequestFailed, (what == "prepareRename" ? std::string("rename") : what) + ": " + refused.what);
  }
}

LanguageServer::LanguageServer() : impl_(std::make_unique<Impl>()) {}
LanguageServer::~LanguageServer() = default;

std::vector<std::string> LanguageServer::Handle(const std::string& message) {
  impl_->out.clear();
  const Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_discarded()) {
    impl_->Send({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", kParseError}, {"message", "not JSON"}}}});
    return impl_->out;
  }
  if (!parsed.is_object()) {
    impl_->Send({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", kInvalidRequest}, {"message", "not a JSON object"}}}});
    return impl_->out;
  }
  try {
    impl_->Handle(parsed, shut_down_, exited_);
  } catch (const Refused& refused) {
    if (parsed.contains("id")) impl_->AnswerError(parsed.at("id"), kRequestFailed, refused.what);
  } catch (const Json::exception& error) {
    if (parsed.contains("id")) impl_->AnswerError(parsed.at("id"), kInvalidParams, std::string("bad parameters: ") + error.what());
  }
  return impl_->out;
}

int RunLintoraLsp(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  constexpr const char* kProgram = "lintora-lsp";
  const Arguments args = ScanArguments(kProgram, argc, argv, {{'h', "help"}, {'s', "stdio", false, true}}, 2);
  bool help = false;
  for (const FoundOption& option : args.options) help = help || option.letter == 'h';
  if (AnswerHelpOrVersion(help, args.version,
                          "usage: lintora-lsp [--stdio]\n"
                          "  A language server (LSP 3.17) on standard input and output: lintora-check's\n"
                          "  findings and fixes, line numbers and labels to go to, find and rename,\n"
                          "  renumbering (the command lintora.renumber: uri, first line, step), running\n"
                          "  on the machine in MAME (lintora.run: uri; a code lens), hover,\n"
                          "  semantic tokens, completion, folding and inlay hints. The machine and mode\n"
                          "  come from a header comment (# lintora -t 2 -l --as-typed), else from the\n"
                          "  editor's settings (machine, labels, asTyped, firstLine, step, inlayHints).\n"
                          "  -h, --help  show this help; --version  show the version\n",
                          kProgram, out)) {
    return 0;
  }
  LanguageServer server;
  std::string body;
  while (!server.Exited() && ReadMessage(stdin, body, err)) {
    for (const std::string& message : server.Handle(body)) WriteMessage(out, message);
  }
  return server.Exited() ? server.ExitStatus() : 1;
}

}  // namespace lintora

