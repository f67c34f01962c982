#include "lsp/server.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>

#include "base/chars.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "cli/arguments.h"
#include "lsp/addresses.h"
#include "lsp/framing.h"
#include "lsp/keyword_help.h"
#include "lsp/program_index.h"
#include "renumber/program_lines.h"
#if !defined(__EMSCRIPTEN__)
#include "run/run_command.h"
#endif
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"
#include "web/web_api.h"

namespace lintora {
namespace {

using Json = nlohmann::json;

constexpr const char* kRenumberCommand = "lintora.renumber";
constexpr const char* kRunCommand = "lintora.run";

// The token types of semantic tokens, in the legend's order.
constexpr const char* kTokenTypes[] = {"keyword", "operator", "function", "variable", "number", "string", "comment", "label",
                                       "escape"};
// Its one modifier: a Colour Genie extended word (two bytes, FF and its own).
constexpr const char* kTokenModifiers[] = {"extended"};

std::string Lower(std::string word) {
  for (char& c : word) c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
  return word;
}

// A document and what was last made of it.
struct Document {
  DocumentText text;
  int version = 0;
  DocumentSettings settings;
  Json check;  // lintora-check's data
  bool indexed = false;
  ProgramIndex index;
  Json run;  // where the machine stopped when the document was last run, until the next change
};

#if !defined(__EMSCRIPTEN__)
// The path a file: URI names, its escapes decoded; the URI itself for any other.
std::string PathOfUri(const std::string& uri) {
  if (uri.rfind("file://", 0) != 0) return uri;
  std::string path;
  for (std::size_t i = 7; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2])) != 0) {
      path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += uri[i];
    }
  }
#if defined(_WIN32)
  if (path.size() > 2 && path[0] == '/' && path[2] == ':') path.erase(0, 1);  // file:///C:/x
#endif
  return path;
}
#endif

}  // namespace

struct LanguageServer::Impl {
  DocumentSettings editor;  // from the editor's settings
  std::string rompath, mame;  // the editor's for lintora.run; empty for lintora-run's own search
  std::map<std::string, Document> documents;
  std::vector<std::string> out;
  int next_request = 1;

