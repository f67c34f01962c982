// The language server's state and the requests it answers, shared by the
// files that answer them: server.cc (the protocol, publishing, the table of
// requests), line_requests.cc (lines, labels, fixes, renaming, renumbering,
// the call hierarchy, folding) and word_requests.cc (hover, semantic tokens,
// completion, signatures, inlay hints, variables, formatting).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/chars.h"
#include "base/limits.h"
#include "check/check_command.h"
#include "check/check_source.h"
#include "lsp/program_index.h"
#include "lsp/server.h"
#include "lsp/settings.h"
#include "lsp/text.h"
#include "renumber/program_lines.h"

namespace lintora {
namespace server_detail {

using Json = nlohmann::json;

inline constexpr const char* kRenumberCommand = "lintora.renumber";
inline constexpr const char* kRunCommand = "lintora.run";

// The error codes of the protocol.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestFailed = -32803;

// The token types of semantic tokens, in the legend's order.
inline constexpr const char* kTokenTypes[] = {"keyword", "operator", "function", "variable", "number", "string", "comment", "label",
                                       "escape"};
// Its modifiers: a Colour Genie extended word (two bytes, FF and its own);
// a line's own number and a label's definition.
inline constexpr const char* kTokenModifiers[] = {"extended", "declaration"};

inline std::string Lower(std::string word) {
  for (char& c : word) c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
  return word;
}

// At most `bytes` bytes of `text`, never cut inside a UTF-8 character.
inline std::string Cut(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// Where physical line `line` (from 1, as lintora counts them: a line ends at LF) begins.
inline std::size_t ReaderLineStart(const std::string& text, LineCount line) {
  std::size_t at = 0;
  for (LineCount l = 1; l < line && at < text.size(); ++l) {
    at = text.find('\n', at);
    at = at == std::string::npos ? text.size() : at + 1;
  }
  return at;
}

// `text` as a JSON string, as the server's JSON gives it (a byte that is no
// UTF-8 replaced), appended to `out`.
inline void AppendJsonString(std::string& out, const std::string& text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x80 && b != '"' && b != '\\';
  });
  if (plain) {
    out += '"';
    out += text;
    out += '"';
  } else {
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// lintora-check's settings for a document's.
CheckSettings CheckSettingsOf(const DocumentSettings& s);

// A request the server understands but cannot do as asked: answered RequestFailed with `what`.
struct Refused {
  std::string what;
};

// A document and what was last made of it.
struct Document {
  DocumentText text;
  int version = 0;
  DocumentSettings settings;
  HeaderComment header;
  ReadableText readable;
  std::vector<std::size_t> readable_starts;  // where each of its lines begins, as lintora counts them
  CheckResult check;  // lintora-check's findings and fixes, of the readable text
  bool indexed = false;
  ProgramIndex index;
  std::vector<int> tokens;  // the semantic tokens sent last, and their result's id
  std::string tokens_id;
  Json run;  // where the machine stopped when the document was last run, until the next change
};

}  // namespace server_detail

struct LanguageServer::Impl {
  using Json = server_detail::Json;
  using Document = server_detail::Document;

  DocumentSettings editor;  // from the editor's settings
  std::map<std::string, Document> documents;
  std::vector<std::string> out;
  int next_request = 1;
  int next_tokens_id = 1;
  bool initialized = false;
  std::string rompath, mame;  // the editor's for lintora.run; empty for lintora-run's own search

  void Send(const Json& message) { out.push_back(message.dump(-1, ' ', false, Json::error_handler_t::replace)); }

  void Answer(const Json& id, Json result) { Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}); }

  void AnswerError(const Json& id, int code, const std::string& message) {
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
  }

