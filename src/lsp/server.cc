#include "lsp/server.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "base/chars.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "cli/arguments.h"
#include "lsp/addresses.h"
#include "lsp/framing.h"
#include "lsp/keyword_help.h"
#include "lsp/program_index.h"
#include "renumber/program_lines.h"
#include "source/labels.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"
#include "base/platform.h"
#include "check/check_command.h"
#include "check/label_traps.h"
#include "files/file_store.h"

namespace lintora {
namespace {

using Json = nlohmann::json;

constexpr const char* kRenumberCommand = "lintora.renumber";

// The error codes of the protocol.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;

// The token types of semantic tokens, in the legend's order.
constexpr const char* kTokenTypes[] = {"keyword", "operator", "function", "variable", "number", "string", "comment", "label",
                                       "escape"};
// Its modifiers: a Colour Genie extended word (two bytes, FF and its own);
// a line's own number and a label's definition.
constexpr const char* kTokenModifiers[] = {"extended", "declaration"};

std::string Lower(std::string word) {
  for (char& c : word) c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
  return word;
}

// At most `bytes` bytes of `text`, never cut inside a UTF-8 character.
std::string Cut(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// Where physical line `line` (from 1, as lintora counts them: a line ends at LF) begins.
std::size_t ReaderLineStart(const std::string& text, LineCount line) {
  std::size_t at = 0;
  for (LineCount l = 1; l < line && at < text.size(); ++l) {
    at = text.find('\n', at);
    at = at == std::string::npos ? text.size() : at + 1;
  }
  return at;
}

// The end of the word at `from` (letters, digits and $; else its one character).
std::size_t WordEnd(const std::string& text, std::size_t from) {
  std::size_t to = from;
  while (to < text.size() && (IsLetter(static_cast<unsigned char>(text[to])) || IsDigit(static_cast<unsigned char>(text[to])) ||
                              text[to] == '$')) {
    ++to;
  }
  if (to == from && to < text.size() && text[to] != '\n' && text[to] != '\r') ++to;
  return to;
}

// lintora-check on `text` by `options`, in memory: its findings and fixes;
// where it refuses the text, its reason in `refused` and its line in `line`.
CheckResult CheckText(const std::vector<std::string>& options, const std::string& text, std::string& refused, long long& line,
                      long long& column) {
  platform::MemoryStream out, err;
  HeldFiles files;
  files.files["program.bas"] = text;
  std::vector<std::string> words = {"lintora-check"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back("program.bas");
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  CheckResult result;
  try {
    RunLintoraCheck(static_cast<int>(words.size()), argv.data(), out.stream(), err.stream(), files, &result);
  } catch (const FatalError& error) {
    refused = error.what();
    const std::size_t at = refused.find(": error: ");
    if (at != std::string::npos) refused = refused.substr(at + 9);
    refused = refused.substr(0, refused.find('\n'));  // the error alone, not the summary after it
    if (refused.empty()) refused = "lintora-check refuses the program";
    line = error.problem().line;
    column = error.problem().column;
  }
  return result;
}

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
};

}  // namespace

struct LanguageServer::Impl {
  DocumentSettings editor;  // from the editor's settings
  std::map<std::string, Document> documents;
  std::vector<std::string> out;
  int next_request = 1;
  int next_tokens_id = 1;
  bool initialized = false;

  void Send(const Json& message) { out.push_back(message.dump(-1, ' ', false, Json::error_handler_t::replace)); }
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
    if (s.contains("firstLine") && s.at("firstLine").is_number_integer()) {
      editor.first_line = std::clamp(s.at("firstLine").get<int>(), 0, kMaxLineNumber);
    }
    if (s.contains("step") && s.at("step").is_number_integer()) editor.step = std::clamp(s.at("step").get<int>(), 1, kMaxLineStep);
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
  static TextPosition PositionOf(const Json& p) { return {p.at("line").get<int>(), p.at("character").get<int>()}; }

  // The place in the text of a finding at physical line `line`, column `column` of the readable text.
  std::size_t FindingOffset(const Document& d, LineCount line, int column) const {
    const std::string& readable = d.readable.text;
    const auto& starts = d.readable_starts;
    std::size_t start = line >= 1 && static_cast<std::size_t>(line) <= starts.size() ? starts[static_cast<std::size_t>(line - 1)]
                                                                                   : readable.size();
    if (line == 1 && readable.rfind("\xEF\xBB\xBF", 0) == 0) start += 3;  // lintora's columns begin after a BOM
    std::size_t end = readable.find('\n', start);
    if (end == std::string::npos) end = readable.size();
    return d.readable.Original(std::min(start + static_cast<std::size_t>(std::max(0, column - 1)), end));
  }

  // Checks the document again and publishes what it finds.
  void Publish(const std::string& uri) {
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
    std::string check_refused;
    long long check_refused_line = 0, check_refused_column = 0;
    d.check = CheckText(Options(d.settings), d.readable.text, check_refused, check_refused_line, check_refused_column);
    if (!d.readable.refused.empty()) {
      // The checker words the first refusal of the whole text, and may name its place (an undefined label's @).
      std::string why;
      long long line = 0, column = 0;
      CheckText(Options(d.settings), text, why, line, column);
      RefusedLine& first = d.readable.refused.front();
      if (!why.empty() && line == first.line) {
        first.message = why;
        first.column = column;
      }
    }
    Json diagnostics = Json::array();
    auto diagnostic = [&](std::size_t from, std::size_t to, int severity, const std::string& code, const std::string& message) {
      diagnostics.push_back(
          {{"range", Range(d.text, from, to)}, {"severity", severity}, {"code", code}, {"source", "lintora"}, {"message", message}});
    };
    {
      for (const Finding& f : d.check.findings) {
        const std::size_t from = FindingOffset(d, f.input_line, f.column);
        std::size_t start = from, to = WordEnd(text, from);
        const std::string kind(KindName(f.kind));
        if (f.kind == Kind::kUndefinedLine) {
          // The number the keyword names, not the keyword.
          std::size_t digits = to;
          while (digits < text.size() && text[digits] == ' ') ++digits;
          if (digits < text.size() && IsDigit(static_cast<unsigned char>(text[digits])) && !IsDigit(static_cast<unsigned char>(text[from]))) {
            start = digits;
            to = WordEnd(text, digits);
          }
        }
        diagnostic(start, to, IsError(f.kind) ? 1 : 2, kind, f.message);
      }
    }
    if (!check_refused.empty()) {
      // The check itself refused the readable text.
      d.readable.refused.push_back({std::max(1LL, check_refused_line), check_refused, "", check_refused_column});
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
    Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"version", d.version}, {"diagnostics", diagnostics}});
  }