  void Send(const Json& message) { out.push_back(message.dump()); }
  void Answer(const Json& id, Json result) { Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}); }
  void AnswerError(const Json& id, int code, const std::string& message) {
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
  }
  void Notify(const std::string& method, Json params) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }

  void TakeSettings(const Json& settings) {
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
    if (s.contains("firstLine") && s.at("firstLine").is_number_integer()) editor.first_line = s.at("firstLine").get<int>();
    if (s.contains("step") && s.at("step").is_number_integer()) editor.step = s.at("step").get<int>();
    if (s.contains("rompath") && s.at("rompath").is_string()) rompath = s.at("rompath").get<std::string>();
    if (s.contains("mame") && s.at("mame").is_string()) mame = s.at("mame").get<std::string>();
  }

  std::vector<std::string> Options(const DocumentSettings& s) const {
    std::vector<std::string> options = {"-t", s.machine == Machine::kGenie ? "2" : "1"};
    if (s.labels) {
      options.insert(options.end(), {"-l", "-s", std::to_string(s.first_line), "-i", std::to_string(s.step)});
    }
    if (s.as_typed) options.push_back("--as-typed");
    return options;
  }

  Json Range(const DocumentText& text, std::size_t from, std::size_t to) const {
    const TextPosition a = text.Position(from), b = text.Position(to);
    return {{"start", {{"line", a.line}, {"character", a.character}}}, {"end", {{"line", b.line}, {"character", b.character}}}};
  }
  static TextPosition PositionOf(const Json& p) { return {p.value("line", 0), p.value("character", 0)}; }

  // Checks the document again and publishes what it finds.
  void Publish(const std::string& uri) {
    Document& d = documents[uri];
    d.settings = SettingsOf(d.text.Bytes(), editor);
    d.indexed = false;
    const WebResult result = RunWebTool(WebTool::kCheck, Options(d.settings), d.text.Bytes(), "program.bas");
    d.check = Json::parse(result.data, nullptr, false);
    Json diagnostics = Json::array();
    if (d.check.is_object() && d.check.contains("findings")) {
      for (const Json& f : d.check.at("findings")) {
        const int line = f.value("line", 1) - 1;
        const std::string text = d.text.Line(line);
        std::size_t from = static_cast<std::size_t>(std::max(0, f.value("column", 1) - 1));
        from = std::min(from, text.size());
        // The finding's word: its letters and digits, or its one character.
        std::size_t to = from;
        while (to < text.size() && (IsLetter(static_cast<unsigned char>(text[to])) || IsDigit(static_cast<unsigned char>(text[to])) ||
                                    text[to] == '$')) {
          ++to;
        }
        if (to == from && to < text.size()) ++to;
        const std::size_t start = d.text.LineStart(line);
        diagnostics.push_back({{"range", Range(d.text, start + from, start + to)},
                               {"severity", f.value("severity", "warning") == "error" ? 1 : 2},
                               {"code", f.value("kind", "")},
                               {"source", "lintora"},
                               {"message", f.value("message", "")}});
      }
    }
    if (d.check.is_object() && d.check.contains("problem") && d.check.at("problem").is_object()) {
      const Json& p = d.check.at("problem");
      std::string message = p.value("message", "");
      const std::size_t error = message.find(": error: ");
      if (error != std::string::npos) message = message.substr(error + 9);
      message = message.substr(0, message.find('\n'));  // the error alone, not the summary after it
      const int line = std::max(0, static_cast<int>(p.value("line", 1LL)) - 1);
      const std::size_t start = d.text.LineStart(line);
      const std::string text = d.text.Line(line);
      // Where the checker names a place (an undefined label's @): from there to the next blank.
      std::size_t from = 0, to = text.size();
      if (p.value("column", 0LL) > 0) {
        from = std::min(static_cast<std::size_t>(p.value("column", 0LL) - 1), text.size());
        to = std::min(text.find(' ', from + 1), text.size());
      }
      diagnostics.push_back({{"range", Range(d.text, start + from, start + to)},
                             {"severity", 1},
                             {"code", "lintora"},
                             {"source", "lintora"},
                             {"message", message}});
    }
    if (!d.run.is_null()) diagnostics.push_back(d.run);
    Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"version", d.version}, {"diagnostics", diagnostics}});
  }

  // A lens on the first line that runs the document on its machine.
  Json CodeLenses(const std::string& uri, const Document& d) const {
    const DocumentSettings settings = SettingsOf(d.text.Bytes(), editor);
    const std::string title = settings.machine == Machine::kGenie ? "Run on the Colour Genie" : "Run on the Laser";
    return Json::array({{{"range", Range(d.text, 0, 0)},
                         {"command", {{"title", title}, {"command", kRunCommand}, {"arguments", {uri, true}}}}}});
  }

  // lintora.run (uri, headless, seconds): runs the document headless on its
  // machine in MAME, puts a diagnostic of kind run where the machine
  // stopped, and tells the client the screen.
  void RunDocument(const Json& id, const Json& arguments) {
    const std::string uri = !arguments.empty() && arguments[0].is_string() ? arguments[0].get<std::string>() : "";
    const auto found = documents.find(uri);
    if (found == documents.end()) return AnswerError(id, -32602, "run: the document is not open");
    if (arguments.size() > 1 && arguments[1].is_boolean() && !arguments[1].get<bool>()) {
      return AnswerError(id, -32602, "run: the server runs a document headless; the editor starts lintora-run FILE for a window");
    }
#if defined(__EMSCRIPTEN__)
    return AnswerError(id, -32603, "run: this language server cannot start MAME");
#else
    Document& d = found->second;
    const DocumentSettings settings = SettingsOf(d.text.Bytes(), editor);
    const std::string text = d.text.Bytes();
    RunRequest request;
    request.input = PathOfUri(uri);
    request.shown = request.input;
    request.text = &text;
    request.rules.machine = settings.machine;
    request.rules.labels = settings.labels;
    request.rules.as_typed = settings.as_typed;
    request.rules.first_line = settings.first_line;
    request.rules.step = settings.step;
    request.machine_given = true;
    request.rompath = rompath;
    request.mame = mame;
    request.headless = true;
    if (arguments.size() > 2 && arguments[2].is_number() && arguments[2].get<double>() >= 1) {
      request.seconds = arguments[2].get<double>();
    }
    RunReport report;
    try {
      report = RunOnMachine(request, nullptr);
    } catch (const FatalError& error) {
      std::string message = error.what();
      while (!message.empty() && message.back() == '\n') message.pop_back();
      Notify("window/showMessage", {{"type", 1}, {"message", message}});
      return AnswerError(id, -32603, "run: " + message);
    }
    std::string said = report.diagnostic;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    std::string screen;
    for (const std::string& row : report.screen) screen += row + "\n";
    d.run = nullptr;
    if (report.input_line > 0) {
      const int line = static_cast<int>(report.input_line) - 1;
      const std::size_t start = d.text.LineStart(line);
      const std::size_t from = std::min(static_cast<std::size_t>(std::max(0, report.column - 1)), d.text.Line(line).size());
      d.run = {{"range", Range(d.text, start + from, start + d.text.Line(line).size())},
               {"severity", report.end == RunEnd::kStopped ? 1 : 2},
               {"code", "run"},
               {"source", "lintora"},
               {"message", report.what}};
    }
    Publish(uri);
    Notify("window/showMessage", {{"type", report.status == 0 ? 3 : report.end == RunEnd::kStopped ? 1 : 2},
                                  {"message", said + "\n\n" + screen}});
    Json rows = Json::array();
    for (const std::string& row : report.screen) rows.push_back(row);
    Answer(id, {{"status", report.status},
                {"system", report.system},
                {"message", report.message},
                {"basicLine", report.basic_line},
                {"line", report.input_line > 0 ? Json(report.input_line - 1) : Json(nullptr)},
                {"said", said},
                {"screen", rows}});
#endif
  }

  Document* Find(const Json& params) {
    const std::string uri = params.contains("textDocument") ? params.at("textDocument").value("uri", "") : "";
    const auto found = documents.find(uri);
    return found == documents.end() ? nullptr : &found->second;
  }
  ProgramIndex& Index(Document& d) {
    if (!d.indexed) {
      d.index = IndexProgram(d.text.Bytes(), d.settings);
      d.indexed = true;
    }
    return d.index;
  }

  // The edits of lintora-check's fixes within bytes [from, to) of the text.
  Json Edits(const Document& d, std::size_t from, std::size_t to) const {
    Json edits = Json::array();
    if (!d.check.is_object() || !d.check.contains("edits")) return edits;
    for (const Json& e : d.check.at("edits")) {
      const auto offset = e.value("offset", std::size_t{0});
      if (offset < from || offset >= to) continue;
      std::string insert;
      for (const Json& b : e.at("insert")) insert += static_cast<char>(b.get<int>());
      edits.push_back({{"range", Range(d.text, offset, offset + e.value("erase", std::size_t{0}))}, {"newText", insert}});
    }
    return edits;
  }

  Json CodeActions(const std::string& uri, Document& d, const Json& params) {
    Json actions = Json::array();
    // The kinds asked for: a kind is asked for by itself or by a kind it begins with.
    const Json only = params.contains("context") ? params.at("context").value("only", Json::array()) : Json::array();
    auto asked = [&](const std::string& kind) {
      if (only.empty()) return true;
      for (const Json& o : only) {
        const std::string prefix = o.get<std::string>();
        if (kind == prefix || kind.rfind(prefix + ".", 0) == 0) return true;
      }
      return false;
    };
    const int first = params.at("range").at("start").value("line", 0);
    const int last = params.at("range").at("end").value("line", first);
    std::set<int> lines;
    if (d.check.is_object() && d.check.contains("findings")) {
      for (const Json& f : d.check.at("findings")) {
        const int line = f.value("line", 1) - 1;
        if (!asked("quickfix") || line < first || line > last || !f.value("fixable", false) || lines.count(line) != 0) continue;
        lines.insert(line);
        const Json edits = Edits(d, d.text.LineStart(line), d.text.LineStart(line + 1));
        if (edits.empty()) continue;
        actions.push_back({{"title", "Fix line " + std::to_string(line + 1) + " as lintora-check --fix does: " +
                                         f.value("message", "")},
                           {"kind", "quickfix"},
                           {"isPreferred", true},
                           {"edit", {{"changes", {{uri, edits}}}}}});
      }
    }
    const Json all = Edits(d, 0, d.text.Bytes().size() + 1);
    if (!all.empty() && asked("source.fixAll")) {
      actions.push_back({{"title", "Fix all as lintora-check --fix does"},
                         {"kind", "source.fixAll"},
                         {"edit", {{"changes", {{uri, all}}}}}});
    }
    return actions;
  }

  // What stands at `offset`: a line's number or a name of one, a label or a name of one.
  struct Spot {
    int number = -1;         // the line number it is or names
    const LabelUse* label = nullptr;
    std::uint64_t offset = 0;
    std::size_t length = 0;
  };
  static bool Within(const SourceSpan& s, std::size_t offset) { return offset >= s.offset && offset <= s.offset + s.length && s.length > 0; }
  Spot SpotAt(ProgramIndex& index, std::size_t offset) const {
    Spot spot;
    for (const ProgramLine& l : index.lines.lines) {
      if (Within(l.at, offset)) return {l.number, nullptr, l.at.offset, l.at.length};
    }
    for (const LineName& n : index.lines.names) {
      if (Within(n.at, offset)) return {n.number, nullptr, n.at.offset, n.at.length};
    }
    for (const LabelUse& use : index.labels) {
      if (Within(use.defined, offset)) return {-1, &use, use.defined.offset, use.defined.length};
      for (const SourceSpan& s : use.named) {
        if (Within(s, offset)) return {-1, &use, s.offset, s.length};
      }
    }
    return spot;
  }
  Json Location(const std::string& uri, const Document& d, const SourceSpan& s) const {
    return {{"uri", uri}, {"range", Range(d.text, s.offset, s.offset + s.length)}};
  }

  Json Definition(const std::string& uri, Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const Spot spot = SpotAt(index, d.text.Offset(PositionOf(params.at("position"))));
    if (spot.label != nullptr) return Location(uri, d, spot.label->defined);
    for (const ProgramLine& l : index.lines.lines) {
      if (l.number == spot.number) return Location(uri, d, l.at);
    }
    return nullptr;
  }

  Json References(const std::string& uri, Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const Spot spot = SpotAt(index, d.text.Offset(PositionOf(params.at("position"))));
    const bool declaration = params.contains("context") && params.at("context").value("includeDeclaration", false);
    Json locations = Json::array();
    if (spot.label != nullptr) {
      if (declaration) locations.push_back(Location(uri, d, spot.label->defined));
      for (const SourceSpan& s : spot.label->named) locations.push_back(Location(uri, d, s));
      return locations;
    }
    if (spot.number < 0) return locations;
    if (declaration) {
      for (const ProgramLine& l : index.lines.lines) {
        if (l.number == spot.number) locations.push_back(Location(uri, d, l.at));
      }
    }
    for (const LineName& n : index.lines.names) {
      if (n.number == spot.number) locations.push_back(Location(uri, d, n.at));
    }
    return locations;
  }

  Json Symbols(Document& d) {
    ProgramIndex& index = Index(d);
    Json symbols = Json::array();
    Json* section = nullptr;
    auto symbol = [&](const std::string& name, int kind, const SourceSpan& at, std::size_t end) {
      return Json{{"name", name}, {"kind", kind}, {"range", Range(d.text, at.offset, end)},
                  {"selectionRange", Range(d.text, at.offset, at.offset + at.length)}, {"children", Json::array()}};
    };
    for (const ProgramLine& l : index.lines.lines) {
      const std::string statement = d.text.Bytes().substr(l.statement.offset, l.statement.length);
      const std::string upper = Lower(statement.substr(0, 3));
      Json line = symbol(std::to_string(l.number) + " " + statement.substr(0, 40), 16, l.at, l.statement.offset + l.statement.length);
      if (upper == "rem" || (!statement.empty() && statement[0] == '\'')) {
        // A comment line opens a section of the lines after it.
        line.at("kind") = 3;
        symbols.push_back(line);
        section = &symbols.back();
        continue;
      }
      if (section != nullptr) {
        (*section).at("children").push_back(line);
      } else {
        symbols.push_back(line);
      }
    }
    for (const LabelUse& use : index.labels) {
      symbols.push_back(symbol("@" + use.name + " (line " + std::to_string(use.line) + ")", 12, use.defined,
                               use.defined.offset + use.defined.length));
    }
    return symbols;
  }

  // A rename's edits, or an error's message in `refused`.
  Json Rename(const std::string& uri, Document& d, const Json& params, std::string& refused) {
    ProgramIndex& index = Index(d);
    const Spot spot = SpotAt(index, d.text.Offset(PositionOf(params.at("position"))));
    const std::string name = params.value("newName", "");
    Json edits = Json::array();
    if (spot.label != nullptr) {
      bool good = !name.empty() && IsLetter(static_cast<unsigned char>(name[0]));
      for (const char c : name) good = good && (IsLetter(static_cast<unsigned char>(c)) || IsDigit(static_cast<unsigned char>(c)) || c == '_');
      if (!good) {
        refused = "a label's name is a letter, then letters, digits and _";
        return nullptr;
      }
      for (const LabelUse& other : index.labels) {
        if (&other != spot.label && Lower(other.name) == Lower(name)) {
          refused = "@" + name + " is a label of the program already";
          return nullptr;
        }
      }
      edits.push_back({{"range", Range(d.text, spot.label->defined.offset, spot.label->defined.offset + spot.label->defined.length)},
                       {"newText", name}});
      for (const SourceSpan& s : spot.label->named) {
        edits.push_back({{"range", Range(d.text, s.offset, s.offset + s.length)}, {"newText", name}});
      }
      return {{"changes", {{uri, edits}}}};
    }
    if (spot.number < 0) {
      refused = "no line number or label stands here";
      return nullptr;
    }
    char* end = nullptr;
    const long value = std::strtol(name.c_str(), &end, 10);
    if (name.empty() || *end != '\0' || value < 1 || value > kMaxLineNumber) {
      refused = "a line number is a number from 1 to 9,999";
      return nullptr;
    }
    const auto& lines = index.lines.lines;
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const ProgramLine& l) { return l.number == spot.number; });
    if (at == lines.end()) {
      refused = "the program has no line " + std::to_string(spot.number);
      return nullptr;
    }
    Renumbering renumbering;
    for (const ProgramLine& l : lines) {
      if (l.number == value && l.number != spot.number) {
        refused = "line " + std::to_string(value) + " is in use";
        return nullptr;
      }
      renumbering[l.number] = l.number == spot.number ? static_cast<int>(value) : l.number;
    }
    const int before = at == lines.begin() ? 0 : (at - 1)->number;
    const int after = at + 1 == lines.end() ? kMaxLineNumber + 1 : (at + 1)->number;
    if (value <= before || value >= after) {
      refused = "line " + std::to_string(value) + " would stand out of order, between lines " + std::to_string(before) +
                " and " + (after > kMaxLineNumber ? std::string("the end") : std::to_string(after));
      return nullptr;
    }
    try {
      Renumbered(d.text.Bytes(), d.settings.machine, index.lines, renumbering, true);
    } catch (const FatalError& error) {
      refused = error.what();
      return nullptr;
    }
    edits.push_back({{"range", Range(d.text, at->at.offset, at->at.offset + at->at.length)}, {"newText", std::to_string(value)}});
    for (const LineName& n : index.lines.names) {
      if (n.number == spot.number) {
        edits.push_back({{"range", Range(d.text, n.at.offset, n.at.offset + n.at.length)}, {"newText", std::to_string(value)}});
      }
    }
    return {{"changes", {{uri, edits}}}};
  }

  // Renumbers the whole document; an error's message in `refused`.
  Json RenumberEdit(const std::string& uri, Document& d, int first, int step, std::string& refused) {
    if (d.settings.labels) {
      refused = "a labels program has no line numbers: lintora numbers it (First line, Step)";
      return nullptr;
    }
    try {
      const ProgramLines lines = ReadProgramLines(d.text.Bytes(), d.settings.machine);
      const std::string renumbered = Renumbered(d.text.Bytes(), d.settings.machine, lines, NumberFrom(lines, first, step), false);
      return {{"changes", {{uri, Json::array({{{"range", Range(d.text, 0, d.text.Bytes().size())}, {"newText", renumbered}}})}}}};
    } catch (const FatalError& error) {
      refused = error.what();
      while (!refused.empty() && refused.back() == '\n') refused.pop_back();
      return nullptr;
    }
  }

  const KeywordSpan* KeywordAt(ProgramIndex& index, std::size_t offset) const {
    for (const KeywordSpan& k : index.keywords) {
      if (offset >= k.offset && offset < k.offset + k.length) return &k;
    }
    return nullptr;
  }

  // What stands at the address written after PEEK( or POKE at `at`, where it is known.
  std::string AddressNote(const Document& d, std::size_t at) const {
    const std::string& text = d.text.Bytes();
    while (at < text.size() && (text[at] == ' ' || text[at] == '(')) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    long value = 0;
    std::size_t digits = 0;
    while (at < text.size() && IsDigit(static_cast<unsigned char>(text[at])) && digits < 6) {
      value = value * 10 + (text[at++] - '0');
      ++digits;
    }
    if (digits == 0) return "";
    const long address = negative ? 65536 - value : value;
    for (const AddressFact& fact : kAddressFacts) {
      if (fact.machine == d.settings.machine && address >= fact.from && address <= fact.to) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04lX", address);
        return "\n\n" + std::string(hex) + ": " + std::string(fact.what);
      }
    }
    return "";
  }

  Json Hover(Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const std::size_t offset = d.text.Offset(PositionOf(params.at("position")));
    std::string text;
    std::size_t from = offset, to = offset;
    if (const KeywordSpan* k = KeywordAt(index, offset)) {
      const bool extended = k->code >= kFirstExtended;
      char bytes[16];
      if (extended) {
        std::snprintf(bytes, sizeof bytes, "FF %02X", ExtendedSecond(k->code));
      } else {
        std::snprintf(bytes, sizeof bytes, "%02X", k->code);
      }
      text = "**" + Spelling(k->code, d.settings.machine) + "**: code " + bytes + " on the " +
             (d.settings.machine == Machine::kGenie ? "Colour Genie" : "Laser") + "; its LIST shows " +
             Spelling(k->code, d.settings.machine);
      const std::string word = Lower(Spelling(k->code, d.settings.machine));
      for (const KeywordHelp& help : kKeywordHelp) {
        if (help.word == word) text += ".\n\n" + std::string(help.does);
      }
      from = k->offset;
      to = k->offset + k->length;
      if (k->code == CodeOf("peek") || k->code == CodeOf("poke")) text += AddressNote(d, k->offset + k->length);
    } else {
      const Spot spot = SpotAt(index, offset);
      for (const ProgramLine& l : index.records) {
        if (spot.number < 0 || l.number != spot.number) continue;
        const bool own = spot.offset == l.at.offset;
        char place[64];
        std::snprintf(place, sizeof place, "0x%04X, %d bytes", l.address, l.size);
        text = own ? "line " + std::to_string(l.number) + ": its record at " + place
                   : std::to_string(l.number) + " " + d.text.Bytes().substr(l.statement.offset, l.statement.length);
        from = spot.offset;
        to = spot.offset + spot.length;
      }
    }
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", Range(d.text, from, to)}};
  }

  Json SemanticTokens(Document& d) {
    ProgramIndex& index = Index(d);
    struct Piece {
      std::uint64_t offset;
      std::size_t length;
      int type;
      int modifiers = 0;
    };
    std::vector<Piece> pieces;
    for (const KeywordSpan& k : index.keywords) {
      const char* word = MainSpelling(k.code);
      // Functions from SGN on; the operators are no words.
      const int type = !IsLetter(static_cast<unsigned char>(word[0])) ? 1 : k.code >= CodeOf("sgn") && k.code <= kLastCode ? 2 : 0;
      pieces.push_back({k.offset, k.length, type, k.code >= kFirstExtended ? 1 : 0});
    }
    for (const TextPiece& p : index.pieces) pieces.push_back({p.offset, p.length, 3 + static_cast<int>(p.kind)});
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
    // An escape in a string is told as one: the string is told around it.
    std::vector<Piece> escapes;
    for (const Piece& p : pieces) {
      if (p.type == 8) escapes.push_back(p);
    }
    std::vector<Piece> cut;
    for (const Piece& p : pieces) {
      if (p.type == 8) continue;
      std::uint64_t at = p.offset;
      const std::uint64_t end = p.offset + p.length;
      for (const Piece& e : escapes) {
        if (e.offset < at || e.offset >= end) continue;
        if (e.offset > at) cut.push_back({at, static_cast<std::size_t>(e.offset - at), p.type, p.modifiers});
        cut.push_back(e);
        at = e.offset + e.length;
      }
      if (at < end) cut.push_back({at, static_cast<std::size_t>(end - at), p.type, p.modifiers});
    }
    for (const Piece& e : escapes) {
      if (std::none_of(cut.begin(), cut.end(), [&](const Piece& c) { return c.offset == e.offset && c.type == 8; })) cut.push_back(e);
    }
    std::stable_sort(cut.begin(), cut.end(), [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
    pieces = std::move(cut);
    Json data = Json::array();
    TextPosition last;
    std::uint64_t covered = 0;
    for (const Piece& piece : pieces) {
      if (piece.offset < covered) continue;  // a label's name holds no more
      const TextPosition p = d.text.Position(piece.offset);
      const TextPosition e = d.text.Position(piece.offset + piece.length);
      if (e.line != p.line || e.character <= p.character) continue;
      data.push_back(p.line - last.line);
      data.push_back(p.line == last.line ? p.character - last.character : p.character);
      data.push_back(e.character - p.character);
      data.push_back(piece.type);
      data.push_back(piece.modifiers);
      last = p;
      covered = piece.offset + piece.length;
    }
    return {{"data", data}};
  }

  Json Completion(Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const TextPosition p = PositionOf(params.at("position"));
    const std::string line = d.text.Line(p.line);
    const std::size_t at = std::min(d.text.Offset(p) - d.text.LineStart(p.line), line.size());
    std::size_t word = at;
    while (word > 0 && (IsLetter(static_cast<unsigned char>(line[word - 1])) || line[word - 1] == '_' ||
                        IsDigit(static_cast<unsigned char>(line[word - 1])))) {
      --word;
    }
    Json items = Json::array();
    if (word > 0 && line[word - 1] == '@') {
      for (const LabelUse& use : index.labels) items.push_back({{"label", use.name}, {"kind", 18}});
      return items;
    }
    std::size_t before = word;
    while (before > 0 && line[before - 1] == ' ') --before;
    std::size_t start = before;
    while (start > 0 && IsLetter(static_cast<unsigned char>(line[start - 1]))) --start;
    const std::string previous = Lower(line.substr(start, before - start));
    if (previous == "goto" || previous == "gosub" || previous == "then" || previous == "else") {
      for (const ProgramLine& l : index.lines.lines) {
        items.push_back({{"label", std::to_string(l.number)},
                         {"kind", 18},
                         {"detail", d.text.Bytes().substr(l.statement.offset, std::min<std::size_t>(l.statement.length, 60))}});
      }
      return items;
    }
    const Machine machine = d.settings.machine;
    for (int code = kFirstCode; code < kFirstCode + kKeywordRowCount; ++code) {
      if (code > kLastCode && code < kFirstExtended) continue;
      if (machine != Machine::kGenie && (code >= kFirstExtended || LaserBlanked(code) != nullptr)) continue;
      const std::string spelling = Spelling(code, machine);
      if (spelling.empty() || !IsLetter(static_cast<unsigned char>(spelling[0]))) continue;
      items.push_back({{"label", spelling}, {"kind", 14}});
    }
    return items;
  }

  // The signature of the function or statement whose arguments the cursor stands in.
  Json SignatureHelp(Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const std::size_t offset = d.text.Offset(PositionOf(params.at("position")));
    const std::size_t line_start = d.text.LineStart(PositionOf(params.at("position")).line);
    // The nearest keyword before the cursor with its arguments open after it.
    const KeywordSpan* keyword = nullptr;
    for (const KeywordSpan& k : index.keywords) {
      if (k.offset >= line_start && k.offset + k.length <= offset) keyword = &k;
    }
    for (; keyword != nullptr; keyword = keyword == &index.keywords.front() ? nullptr : keyword - 1) {
      if (keyword->offset < line_start) return nullptr;
      const std::string word = Lower(Spelling(keyword->code, d.settings.machine));
      const KeywordSignature* signature = nullptr;
      for (const KeywordSignature& s : kKeywordSignatures) {
        if (s.word == word) signature = &s;
      }
      if (signature == nullptr) continue;
      // Commas at the keyword's own depth, up to the cursor; a closed parenthesis or ':' ends its arguments.
      const std::string& text = d.text.Bytes();
      int depth = word.back() == '(' ? 1 : 0, commas = 0;
      bool open = true;
      const std::size_t from = keyword->offset + keyword->length;
      // The strings between, as the line's reading has them: nothing in them counts.
      std::vector<const TextPiece*> strings;
      for (const TextPiece& p : index.pieces) {
        if (p.kind == TextKind::kString && p.offset < offset && p.offset + p.length > from) strings.push_back(&p);
      }
      std::size_t next_string = 0;
      for (std::size_t i = from; i < offset && open; ++i) {
        while (next_string < strings.size() && strings[next_string]->offset + strings[next_string]->length <= i) {
          ++next_string;
        }
        if (next_string < strings.size() && i >= strings[next_string]->offset) continue;
        const char c = text[i];
        if (c == '(') ++depth;
        if (c == ')' && --depth <= 0 && (word.back() == '(' || signature->label.find('(') != std::string_view::npos)) open = false;
        if (c == ':') open = false;
        if (c == ',' && depth == (signature->label.find('(') != std::string_view::npos ? 1 : 0)) ++commas;
      }
      if (!open) continue;
      Json parameters = Json::array();
      for (const std::string_view p : signature->parameters) {
        if (!p.empty()) parameters.push_back({{"label", std::string(p)}});
      }
      return {{"signatures", Json::array({{{"label", std::string(signature->label)}, {"parameters", parameters}}})},
              {"activeSignature", 0},
              {"activeParameter", commas}};
    }
    return nullptr;
  }

  Json InlayHints(Document& d) {
    Json hints = Json::array();
    if (!d.settings.inlay_hints) return hints;
    ProgramIndex& index = Index(d);
    for (const ProgramLine& l : index.records) {
      const int line = static_cast<int>(l.at.input_line) - 1;
      char text[64];
      std::snprintf(text, sizeof text, " 0x%04X, %d bytes", l.address, l.size);
      const TextPosition end = d.text.Position(d.text.LineStart(line) + d.text.Line(line).size());
      hints.push_back({{"position", {{"line", end.line}, {"character", end.character}}}, {"label", text}, {"paddingLeft", true}});
    }
    if (!index.records.empty()) {
      // After the last line: the room left on each memory of the machine.
      const ProgramLine& last = index.records.back();
      const int last_byte = last.address + last.size + 2 - 1;
      std::string left;
      for (const MemorySize& memory : kMemorySizes) {
        if (memory.machine != d.settings.machine) continue;
        left += std::string(left.empty() ? " " : ", ") + memory.model + ": " + std::to_string(memory.top - last_byte) +
                " bytes left";
      }
      Json& hint = hints.back();
      hint.at("label") = hint.at("label").get<std::string>() + ";" + left;
    }
    return hints;
  }

  void Handle(const Json& message, bool& shut_down, bool& exited) {
    const std::string method = message.value("method", "");
    const bool request = message.contains("id") && !method.empty();
    const Json id = request ? message.at("id") : Json();
    const Json params = message.contains("params") ? message.at("params") : Json::object();
    if (method.empty()) return;  // an answer to a request of ours
    if (method == "initialize") {
      if (params.contains("initializationOptions")) TakeSettings(params.at("initializationOptions"));
      Json legend_types = Json::array(), legend_modifiers = Json::array();
      for (const char* type : kTokenTypes) legend_types.push_back(type);
      for (const char* modifier : kTokenModifiers) legend_modifiers.push_back(modifier);
      Answer(id, {{"capabilities",
                   {{"positionEncoding", "utf-16"},
                    {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
                    {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll"}}}},
                    {"definitionProvider", true},
                    {"referencesProvider", true},
                    {"documentSymbolProvider", true},
                    {"renameProvider", true},
                    {"hoverProvider", true},
                    {"completionProvider", {{"triggerCharacters", {"@", " "}}}},
                    {"signatureHelpProvider", {{"triggerCharacters", {"(", ",", " "}}}},
                    {"semanticTokensProvider", {{"legend", {{"tokenTypes", legend_types}, {"tokenModifiers", legend_modifiers}}}, {"full", true}}},
                    {"inlayHintProvider", true},
                    {"codeLensProvider", {{"resolveProvider", false}}},
                    {"executeCommandProvider", {{"commands", {kRenumberCommand, kRunCommand}}}}}},
                  {"serverInfo", {{"name", "lintora-lsp"}, {"version", kVersion}}}});
      return;
    }
    if (method == "shutdown") {
      shut_down = true;
      Answer(id, nullptr);
      return;
    }
    if (method == "exit") {
      exited = true;
      return;
    }
    if (method == "initialized") return;
    if (method == "workspace/didChangeConfiguration") {
      TakeSettings(params.value("settings", Json::object()));
      for (auto& [uri, document] : documents) Publish(uri);
      return;
    }
    if (method == "textDocument/didOpen") {
      const Json& item = params.at("textDocument");
      const std::string uri = item.value("uri", "");
      Document& d = documents[uri];
      d.text = DocumentText(item.value("text", ""));
      d.version = item.value("version", 0);
      Publish(uri);
      return;
    }
    if (method == "textDocument/didChange") {
      const std::string uri = params.at("textDocument").value("uri", "");
      const auto found = documents.find(uri);
      if (found == documents.end()) return;
      Document& d = found->second;
      d.version = params.at("textDocument").value("version", d.version);
      d.run = nullptr;  // the run's stop was the text before
      for (const Json& change : params.at("contentChanges")) {
        if (change.contains("range")) {
          d.text.Replace(PositionOf(change.at("range").at("start")), PositionOf(change.at("range").at("end")), change.value("text", ""));
        } else {
          d.text = DocumentText(change.value("text", ""));
        }
      }
      Publish(uri);
      return;
    }
    if (method == "textDocument/didClose") {
      const std::string uri = params.at("textDocument").value("uri", "");
      documents.erase(uri);
      Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
      return;
    }
    if (method == "workspace/executeCommand" && params.value("command", "") == kRunCommand) {
      return RunDocument(id, params.value("arguments", Json::array()));
    }
    if (method == "workspace/executeCommand") {
      if (params.value("command", "") != kRenumberCommand) return AnswerError(id, -32602, "no such command");
      const Json arguments = params.value("arguments", Json::array());
      const std::string uri = !arguments.empty() && arguments[0].is_string() ? arguments[0].get<std::string>() : "";
      const auto found = documents.find(uri);
      if (found == documents.end()) return AnswerError(id, -32602, "renumber: the document is not open");
      const int first = arguments.size() > 1 && arguments[1].is_number_integer() ? arguments[1].get<int>() : 10;
      const int step = arguments.size() > 2 && arguments[2].is_number_integer() ? arguments[2].get<int>() : 10;
      if (first < 1 || first > kMaxLineNumber || step < 1 || step > kMaxLineNumber) {
        return AnswerError(id, -32602, "renumber: the first line and the step are numbers from 1 to 9,999");
      }
      std::string refused;
      const Json edit = RenumberEdit(uri, found->second, first, step, refused);
      if (edit.is_null()) return AnswerError(id, -32603, "renumber: " + refused);
      Send({{"jsonrpc", "2.0"}, {"id", "lintora-" + std::to_string(next_request++)}, {"method", "workspace/applyEdit"},
            {"params", {{"label", "renumber"}, {"edit", edit}}}});
      return Answer(id, nullptr);
    }
    Document* d = Find(params);
    if (d == nullptr) {
      if (request) AnswerError(id, -32601, "no such method, or the document is not open: " + method);
      return;
    }
    const std::string uri = params.at("textDocument").value("uri", "");
    if (method == "textDocument/codeAction") return Answer(id, CodeActions(uri, *d, params));
    if (method == "textDocument/definition") return Answer(id, Definition(uri, *d, params));
    if (method == "textDocument/references") return Answer(id, References(uri, *d, params));
    if (method == "textDocument/documentSymbol") return Answer(id, Symbols(*d));
    if (method == "textDocument/hover") return Answer(id, Hover(*d, params));
    if (method == "textDocument/semanticTokens/full") return Answer(id, SemanticTokens(*d));
    if (method == "textDocument/completion") return Answer(id, Completion(*d, params));
    if (method == "textDocument/inlayHint") return Answer(id, InlayHints(*d));
    if (method == "textDocument/codeLens") return Answer(id, CodeLenses(uri, *d));
    if (method == "textDocument/signatureHelp") return Answer(id, SignatureHelp(*d, params));
    if (method == "textDocument/rename") {
      std::string refused;
      const Json edit = Rename(uri, *d, params, refused);
      if (edit.is_null()) return AnswerError(id, -32603, "rename: " + refused);
      return Answer(id, edit);
    }
    if (request) AnswerError(id, -32601, "no such method: " + method);
  }
};

LanguageServer::LanguageServer() : impl_(std::make_unique<Impl>()) {}
LanguageServer::~LanguageServer() = default;

std::vector<std::string> LanguageServer::Handle(const std::string& message) {
  impl_->out.clear();
  const Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    impl_->Send({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", "not a JSON object"}}}});
    return impl_->out;
  }
  try {
    impl_->Handle(parsed, shut_down_, exited_);
  } catch (const Json::exception& error) {
    if (parsed.contains("id")) impl_->AnswerError(parsed.at("id"), -32602, std::string("bad parameters: ") + error.what());
  }
  return impl_->out;
}

int RunLintoraLsp(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  (void)err;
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
                          "  semantic tokens, completion and inlay hints. The machine and mode come from\n"
                          "  a header comment (# lintora -t 2 -l --as-typed), else from the editor's\n"
                          "  settings (machine, labels, asTyped, firstLine, step, inlayHints).\n"
                          "  -h, --help  show this help; --version  show the version\n",
                          kProgram, out)) {
    return 0;
  }
  LanguageServer server;
  std::string body;
  while (!server.Exited() && ReadMessage(stdin, body)) {
    for (const std::string& message : server.Handle(body)) WriteMessage(out, message);
  }
  return server.Exited() ? server.ExitStatus() : 1;
}

}  // namespace lintora