  void Notify(const std::string& method, Json params) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }

  void TakeSettings(const Json& settings);

  Json Range(const DocumentText& text, std::size_t from, std::size_t to) const;

  static TextPosition PositionOf(const Json& p) { return {p.at("line").get<int>(), p.at("character").get<int>()}; }

  // Checks the document again and publishes what it finds.
  void Publish(const std::string& uri);

  ProgramIndex& Index(Document& d);

  // Renaming and renumbering edit the text as lintora reads it: not while it refuses a line.
  void NeedWhole(const Document& d) const;

  // The edits of lintora-check's fixes within bytes [from, to) of the text.
  Json Edits(const Document& d, std::size_t from, std::size_t to) const;

  Json CodeActions(const std::string& uri, Document& d, const Json& params);

  // What stands at `offset`: a line's number or a name of one, a label (its
  // '@' too) or a name of one.
  struct Target {
    int number = -1;  // the line number it is or names
    const LabelUse* label = nullptr;
    std::uint64_t offset = 0;
    std::size_t length = 0;
  };

  static bool Covers(const SourceSpan& s, std::size_t offset, std::size_t before = 0);

  Target TargetAt(ProgramIndex& index, std::size_t offset) const;

  Json Location(const std::string& uri, const Document& d, const SourceSpan& s) const;

  std::size_t OffsetOf(const Document& d, const Json& params) const;

  Json Definition(const std::string& uri, Document& d, const Json& params);

  Json References(const std::string& uri, Document& d, const Json& params);

  Json Symbols(const std::string&, Document& d, const Json&);

  // Why `name` cannot be a label lintora reads everywhere, or "".
  std::string LabelNameFault(const Document& d, const std::string& name) const;

  // The names of lines the program does not have, kept as they are.
  static void KeepMissing(const ProgramLines& lines, Renumbering& renumbering);

  std::string RenumberedText(const Document& d, const ProgramLines& lines, const Renumbering& renumbering) const;

  // What a rename at `params` renames: the target, or a refusal.
  Target RenameTarget(Document& d, const Json& params);

  Json PrepareRename(const std::string&, Document& d, const Json& params);

  Json Rename(const std::string& uri, Document& d, const Json& params);

  // Labels mode: lintora numbers the lines, from -s by -i; renumbering
  // writes those in the header comment (a new one when there is none).
  Json NumberLabels(const std::string& uri, Document& d, int first, int step);

  // Renumbers the whole document.
  Json RenumberEdit(const std::string& uri, Document& d, int first, int step);

  const KeywordSpan* KeywordAt(ProgramIndex& index, std::size_t offset) const;

  // Hover: what a keyword, a variable, a label or a line is to the machine.
  Json Hover(const std::string&, Document& d, const Json& params);

  // The semantic tokens of bytes [from, to) of the text, encoded as the protocol has them.
  std::vector<int> TokenData(Document& d, std::size_t from, std::size_t to);

  Json SemanticTokens(const std::string&, Document& d, const Json&);

  Json SemanticTokensInRange(const std::string&, Document& d, const Json& params);

  // What changed since the tokens sent last: one edit of the numbers between their common start and end.
  Json SemanticTokensDelta(const std::string& uri, Document& d, const Json& params);

  // True when the text before the cursor (`before`, the partial number taken
  // off) asks for a line number: after GOTO, GOSUB, THEN, ELSE, RESTORE, RUN,
  // LIST, or after a comma of ON's list.
  static bool WantsLineNumber(std::string before);

  Json Completion(const std::string&, Document& d, const Json& params);

  // The signature of the function or statement whose arguments the cursor stands in.
  Json SignatureHelp(const std::string&, Document& d, const Json& params);

  Json InlayHints(const std::string&, Document& d, const Json&);

  Json FoldingRanges(const std::string&, Document& d, const Json&);

  // A variable as the machine tells it apart: the first two of its letters
  // and digits, its type sign, and whether it is an array (SCORE and SCALE
  // are both SC).
  static std::string KeyOf(const std::string& written, bool array);

  static std::string VariableKey(const std::string& text, const KindOfText& p);

  static std::string VariableKey(const Document& d, const KindOfText& p);

  const KindOfText* NameAt(ProgramIndex& index, std::size_t offset) const;

  // Every name of the variable at `offset` (none when no name stands there).
  std::vector<const KindOfText*> SameVariable(Document& d, std::size_t offset);

  Json Highlights(const std::string&, Document& d, const Json& params);

  std::string VariableHover(Document& d, std::size_t offset, std::size_t& from, std::size_t& to);

  // A variable's rename: every name the machine takes for it.
  Json RenameVariable(const std::string& uri, Document& d, std::size_t offset, const std::string& name);

  // Blanks between words, as typed-in listings have them: lintora's own mode
  // drops blanks outside strings, comments and DATA, so the stored program
  // stays the same; each line whose bytes would change is left as it is.
  Json Formatting(const std::string&, Document& d, const Json&);

  // The line a subroutine begins at, for the call hierarchy: a GOSUB's line, by number.
  Json CallItem(const std::string& uri, Document& d, int number);

  // Each GOSUB (ON's too): the line it stands in, the line it calls, where the call is named.
  struct Call {
    int from;
    int to;
    SourceSpan at;
  };

  std::vector<Call> Calls(Document& d);

  Json PrepareCallHierarchy(const std::string& uri, Document& d, const Json& params);

  Json IncomingCalls(const std::string& uri, Document& d, const Json& params);

  Json OutgoingCalls(const std::string& uri, Document& d, const Json& params);

  // Code lenses: the run on the first line, and each GOSUB target with its callers.
  Json CodeLenses(const std::string&, Document& d, const Json&);

  // The requests about one open document, by method: adding a request is one entry here.
  using DocumentRequest = Json (Impl::*)(const std::string& uri, Document& d, const Json& params);

  const std::map<std::string, DocumentRequest>& DocumentRequests() const;

  Json Capabilities() const;

  // The labels and REM sections of every open document whose name holds the query.
  Json WorkspaceSymbols(const Json& params);

  // The commands of workspace/executeCommand, by name, each given the
  // command's arguments: adding a command is one entry here.
  using Command = Json (Impl::*)(const Json& arguments);
  const std::map<std::string, Command>& Commands() const;

  Json ExecuteCommand(const Json& params);

  // lintora.renumber: the document's URI, the first line, the step.
  Json RenumberCommand(const Json& arguments);

  // lintora.run (uri, headless, seconds): runs the document headless on its
  // machine in MAME, puts a diagnostic of kind run where the machine
  // stopped, and tells the client the screen.
  Json RunCommand(const Json& arguments);

  // The lens on the first line that runs the document on its machine.
  Json RunLens(const std::string& uri, const Document& d) const;

  // A notification about the documents or the settings.
  void Notified(const std::string& method, const Json& params);

  void Handle(const Json& message, bool& shut_down, bool& exited);
};

}  // namespace lintora