  ProgramIndex& Index(Document& d) {
    if (!d.indexed) {
      d.index = IndexProgram(d.readable, d.settings);
      d.indexed = true;
    }
    return d.index;
  }

  // Renaming and renumbering edit the text as lintora reads it: not while it refuses a line.
  void NeedWhole(const Document& d) const {
    if (d.readable.refused.empty()) return;
    const RefusedLine& r = d.readable.refused.front();
    throw Refused{"input line " + std::to_string(r.line) + " is refused (" + r.message + "): mend it first"};
  }

  // The edits of lintora-check's fixes within bytes [from, to) of the text.
  Json Edits(const Document& d, std::size_t from, std::size_t to) const {
    Json edits = Json::array();
    for (const Edit& e : d.check.edits) {
      const std::size_t offset = d.readable.Original(static_cast<std::size_t>(e.offset));
      if (offset < from || offset >= to) continue;
      edits.push_back({{"range", Range(d.text, offset, offset + e.erase)}, {"newText", e.insert}});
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
    const int first = params.at("range").at("start").at("line").get<int>();
    const int last = params.at("range").at("end").at("line").get<int>();
    std::set<int> lines;
    {
      for (const Finding& f : d.check.findings) {
        const std::size_t at = FindingOffset(d, f.input_line, f.column);
        const int line = d.text.Position(at).line;
        if (!asked("quickfix") || line < first || line > last || !f.fixable || lines.count(line) != 0) continue;
        lines.insert(line);
        const Json edits = Edits(d, d.text.LineStart(line), d.text.LineStart(line + 1));
        if (edits.empty()) continue;
        actions.push_back({{"title", "Fix line " + std::to_string(line + 1) + " as lintora-check --fix does: " + f.message},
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

  // What stands at `offset`: a line's number or a name of one, a label (its
  // '@' too) or a name of one.
  struct Target {
    int number = -1;  // the line number it is or names
    const LabelUse* label = nullptr;
    std::uint64_t offset = 0;
    std::size_t length = 0;
  };
  static bool Covers(const SourceSpan& s, std::size_t offset, std::size_t before = 0) {
    return s.length > 0 && offset + before >= s.offset && offset <= s.offset + s.length;
  }
  Target TargetAt(ProgramIndex& index, std::size_t offset) const {
    for (const ProgramLine& l : index.lines.lines) {
      if (Covers(l.at, offset)) return {l.number, nullptr, l.at.offset, l.at.length};
    }
    for (const LineName& n : index.lines.names) {
      if (Covers(n.at, offset)) return {n.number, nullptr, n.at.offset, n.at.length};
    }
    for (const LabelUse& use : index.labels) {
      if (Covers(use.defined, offset, 1)) return {-1, &use, use.defined.offset, use.defined.length};
      for (const SourceSpan& s : use.named) {
        if (Covers(s, offset, 1)) return {-1, &use, s.offset, s.length};
      }
    }
    return {};
  }
  Json Location(const std::string& uri, const Document& d, const SourceSpan& s) const {
    return {{"uri", uri}, {"range", Range(d.text, s.offset, s.offset + s.length)}};
  }
  std::size_t OffsetOf(const Document& d, const Json& params) const { return d.text.Offset(PositionOf(params.at("position"))); }

  Json Definition(const std::string& uri, Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const Target target = TargetAt(index, OffsetOf(d, params));
    if (target.label != nullptr) return Location(uri, d, target.label->defined);
    for (const ProgramLine& l : index.lines.lines) {
      if (l.number == target.number) return Location(uri, d, l.at);
    }
    return nullptr;
  }

  Json References(const std::string& uri, Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const Target target = TargetAt(index, OffsetOf(d, params));
    const bool declaration = params.contains("context") && params.at("context").value("includeDeclaration", false);
    Json locations = Json::array();
    for (const TextPiece* p : SameVariable(d, OffsetOf(d, params))) {
      locations.push_back({{"uri", uri}, {"range", Range(d.text, p->offset, p->offset + p->length)}});
    }
    if (!locations.empty()) return locations;
    if (target.label != nullptr) {
      if (declaration) locations.push_back(Location(uri, d, target.label->defined));
      for (const SourceSpan& s : target.label->named) locations.push_back(Location(uri, d, s));
      return locations;
    }
    if (target.number < 0) return locations;
    if (declaration) {
      for (const ProgramLine& l : index.lines.lines) {
        if (l.number == target.number) locations.push_back(Location(uri, d, l.at));
      }
    }
    for (const LineName& n : index.lines.names) {
      if (n.number == target.number) locations.push_back(Location(uri, d, n.at));
    }
    return locations;
  }

  Json Symbols(const std::string&, Document& d, const Json&) {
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
      const std::size_t end = l.statement.offset + l.statement.length;
      Json line = symbol(std::to_string(l.number) + " " + Cut(statement, 40), 16, l.at, end);
      if (upper == "rem" || (!statement.empty() && statement[0] == '\'')) {
        // A comment line opens a section of the lines after it.
        line.at("kind") = 3;
        symbols.push_back(line);
        section = &symbols.back();
        continue;
      }
      if (section != nullptr) {
        (*section).at("children").push_back(line);
        (*section).at("range").at("end") = line.at("range").at("end");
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

  // Why `name` cannot be a label lintora reads everywhere, or "".
  std::string LabelNameFault(const Document& d, const std::string& name) const {
    bool good = !name.empty() && IsLetter(static_cast<unsigned char>(name[0]));
    for (const char c : name) good = good && (IsLetter(static_cast<unsigned char>(c)) || IsDigit(static_cast<unsigned char>(c)) || c == '_');
    if (!good) return "a label's name is a letter, then letters, digits and _";
    if (name.size() > static_cast<std::size_t>(kMaxLabelLength)) {
      return "@" + name + " is " + std::to_string(name.size()) + " characters long: a label's name has at most " +
             std::to_string(kMaxLabelLength);
    }
    // A keyword that lintora's marking reads in the name ends it there: the checker's rule.
    return UnnameableLabel(name.data(), name.size(), d.settings.machine);
  }

  // The names of lines the program does not have, kept as they are.
  static void KeepMissing(const ProgramLines& lines, Renumbering& renumbering) {
    std::set<int> numbers;
    for (const ProgramLine& l : lines.lines) numbers.insert(l.number);
    for (const LineName& n : lines.names) {
      if (numbers.count(n.number) != 0) continue;
      for (const auto& [old_number, new_number] : renumbering) {
        if (new_number == n.number && numbers.count(old_number) != 0) {
          throw Refused{"line " + std::to_string(n.line) + " names line " + std::to_string(n.number) +
                        ", which the program does not have: line " + std::to_string(old_number) + " numbered " +
                        std::to_string(n.number) + " would become the line it names"};
        }
      }
      renumbering.emplace(n.number, n.number);
    }
  }

  std::string RenumberedText(const Document& d, const ProgramLines& lines, const Renumbering& renumbering) const {
    try {
      return Renumbered(d.text.Bytes(), d.settings.machine, lines, renumbering, false, d.settings.as_typed);
    } catch (const FatalError& error) {
      std::string why = error.what();
      while (!why.empty() && why.back() == '\n') why.pop_back();
      throw Refused{why};
    }
  }

  // What a rename at `params` renames: the target, or a refusal.
  Target RenameTarget(Document& d, const Json& params) {
    NeedWhole(d);
    const Target target = TargetAt(Index(d), OffsetOf(d, params));
    if (target.label == nullptr && target.number < 0) throw Refused{"no line number or label stands here"};
    return target;
  }

  Json PrepareRename(const std::string&, Document& d, const Json& params) {
    NeedWhole(d);
    if (const TextPiece* name = NameAt(Index(d), OffsetOf(d, params))) {
      return {{"range", Range(d.text, name->offset, name->offset + name->length)},
              {"placeholder", d.text.Bytes().substr(name->offset, name->length)}};
    }
    const Target target = RenameTarget(d, params);
    return {{"range", Range(d.text, target.offset, target.offset + target.length)},
            {"placeholder", target.label != nullptr ? target.label->name : std::to_string(target.number)}};
  }

  Json Rename(const std::string& uri, Document& d, const Json& params) {
    const std::string name = params.at("newName").get<std::string>();
    NeedWhole(d);
    if (NameAt(Index(d), OffsetOf(d, params)) != nullptr) return RenameVariable(uri, d, OffsetOf(d, params), name);
    const Target target = RenameTarget(d, params);
    ProgramIndex& index = Index(d);
    Json edits = Json::array();
    auto edit = [&](const SourceSpan& s, const std::string& with) {
      edits.push_back({{"range", Range(d.text, s.offset, s.offset + s.length)}, {"newText", with}});
    };
    if (target.label != nullptr) {
      const std::string fault = LabelNameFault(d, name);
      if (!fault.empty()) throw Refused{fault};
      for (const LabelUse& other : index.labels) {
        if (&other != target.label && other.name == name) throw Refused{"@" + name + " is a label of the program already"};
      }
      edit(target.label->defined, name);
      for (const SourceSpan& s : target.label->named) edit(s, name);
      return {{"changes", {{uri, edits}}}};
    }
    const int lowest = d.settings.as_typed ? 0 : 1;
    const int highest = d.settings.as_typed ? kMaxTypedLineNumber : kMaxLineNumber;
    char* end = nullptr;
    const long value = std::strtol(name.c_str(), &end, 10);
    if (name.empty() || *end != '\0' || value < lowest || value > highest) {
      throw Refused{"a line number is a number from " + std::to_string(lowest) + " to " + std::to_string(highest)};
    }
    const auto& lines = index.lines.lines;
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const ProgramLine& l) { return l.number == target.number; });
    if (at == lines.end()) throw Refused{"the program has no line " + std::to_string(target.number)};
    Renumbering renumbering;
    for (const ProgramLine& l : lines) {
      if (l.number == value && l.number != target.number) throw Refused{"line " + std::to_string(value) + " is in use"};
      renumbering[l.number] = l.number == target.number ? static_cast<int>(value) : l.number;
    }
    const int before = at == lines.begin() ? lowest - 1 : (at - 1)->number;
    const int after = at + 1 == lines.end() ? highest + 1 : (at + 1)->number;
    if (value <= before || value >= after) {
      throw Refused{"line " + std::to_string(value) + " would stand out of order, between lines " +
                    (before < lowest ? std::string("the start") : std::to_string(before)) + " and " +
                    (after > highest ? std::string("the end") : std::to_string(after))};
    }
    KeepMissing(index.lines, renumbering);
    RenumberedText(d, index.lines, renumbering);  // refused where renumbering refuses
    edit(at->at, std::to_string(value));
    for (const LineName& n : index.lines.names) {
      if (n.number == target.number) edit(n.at, std::to_string(value));
    }
    return {{"changes", {{uri, edits}}}};
  }

  // Labels mode: lintora numbers the lines, from -s by -i; renumbering
  // writes those in the header comment (a new one when there is none).
  Json NumberLabels(const std::string& uri, Document& d, int first, int step) {
    if (step > kMaxLineStep) throw Refused{"a labels program's step is at most " + std::to_string(kMaxLineStep)};
    const std::string& text = d.text.Bytes();
    std::string header = "# lintora";
    std::size_t from = 0, to = 0;
    if (d.header.line > 0 && d.header.refused.empty()) {
      from = ReaderLineStart(text, d.header.line);
      to = text.find('\n', from);
      if (to == std::string::npos) to = text.size();
      if (to > from && text[to - 1] == '\r') --to;
      // Its words but -s and -i and their values.
      std::istringstream words(text.substr(from + 1, to - from - 1));
      std::string word;
      words >> word;  // lintora
      while (words >> word) {
        if (word == "-s" || word == "-i") {
          words >> word;
          continue;
        }
        header += " " + word;
      }
    } else {
      header += d.settings.machine == Machine::kGenie ? " -t 2 -l" : " -l";
      if (d.settings.as_typed) header += " --as-typed";
    }
    header += " -s " + std::to_string(first) + " -i " + std::to_string(step);
    if (from == to) header += text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    // The program must still convert so numbered.
    const std::string renumbered = text.substr(0, from) + header + text.substr(to);
    DocumentSettings settings = SettingsOf(renumbered, editor);
    const ReadableText readable = ReadAround(renumbered, settings);
    if (!readable.refused.empty()) {
      throw Refused{"numbered from " + std::to_string(first) + " by " + std::to_string(step) + ", lintora would refuse input line " +
                    std::to_string(readable.refused.front().line) + " (" + readable.refused.front().message + ")"};
    }
    return {{"changes", {{uri, Json::array({{{"range", Range(d.text, from, to)}, {"newText", header}}})}}}};
  }

  // Renumbers the whole document.
  Json RenumberEdit(const std::string& uri, Document& d, int first, int step) {
    NeedWhole(d);
    if (d.settings.labels) return NumberLabels(uri, d, first, step);
    const ProgramLines& lines = Index(d).lines;
    Renumbering renumbering;
    try {
      renumbering = NumberFrom(lines, first, step);
    } catch (const FatalError& error) {
      throw Refused{error.what()};
    }
    KeepMissing(lines, renumbering);
    const std::string renumbered = RenumberedText(d, lines, renumbering);
    return {{"changes", {{uri, Json::array({{{"range", Range(d.text, 0, d.text.Bytes().size())}, {"newText", renumbered}}})}}}};
  }

  const KeywordSpan* KeywordAt(ProgramIndex& index, std::size_t offset) const {
    for (const KeywordSpan& k : index.keywords) {
      if (offset >= k.offset && offset < k.offset + k.length) return &k;
    }
    return nullptr;
  }

  // What stands at the address written after PEEK( or POKE at `at`, where it is known.
  std::string AddressNote(const Document& d, std::size_t at, Access access) const {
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
      if (fact.access != Access::kBoth && fact.access != access) continue;
      if (fact.machine == d.settings.machine && address >= fact.from && address <= fact.to) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04lX", address);
        return "\n\n" + std::string(hex) + ": " + std::string(fact.what);
      }
    }
    return "";
  }

  // What the line its program keeps as `number` is, for hover: its record, or its text.
  Json Hover(const std::string&, Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const std::size_t offset = OffsetOf(d, params);
    const Machine machine = d.settings.machine;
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
      const std::string spelling = Spelling(k->code, machine);
      text = "**" + spelling + "**: code " + bytes + " on the " + (machine == Machine::kGenie ? "Colour Genie" : "Laser") +
             (machine != Machine::kGenie && LaserBlanked(k->code) != nullptr
                  ? "; its table leaves the code blank, so its LIST cuts the line there"
                  : "; its LIST shows " + spelling);
      const std::string word = Lower(spelling);
      if (machine == Machine::kGenie && extended && word == kGenieSoundHelp.word) {
        text += ".\n\n" + std::string(kGenieSoundHelp.does);
      } else {
        for (const KeywordHelp& help : kKeywordHelp) {
          if (help.word == word) text += ".\n\n" + std::string(help.does);
        }
      }
      from = k->offset;
      to = k->offset + k->length;
      if (k->code == CodeOf("peek")) text += AddressNote(d, to, Access::kRead);
      if (k->code == CodeOf("poke")) text += AddressNote(d, to, Access::kWrite);
    } else if (NameAt(index, offset) != nullptr) {
      text = VariableHover(d, offset, from, to);
    } else {
      const Target target = TargetAt(index, offset);
      if (target.label != nullptr) {
        text = "@" + target.label->name + ": line " + std::to_string(target.label->line);
        for (const ProgramLine& l : index.records) {
          if (l.number != target.label->line) continue;
          char place[64];
          std::snprintf(place, sizeof place, ", its record at 0x%04X, %d bytes", l.address, l.size);
          text += place;
        }
        from = target.offset;
        to = target.offset + target.length;
      }
      for (const ProgramLine& l : index.records) {
        if (target.number < 0 || l.number != target.number) continue;
        const bool own = target.offset == l.at.offset;
        char place[64];
        std::snprintf(place, sizeof place, "0x%04X, %d bytes", l.address, l.size);
        text = own ? "line " + std::to_string(l.number) + ": its record at " + place
                   : std::to_string(l.number) + " " + d.text.Bytes().substr(l.statement.offset, l.statement.length);
        from = target.offset;
        to = target.offset + target.length;
      }
    }
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", Range(d.text, from, to)}};
  }

  // The semantic tokens of bytes [from, to) of the text, encoded as the protocol has them.
  std::vector<int> TokenData(Document& d, std::size_t from, std::size_t to) {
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
    // Line numbers and label definitions, as declarations; the header and other # lines as comments.
    for (const ProgramLine& l : index.lines.lines) pieces.push_back({l.at.offset, l.at.length, 4, 2});
    for (const LabelUse& use : index.labels) {
      if (use.defined.length > 0) pieces.push_back({use.defined.offset - 1, use.defined.length + 1, 7, 2});
    }
    const std::string& text = d.text.Bytes();
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::size_t first = at;
      while (first < end && (text[first] == ' ' || text[first] == '\t')) ++first;
      if (first < end && text[first] == '#' && index.records.end() == std::find_if(index.records.begin(), index.records.end(), [&](const ProgramLine& l) {
            return l.statement.offset <= first && first < l.statement.offset + l.statement.length;
          })) {
        std::size_t stop = end;
        if (stop > first && text[stop - 1] == '\r') --stop;
        pieces.push_back({first, stop - first, 6});
      }
      at = end + 1;
    }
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
    std::vector<int> data;
    TextPosition last;
    std::uint64_t covered = 0;
    for (const Piece& piece : pieces) {
      if (piece.offset < covered) continue;  // a label's name holds no more
      if (piece.offset < from || piece.offset >= to) continue;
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
    return data;
  }

  Json SemanticTokens(const std::string&, Document& d, const Json&) {
    d.tokens = TokenData(d, 0, d.text.Bytes().size() + 1);
    d.tokens_id = std::to_string(next_tokens_id++);
    return {{"resultId", d.tokens_id}, {"data", d.tokens}};
  }
  Json SemanticTokensInRange(const std::string&, Document& d, const Json& params) {
    const Json& range = params.at("range");
    return {{"data", TokenData(d, d.text.Offset(PositionOf(range.at("start"))), d.text.Offset(PositionOf(range.at("end"))))}};
  }
  // What changed since the tokens sent last: one edit of the numbers between their common start and end.
  Json SemanticTokensDelta(const std::string& uri, Document& d, const Json& params) {
    if (params.value("previousResultId", "") != d.tokens_id || d.tokens_id.empty()) return SemanticTokens(uri, d, params);
    const std::vector<int> before = d.tokens;
    d.tokens = TokenData(d, 0, d.text.Bytes().size() + 1);
    d.tokens_id = std::to_string(next_tokens_id++);
    std::size_t start = 0;
    while (start < before.size() && start < d.tokens.size() && before[start] == d.tokens[start]) ++start;
    std::size_t end_before = before.size(), end_now = d.tokens.size();
    while (end_before > start && end_now > start && before[end_before - 1] == d.tokens[end_now - 1]) --end_before, --end_now;
    Json edits = Json::array();
    if (end_before > start || end_now > start) {
      edits.push_back({{"start", start},
                       {"deleteCount", end_before - start},
                       {"data", std::vector<int>(d.tokens.begin() + static_cast<std::ptrdiff_t>(start),
                                                 d.tokens.begin() + static_cast<std::ptrdiff_t>(end_now))}});
    }
    return {{"resultId", d.tokens_id}, {"edits", edits}};
  }

  // True when the text before the cursor (`before`, the partial number taken
  // off) asks for a line number: after GOTO, GOSUB, THEN, ELSE, RESTORE, RUN,
  // LIST, or after a comma of ON's list.
  static bool WantsLineNumber(std::string before) {
    before = Lower(before);
    while (!before.empty() && before.back() == ' ') before.pop_back();
    if (!before.empty() && (before.back() == ',' || before.back() == '-')) {
      // ON's list (and LIST's range): digits, commas and blanks back to GOTO or GOSUB or LIST.
      std::size_t at = before.size();
      while (at > 0 && (IsDigit(static_cast<unsigned char>(before[at - 1])) || before[at - 1] == ',' || before[at - 1] == ' ' ||
                        before[at - 1] == '-')) {
        --at;
      }
      before.resize(at);
      if (before.empty()) return false;
    }
    for (const char* word : {"goto", "gosub", "then", "else", "restore", "run", "list"}) {
      const std::string w = word;
      if (before.size() >= w.size() && before.compare(before.size() - w.size(), w.size(), w) == 0) return true;
    }
    return false;
  }

  Json Completion(const std::string&, Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const TextPosition p = PositionOf(params.at("position"));
    const std::size_t offset = d.text.Offset(p);
    Json items = Json::array();
    // Nothing in a string or a comment.
    for (const TextPiece& piece : index.pieces) {
      const std::uint64_t end = piece.offset + piece.length;
      if (piece.kind == TextKind::kComment && offset >= piece.offset && offset <= end) return items;
      const bool closed = piece.length > 1 && d.text.Bytes()[end - 1] == '"';
      if (piece.kind == TextKind::kString && offset > piece.offset && (offset < end || (offset == end && !closed))) return items;
    }
    const std::string line = d.text.Line(p.line);
    const std::size_t at = std::min(offset - d.text.LineStart(p.line), line.size());
    std::size_t word = at;
    while (word > 0 && (IsLetter(static_cast<unsigned char>(line[word - 1])) || line[word - 1] == '_' ||
                        IsDigit(static_cast<unsigned char>(line[word - 1])))) {
      --word;
    }
    if (word > 0 && line[word - 1] == '@') {
      for (const LabelUse& use : index.labels) items.push_back({{"label", use.name}, {"kind", 18}});
      return items;
    }
    // A number being written, glued to its keyword too (GOTO1).
    std::size_t digits = at;
    while (digits > 0 && IsDigit(static_cast<unsigned char>(line[digits - 1]))) --digits;
    if (WantsLineNumber(line.substr(0, digits))) {
      if (d.settings.labels) {
        for (const LabelUse& use : index.labels) items.push_back({{"label", "@" + use.name}, {"kind", 18}});
        return items;
      }
      for (const ProgramLine& l : index.lines.lines) {
        items.push_back({{"label", std::to_string(l.number)},
                         {"kind", 18},
                         {"detail", Cut(d.text.Bytes().substr(l.statement.offset, l.statement.length), 60)}});
      }
      return items;
    }
    if (word == at) return items;  // no word begun: a blank is no reason to offer every keyword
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
  Json SignatureHelp(const std::string&, Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const std::size_t offset = OffsetOf(d, params);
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
      if (d.settings.machine == Machine::kGenie && keyword->code >= kFirstExtended && word == kGenieSoundSignature.word) {
        signature = &kGenieSoundSignature;
      } else {
        for (const KeywordSignature& s : kKeywordSignatures) {
          if (s.word == word) signature = &s;
        }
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

  Json InlayHints(const std::string&, Document& d, const Json&) {
    Json hints = Json::array();
    if (!d.settings.inlay_hints) return hints;
    ProgramIndex& index = Index(d);
    for (const ProgramLine& l : index.records) {
      char text[64];
      std::snprintf(text, sizeof text, " 0x%04X, %d bytes", l.address, l.size);
      // At the end of the physical line its statement stands on.
      std::size_t end = d.text.Bytes().find('\n', l.at.offset);
      if (end == std::string::npos) end = d.text.Bytes().size();
      if (end > l.at.offset && d.text.Bytes()[end - 1] == '\r') --end;
      const TextPosition at = d.text.Position(end);
      std::string label = text;
      if (d.settings.labels) label = " line " + std::to_string(l.number) + "," + label;
      hints.push_back({{"position", {{"line", at.line}, {"character", at.character}}}, {"label", label}, {"paddingLeft", true}});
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

  Json FoldingRanges(const std::string&, Document& d, const Json&) {
    ProgramIndex& index = Index(d);
    Json ranges = Json::array();
    const auto& lines = index.lines.lines;
    // A REM section: from its comment line to the line before the next.
    int open = -1, last = -1;
    auto close = [&](int end) {
      if (open >= 0 && end > open) ranges.push_back({{"startLine", open}, {"endLine", end}, {"kind", "region"}});
      open = -1;
    };
    for (const ProgramLine& l : lines) {
      const std::string statement = Lower(d.text.Bytes().substr(l.statement.offset, std::min<std::size_t>(l.statement.length, 3)));
      const int line = d.text.Position(l.at.offset).line;
      if (statement == "rem" || (!statement.empty() && statement[0] == '\'')) {
        close(last);
        open = line;
      }
      last = d.text.Position(l.statement.offset + l.statement.length).line;
    }
    close(last);
    // FOR and its NEXT, by their codes, nested.
    std::vector<int> fors;
    for (const KeywordSpan& k : index.keywords) {
      const int line = d.text.Position(k.offset).line;
      if (k.code == CodeOf("for")) fors.push_back(line);
      if (k.code == CodeOf("next") && !fors.empty()) {
        if (line > fors.back()) ranges.push_back({{"startLine", fors.back()}, {"endLine", line}});
        fors.pop_back();
      }
    }
    return ranges;
  }

  // A variable as the machine tells it apart: the first two of its letters
  // and digits, its type sign, and whether it is an array (SCORE and SCALE
  // are both SC).
  static std::string KeyOf(const std::string& written, bool array) {
    std::string key, sign;
    for (const char ch : written) {
      const auto c = static_cast<unsigned char>(ch);
      if ((IsLetter(c) || IsDigit(c)) && key.size() < 2) key += static_cast<char>(ToUpper(c));
      if (c == '$' || c == '%' || c == '!' || c == '#') sign = static_cast<char>(c);
    }
    return key + sign + (array ? "(" : "");
  }
  static std::string VariableKey(const std::string& text, const TextPiece& p) {
    std::size_t after = p.offset + p.length;
    while (after < text.size() && text[after] == ' ') ++after;
    return KeyOf(text.substr(p.offset, p.length), after < text.size() && text[after] == '(');
  }
  static std::string VariableKey(const Document& d, const TextPiece& p) { return VariableKey(d.text.Bytes(), p); }
  const TextPiece* NameAt(ProgramIndex& index, std::size_t offset) const {
    for (const TextPiece& p : index.pieces) {
      if (p.kind == TextKind::kName && offset >= p.offset && offset <= p.offset + p.length) return &p;
    }
    return nullptr;
  }
  // Every name of the variable at `offset` (none when no name stands there).
  std::vector<const TextPiece*> SameVariable(Document& d, std::size_t offset) {
    ProgramIndex& index = Index(d);
    std::vector<const TextPiece*> names;
    const TextPiece* at = NameAt(index, offset);
    if (at == nullptr) return names;
    const std::string key = VariableKey(d, *at);
    for (const TextPiece& p : index.pieces) {
      if (p.kind == TextKind::kName && VariableKey(d, p) == key) names.push_back(&p);
    }
    return names;
  }

  Json Highlights(const std::string&, Document& d, const Json& params) {
    Json highlights = Json::array();
    for (const TextPiece* p : SameVariable(d, OffsetOf(d, params))) {
      highlights.push_back({{"range", Range(d.text, p->offset, p->offset + p->length)}, {"kind", 1}});
    }
    if (!highlights.empty()) return highlights;
    // A line or a label: where it is and where it is named.
    Json places = References("", d, {{"position", params.at("position")}, {"context", {{"includeDeclaration", true}}}});
    for (const Json& place : places) highlights.push_back({{"range", place.at("range")}, {"kind", 1}});
    return highlights;
  }

  std::string VariableHover(Document& d, std::size_t offset, std::size_t& from, std::size_t& to) {
    const std::vector<const TextPiece*> names = SameVariable(d, offset);
    if (names.empty()) return "";
    const TextPiece* at = NameAt(Index(d), offset);
    const std::string key = VariableKey(d, *at);
    const std::string written = d.text.Bytes().substr(at->offset, at->length);
    std::set<std::string> spellings;
    for (const TextPiece* p : names) {
      std::string spelling = d.text.Bytes().substr(p->offset, p->length);
      for (char& c : spelling) c = static_cast<char>(ToUpper(static_cast<unsigned char>(c)));
      spellings.insert(spelling);
    }
    std::string upper = written;
    for (char& c : upper) c = static_cast<char>(ToUpper(static_cast<unsigned char>(c)));
    std::string text = "**" + written + "**: the " + (key.back() == '(' ? "array " : "variable ") +
                       (key.back() == '(' ? key.substr(0, key.size() - 1) : key) +
                       " to the machine, which tells names apart by their first two characters and their type";
    spellings.erase(upper);
    if (!spellings.empty()) {
      text += "; the same variable as";
      bool first = true;
      for (const std::string& other : spellings) {
        text += (first ? " " : ", ") + other;
        first = false;
      }
    }
    from = at->offset;
    to = at->offset + at->length;
    return text;
  }

  // A variable's rename: every name the machine takes for it.
  Json RenameVariable(const std::string& uri, Document& d, std::size_t offset, const std::string& name) {
    const std::vector<const TextPiece*> names = SameVariable(d, offset);
    const TextPiece* at = NameAt(Index(d), offset);
    const std::string key = VariableKey(d, *at);
    const std::size_t sign_at = key.find_first_of("$%!#");
    const std::string sign = sign_at == std::string::npos ? "" : key.substr(sign_at, 1);
    bool good = !name.empty() && IsLetter(static_cast<unsigned char>(name[0]));
    std::size_t letters = name.size();
    if (!sign.empty() && !name.empty() && name.back() == sign[0]) --letters;
    for (std::size_t i = 0; i < letters; ++i) {
      good = good && (IsLetter(static_cast<unsigned char>(name[i])) || IsDigit(static_cast<unsigned char>(name[i])));
    }
    if (!good) throw Refused{"a variable's name is a letter, then letters and digits" + (sign.empty() ? "" : ", then " + sign)};
    const std::string with = name.substr(0, letters) + sign;
    Json edits = Json::array();
    std::string renamed = d.text.Bytes();
    for (auto p = names.rbegin(); p != names.rend(); ++p) {
      std::string text = d.text.Bytes().substr((*p)->offset, (*p)->length);
      // The name without its sign, the sign kept where it is written.
      std::size_t bare = text.size();
      if (!sign.empty() && bare > 0 && text[bare - 1] == sign[0]) --bare;
      edits.push_back({{"range", Range(d.text, (*p)->offset, (*p)->offset + bare)}, {"newText", with.substr(0, letters)}});
      renamed.replace((*p)->offset, bare, with.substr(0, letters));
    }
    // The program after it: no line refused, and the new names one variable, none of another.
    const std::string new_key = KeyOf(with, key.back() == '(');
    for (const TextPiece& p : Index(d).pieces) {
      if (p.kind == TextKind::kName && VariableKey(d, p) == new_key && new_key != key) {
        throw Refused{with + " is the same variable to the machine as " + d.text.Bytes().substr(p.offset, p.length) + " (" +
                      new_key + ")"};
      }
    }
    const DocumentSettings settings = SettingsOf(renamed, editor);
    const ReadableText readable = ReadAround(renamed, settings);
    if (!readable.refused.empty()) throw Refused{"lintora would refuse the program with " + with};
    const ProgramIndex after = IndexProgram(readable, settings);
    std::size_t same = 0;
    for (const TextPiece& p : after.pieces) {
      if (p.kind == TextKind::kName && VariableKey(renamed, p) == new_key) ++same;
    }
    if (same != names.size()) {
      throw Refused{with + " is not read as one name where " + d.text.Bytes().substr(at->offset, at->length) +
                    " stands (a keyword inside it, say)"};
    }
    return {{"changes", {{uri, edits}}}};
  }

  // Blanks between words, as typed-in listings have them: lintora's own mode
  // drops blanks outside strings, comments and DATA, so the stored program
  // stays the same; each line whose bytes would change is left as it is.
  Json Formatting(const std::string&, Document& d, const Json&) {
    Json edits = Json::array();
    if (d.settings.as_typed || !d.readable.refused.empty()) return edits;  // as typed, blanks are stored bytes
    ProgramIndex& index = Index(d);
    const std::string& text = d.text.Bytes();
    struct Insert {
      std::size_t at;
      int line;
    };
    std::vector<Insert> inserts;
    auto word_char = [&](std::size_t i) {
      const auto c = static_cast<unsigned char>(text[i]);
      return IsLetter(c) || IsDigit(c) || c == '"' || c == '.' || c == '@';
    };
    for (const KeywordSpan& k : index.keywords) {
      const std::string spelling = MainSpelling(k.code);
      if (spelling.empty() || !IsLetter(static_cast<unsigned char>(spelling[0]))) continue;
      const int line = d.text.Position(k.offset).line;
      const std::size_t end = k.offset + k.length;
      const bool takes_text = k.code == kRemCode || k.code == CodeOf("data") || k.code == kApostropheCode;
      const char last = spelling.back();
      if (k.offset > 0 && (word_char(k.offset - 1) || text[k.offset - 1] == ')') && text[k.offset - 1] != '@') {
        inserts.push_back({static_cast<std::size_t>(k.offset), line});
      }
      if (!takes_text && last != '(' && last != '$' && end < text.size() && word_char(end)) {
        inserts.push_back({static_cast<std::size_t>(end), line});
      }
    }
    std::sort(inserts.begin(), inserts.end(), [](const Insert& a, const Insert& b) { return a.at < b.at; });
    inserts.erase(std::unique(inserts.begin(), inserts.end(), [](const Insert& a, const Insert& b) { return a.at == b.at; }),
                  inserts.end());
    std::vector<std::string> stored, formatted;
    if (!StoredLines(text, d.settings, stored)) return edits;
    std::set<int> kept;  // lines whose formatting changes what is stored
    for (int round = 0; round < 3; ++round) {
      std::string result;
      std::size_t at = 0;
      for (const Insert& insert : inserts) {
        if (kept.count(insert.line) != 0) continue;
        result.append(text, at, insert.at - at);
        result += ' ';
        at = insert.at;
      }
      result.append(text, at, std::string::npos);
      if (StoredLines(result, d.settings, formatted) && formatted == stored) break;
      // The lines that differ keep their text.
      if (formatted.size() != stored.size()) {
        for (const Insert& insert : inserts) kept.insert(insert.line);
        break;
      }
      for (const ProgramLine& l : index.records) (void)l;
      bool changed = false;
      for (std::size_t i = 0; i < stored.size(); ++i) {
        if (formatted[i] == stored[i] || i >= index.records.size()) continue;
        kept.insert(d.text.Position(index.records[i].at.offset).line);
        changed = true;
      }
      if (!changed) {
        for (const Insert& insert : inserts) kept.insert(insert.line);
        break;
      }
    }
    for (const Insert& insert : inserts) {
      if (kept.count(insert.line) == 0) edits.push_back({{"range", Range(d.text, insert.at, insert.at)}, {"newText", " "}});
    }
    return edits;
  }

  // The line a subroutine begins at, for the call hierarchy: a GOSUB's line, by number.
  Json CallItem(const std::string& uri, Document& d, int number) {
    ProgramIndex& index = Index(d);
    for (const ProgramLine& l : index.records) {
      if (l.number != number) continue;
      std::string name = "line " + std::to_string(number);
      for (const LabelUse& use : index.labels) {
        if (use.line == number) name = "@" + use.name;
      }
      const std::size_t end = l.statement.offset + l.statement.length;
      const SourceSpan at = d.settings.labels ? SourceSpan{l.statement.offset, 0, 0, 0} : l.at;
      return {{"name", name},
              {"kind", 12},
              {"detail", Cut(d.text.Bytes().substr(l.statement.offset, l.statement.length), 60)},
              {"uri", uri},
              {"range", Range(d.text, d.settings.labels ? l.statement.offset : l.at.offset, end)},
              {"selectionRange", Range(d.text, at.offset, at.offset + at.length)},
              {"data", number}};
    }
    return nullptr;
  }
  // Each GOSUB (ON's too): the line it stands in, the line it calls, where the call is named.
  struct Call {
    int from;
    int to;
    SourceSpan at;
  };
  std::vector<Call> Calls(Document& d) {
    ProgramIndex& index = Index(d);
    std::vector<Call> calls;
    const int gosub = CodeOf("gosub");
    for (const LineName& n : index.lines.names) {
      if (n.keyword == gosub) calls.push_back({n.line, n.number, n.at});
    }
    // Labels mode: a reference after GOSUB (and its list), by the keyword before it.
    for (const LabelUse& use : index.labels) {
      for (const SourceSpan& s : use.named) {
        const KeywordSpan* before = nullptr;
        for (const KeywordSpan& k : index.keywords) {
          if (k.offset < s.offset && d.text.Position(k.offset).line == d.text.Position(s.offset).line) before = &k;
        }
        if (before == nullptr || before->code != gosub) continue;
        int from = -1;
        for (const ProgramLine& l : index.records) {
          if (l.at.offset <= s.offset) from = l.number;
        }
        calls.push_back({from, use.line, s});
      }
    }
    return calls;
  }
  Json PrepareCallHierarchy(const std::string& uri, Document& d, const Json& params) {
    ProgramIndex& index = Index(d);
    const std::size_t offset = OffsetOf(d, params);
    const Target target = TargetAt(index, offset);
    int number = target.label != nullptr ? target.label->line : target.number;
    if (number < 0) {
      // The line the cursor stands in.
      for (const ProgramLine& l : index.records) {
        if (l.at.offset <= offset) number = l.number;
      }
    }
    const Json item = CallItem(uri, d, number);
    return item.is_null() ? Json(nullptr) : Json::array({item});
  }
  Json IncomingCalls(const std::string& uri, Document& d, const Json& params) {
    const int number = params.at("item").at("data").get<int>();
    Json calls = Json::array();
    std::map<int, Json> by_caller;
    for (const Call& c : Calls(d)) {
      if (c.to != number) continue;
      by_caller[c.from].push_back(Range(d.text, c.at.offset, c.at.offset + c.at.length));
    }
    for (const auto& [from, ranges] : by_caller) {
      const Json item = CallItem(uri, d, from);
      if (!item.is_null()) calls.push_back({{"from", item}, {"fromRanges", ranges}});
    }
    return calls;
  }
  Json OutgoingCalls(const std::string& uri, Document& d, const Json& params) {
    const int number = params.at("item").at("data").get<int>();
    // The subroutine: its lines from `number` to the first with RETURN.
    ProgramIndex& index = Index(d);
    std::set<int> lines;
    bool inside = false;
    for (const ProgramLine& l : index.records) {
      if (l.number == number) inside = true;
      if (!inside) continue;
      lines.insert(l.number);
      const std::size_t end = l.statement.offset + l.statement.length;
      const bool returns = std::any_of(index.keywords.begin(), index.keywords.end(), [&](const KeywordSpan& k) {
        return k.code == CodeOf("return") && k.offset >= l.statement.offset && k.offset < end;
      });
      if (returns) break;
    }
    std::map<int, Json> by_callee;
    for (const Call& c : Calls(d)) {
      if (lines.count(c.from) != 0) by_callee[c.to].push_back(Range(d.text, c.at.offset, c.at.offset + c.at.length));
    }
    Json calls = Json::array();
    for (const auto& [to, ranges] : by_callee) {
      const Json item = CallItem(uri, d, to);
      if (!item.is_null()) calls.push_back({{"to", item}, {"fromRanges", ranges}});
    }
    return calls;
  }

  // Code lenses: each GOSUB target with its callers.
  Json CodeLenses(const std::string&, Document& d, const Json&) {
    ProgramIndex& index = Index(d);
    std::map<int, std::vector<int>> callers;
    for (const Call& c : Calls(d)) callers[c.to].push_back(c.from);
    Json lenses = Json::array();
    for (const ProgramLine& l : index.records) {
      const auto found = callers.find(l.number);
      if (found == callers.end()) continue;
      std::set<int> from(found->second.begin(), found->second.end());
      std::string title = std::to_string(found->second.size()) + (found->second.size() == 1 ? " call" : " calls") + " from line";
      if (from.size() > 1) title += "s";
      bool first = true;
      for (const int line : from) {
        title += (first ? " " : ", ") + std::to_string(line);
        first = false;
      }
      const std::size_t at = d.settings.labels ? l.statement.offset : l.at.offset;
      lenses.push_back({{"range", Range(d.text, at, at)}, {"command", {{"title", title}, {"command", ""}}}});
    }
    return lenses;
  }

  // The requests about one open document, by method: adding a request is one entry here.
  using DocumentRequest = Json (Impl::*)(const std::string& uri, Document& d, const Json& params);
  const std::map<std::string, DocumentRequest>& DocumentRequests() const {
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

  Json Capabilities() const {
    Json legend_types = Json::array(), legend_modifiers = Json::array();
    for (const char* type : kTokenTypes) legend_types.push_back(type);
    for (const char* modifier : kTokenModifiers) legend_modifiers.push_back(modifier);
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
              {"executeCommandProvider", {{"commands", {kRenumberCommand}}}}}},
            {"serverInfo", {{"name", "lintora-lsp"}, {"version", kVersion}}}};
  }

  // The labels and REM sections of every open document whose name holds the query.
  Json WorkspaceSymbols(const Json& params) {
    const std::string query = Lower(params.value("query", ""));
    Json symbols = Json::array();
    for (auto& [document_uri, d] : documents) {
      const std::string& uri = document_uri;
      std::function<void(const Json&)> add = [&](const Json& symbol) {
        const std::string name = symbol.at("name").get<std::string>();
        const int kind = symbol.at("kind").get<int>();
        if ((kind == 3 || kind == 12) && Lower(name).find(query) != std::string::npos) {
          symbols.push_back({{"name", name}, {"kind", kind}, {"location", {{"uri", uri}, {"range", symbol.at("selectionRange")}}}});
        }
        for (const Json& child : symbol.at("children")) add(child);
      };
      for (const Json& symbol : Symbols(uri, d, Json::object())) add(symbol);
    }
    return symbols;
  }

  Json ExecuteCommand(const Json& params) {
    if (params.value("command", "") != kRenumberCommand) throw Refused{"no such command: " + params.value("command", "")};
    const Json arguments = params.value("arguments", Json::array());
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
  void Notified(const std::string& method, const Json& params) {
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

  void Handle(const Json& message, bool& shut_down, bool& exited) {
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
};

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
                          "  renumbering (the command lintora.renumber: uri, first line, step), hover,\n"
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
