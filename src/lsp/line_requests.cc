// The requests about lines and labels: fixes, going to and finding them,
// the outline, renaming and renumbering, the call hierarchy, code lenses, folding.
#include "lsp/server_state.h"

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "base/fatal.h"
#include "check/label_traps.h"
#include "source/labels.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"

namespace lintora {

using namespace server_detail;

// The edits of lintora-check's fixes within bytes [from, to) of the text.
Json LanguageServer::Impl::Edits(const Document& d, std::size_t from, std::size_t to) const {
  Json edits = Json::array();
  for (const Edit& e : d.check.edits) {
    // The check's offsets count in the readable text, so they are mapped back to the document
    // before they are compared with the bounds or sent to the editor.
    const std::size_t offset = d.readable.Original(static_cast<std::size_t>(e.offset));
    if (offset < from || offset >= to) continue;
    edits.push_back({{"range", Range(d.text, offset, offset + e.erase)}, {"newText", e.insert}});
  }
  return edits;
}

Json LanguageServer::Impl::CodeActions(const std::string& uri, Document& d, const Json& params) {
  Json actions = Json::array();
  // The kinds asked for: a kind is asked for by itself or by a kind it begins with.
  const Json only = params.contains("context") ? params.at("context").value("only", Json::array()) : Json::array();
  // The dot keeps a match to whole parts of a kind: "source" asks for "source.fixAll", but
  // "source.fix" does not. An empty list asks for every kind.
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
      const std::size_t at = d.readable.Original(static_cast<std::size_t>(f.offset));
      const int line = d.text.Position(at).line;
      // A line gets at most one action, titled by its first fixable finding in the range, since
      // the edits below are those of the whole line and a second finding would offer them again.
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
  // The upper bound is exclusive, so one is added to keep an edit that inserts at the very end of
  // the text.
  const Json all = Edits(d, 0, d.text.Bytes().size() + 1);
  if (!all.empty() && asked("source.fixAll")) {
    actions.push_back({{"title", "Fix all as lintora-check --fix does"},
                       {"kind", "source.fixAll"},
                       {"edit", {{"changes", {{uri, all}}}}}});
  }
  return actions;
}

// Both ends count, because a cursor stands between characters: a span at 10 of length 3 is covered
// from 10 to 13, and from 9 with `before` = 1. Adding `before` to the offset, rather than taking
// it from the span's start, keeps the unsigned values from wrapping at 0. An empty span covers
// nothing.
bool LanguageServer::Impl::Covers(const SourceSpan& s, std::size_t offset, std::size_t before) {
  return s.length > 0 && offset + before >= s.offset && offset <= s.offset + s.length;
}

// Finds what the cursor is on: a line's own number first, then a number that names a line, then a
// label. A label comes back as a pointer into the index with number -1, so it is valid just as
// long as that index is. Callers test the label before the number.
LanguageServer::Impl::Target LanguageServer::Impl::TargetAt(ProgramIndex& index, std::size_t offset) const {
  for (const ProgramLine& l : index.lines.lines) {
    if (Covers(l.at, offset)) return {l.number, nullptr, l.at.offset, l.at.length};
  }
  for (const LineName& n : index.lines.names) {
    if (Covers(n.at, offset)) return {n.number, nullptr, n.at.offset, n.at.length};
  }
  for (const LabelUse& use : index.labels) {
    // The spans of labels leave out the @ in front, so one more position before them counts as the
    // label.
    if (Covers(use.defined, offset, 1)) return {-1, &use, use.defined.offset, use.defined.length};
    for (const SourceSpan& s : use.named) {
      if (Covers(s, offset, 1)) return {-1, &use, s.offset, s.length};
    }
  }
  return {};
}

Json LanguageServer::Impl::Location(const std::string& uri, const Document& d, const SourceSpan& s) const {
  return {{"uri", uri}, {"range", Range(d.text, s.offset, s.offset + s.length)}};
}

std::size_t LanguageServer::Impl::OffsetOf(const Document& d, const Json& params) const { return d.text.Offset(PositionOf(params.at("position"))); }

// Leads from a label or a line number to where it is defined. A number that no line of the program
// has gives null, as does a cursor on neither.
Json LanguageServer::Impl::Definition(const std::string& uri, Document& d, const Json& params) {
  ProgramIndex& index = Index(d);
  const Target target = TargetAt(index, OffsetOf(d, params));
  if (target.label != nullptr) return Location(uri, d, target.label->defined);
  for (const ProgramLine& l : index.lines.lines) {
    if (l.number == target.number) return Location(uri, d, l.at);
  }
  return nullptr;
}

Json LanguageServer::Impl::References(const std::string& uri, Document& d, const Json& params) {
  ProgramIndex& index = Index(d);
  const Target target = TargetAt(index, OffsetOf(d, params));
  const bool declaration = params.contains("context") && params.at("context").value("includeDeclaration", false);
  Json locations = Json::array();
  // Variables are tried first, and a match ends the search. The declaration flag plays a part just
  // for labels and line numbers.
  for (const KindOfText* p : SameVariable(d, OffsetOf(d, params))) {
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

Json LanguageServer::Impl::Symbols(const std::string&, Document& d, const Json&) {
  ProgramIndex& index = Index(d);
  Json symbols = Json::array();
  // Points at the open section inside `symbols`. Adding to that array may move its elements, so
  // once a section is open the loop adds lines to the section's children and sets the pointer anew
  // when it adds the next section.
  Json* section = nullptr;
  // The children are present even when empty, because the code here and in WorkspaceSymbols reads
  // them with at(), which throws on a missing key.
  auto symbol = [&](const std::string& name, int kind, const SourceSpan& at, std::size_t end) {
    return Json{{"name", name}, {"kind", kind}, {"range", Range(d.text, at.offset, end)},
                {"selectionRange", Range(d.text, at.offset, at.offset + at.length)}, {"children", Json::array()}};
  };
  for (const ProgramLine& l : index.lines.lines) {
    const std::string statement = d.text.Bytes().substr(l.statement.offset, l.statement.length);
    // Holds the first three characters in lower case, whatever its name says, to compare with
    // "rem".
    const std::string upper = Lower(statement.substr(0, 3));
    const std::size_t end = l.statement.offset + l.statement.length;
    // The kind is 16 for a plain line, 3 for a comment line and 12 for a label below;
    // WorkspaceSymbols picks by the last two, so the numbers must stay in step.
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
  // Labels follow at the top level, outside the sections, even when their lines stand inside one.
  for (const LabelUse& use : index.labels) {
    symbols.push_back(symbol("@" + use.name + " (line " + std::to_string(use.line) + ")", 12, use.defined,
                             use.defined.offset + use.defined.length));
  }
  return symbols;
}

// Why `name` cannot be a label lintora reads everywhere, or "".
std::string LanguageServer::Impl::LabelNameFault(const Document& d, const std::string& name) const {
  // The test for an empty name comes first, so that name[0] is looked at just when there is a
  // first character.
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
void LanguageServer::Impl::KeepMissing(const ProgramLines& lines, Renumbering& renumbering) {
  std::set<int> numbers;
  for (const ProgramLine& l : lines.lines) numbers.insert(l.number);
  for (const LineName& n : lines.names) {
    if (numbers.count(n.number) != 0) continue;
    for (const auto& [old_number, new_number] : renumbering) {
      // The test on the old number passes over the entries this loop has added itself; without it,
      // a second GOTO 100 would meet the entry 100 to 100 and be refused.
      if (new_number == n.number && numbers.count(old_number) != 0) {
        throw Refused{"line " + std::to_string(n.line) + " names line " + std::to_string(n.number) +
                      ", which the program does not have: line " + std::to_string(old_number) + " numbered " +
                      std::to_string(n.number) + " would become the line it names"};
      }
    }
    renumbering.emplace(n.number, n.number);
  }
}

std::string LanguageServer::Impl::RenumberedText(const Document& d, const ProgramLines& lines, const Renumbering& renumbering) const {
  try {
    return Renumbered(d.text.Bytes(), d.settings.machine, lines, renumbering, false, d.settings.as_typed);
  } catch (const FatalError& error) {
    // The message is worded for a console and may end in line feeds, which an editor's message
    // does not need.
    std::string why = error.what();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    throw Refused{why};
  }
}

// What a rename at `params` renames: the target, or a refusal.
LanguageServer::Impl::Target LanguageServer::Impl::RenameTarget(Document& d, const Json& params) {
  NeedWhole(d);
  const Target target = TargetAt(Index(d), OffsetOf(d, params));
  if (target.label == nullptr && target.number < 0) throw Refused{"no line number or label stands here"};
  return target;
}

Json LanguageServer::Impl::PrepareRename(const std::string&, Document& d, const Json& params) {
  NeedWhole(d);
  // Variables come before labels and numbers, in the same order as in Rename, so the name the
  // editor offers is the one that Rename changes.
  if (const KindOfText* name = NameAt(Index(d), OffsetOf(d, params))) {
    return {{"range", Range(d.text, name->offset, name->offset + name->length)},
            {"placeholder", d.text.Bytes().substr(name->offset, name->length)}};
  }
  const Target target = RenameTarget(d, params);
  return {{"range", Range(d.text, target.offset, target.offset + target.length)},
          {"placeholder", target.label != nullptr ? target.label->name : std::to_string(target.number)}};
}

Json LanguageServer::Impl::Rename(const std::string& uri, Document& d, const Json& params) {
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
    // Labels are compared by address, so giving a label its present name is not taken for a clash
    // with itself.
    for (const LabelUse& other : index.labels) {
      if (&other != target.label && other.name == name) throw Refused{"@" + name + " is a label of the program already"};
    }
    // The spans leave out the @, so the new name goes in without one; LabelNameFault refuses a
    // name typed with it, since the first character must be a letter.
    edit(target.label->defined, name);
    for (const SourceSpan& s : target.label->named) edit(s, name);
    return {{"changes", {{uri, edits}}}};
  }
  const int lowest = d.settings.as_typed ? 0 : 1;
  const int highest = d.settings.as_typed ? kMaxTypedLineNumber : kMaxLineNumber;
  char* end = nullptr;
  const long value = std::strtol(name.c_str(), &end, 10);
  // strtol stops at the first character that is no digit, so "10a" leaves `end` on the a and is
  // refused. An empty name leaves it on the final null and needs its own test. A number too large
  // for a long comes back as the largest long, which is above `highest`.
  if (name.empty() || *end != '\0' || value < lowest || value > highest) {
    throw Refused{"a line number is a number from " + std::to_string(lowest) + " to " + std::to_string(highest)};
  }
  const auto& lines = index.lines.lines;
  const auto at = std::find_if(lines.begin(), lines.end(), [&](const ProgramLine& l) { return l.number == target.number; });
  // The cursor may be on a number that names a missing line, and then there is no line to rename.
  if (at == lines.end()) throw Refused{"the program has no line " + std::to_string(target.number)};
  Renumbering renumbering;
  // The map holds all the program's lines, each to itself but for the renamed one. A number in use
  // is refused here, before the test of order, so that the message names the real cause.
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
  // Comes before the trial renumbering, so that the map also has the numbers of missing lines.
  KeepMissing(index.lines, renumbering);
  RenumberedText(d, index.lines, renumbering);  // refused where renumbering refuses
  // The trial's text is dropped and small edits are sent instead, one for the line's own number
  // and one for each place that names it.
  edit(at->at, std::to_string(value));
  for (const LineName& n : index.lines.names) {
    if (n.number == target.number) edit(n.at, std::to_string(value));
  }
  return {{"changes", {{uri, edits}}}};
}

// Labels mode: lintora numbers the lines, from -s by -i; renumbering
// writes those in the header comment (a new one when there is none).
Json LanguageServer::Impl::NumberLabels(const std::string& uri, Document& d, int first, int step) {
  if (step > kMaxLineStep) throw Refused{"a labels program's step is at most " + std::to_string(kMaxLineStep)};
  const std::string& text = d.text.Bytes();
  std::string header = "# lintora";
  // Equal positions mean that no header is replaced: the new one is inserted at the top of the
  // text and needs a line break of its own. An existing header is replaced without its line
  // ending, which stays.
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
        // The option's value is read over together with it. From "# lintora -t 2 -s 10 -l -i 5", a
        // start of 100 and a step of 20 make "# lintora -t 2 -l -s 100 -i 20".
        words >> word;
        continue;
      }
      header += " " + word;
    }
  } else {
    // A new header spells out the machine, labels mode and as-typed from the settings now in
    // force.
    header += d.settings.machine == Machine::kGenie ? " -t 2 -l" : " -l";
    if (d.settings.as_typed) header += " --as-typed";
  }
  header += " -s " + std::to_string(first) + " -i " + std::to_string(step);
  if (from == to) header += text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  // The program must still convert so numbered.
  const std::string renumbered = text.substr(0, from) + header + text.substr(to);
  // The settings are read again from the new text, since the header that was just changed is part
  // of them. Nothing is sent to the editor if a line is refused; the number in the message counts
  // lines of the new text.
  DocumentSettings settings = SettingsOf(renumbered, editor);
  const ReadableText readable = ReadAround(renumbered, settings);
  if (!readable.refused.empty()) {
    throw Refused{"numbered from " + std::to_string(first) + " by " + std::to_string(step) + ", lintora would refuse input line " +
                  std::to_string(readable.refused.front().line) + " (" + readable.refused.front().message + ")"};
  }
  return {{"changes", {{uri, Json::array({{{"range", Range(d.text, from, to)}, {"newText", header}}})}}}};
}

// Renumbers the whole document.
Json LanguageServer::Impl::RenumberEdit(const std::string& uri, Document& d, int first, int step) {
  NeedWhole(d);
  // In labels mode the source has no line numbers to rewrite, so just the header changes.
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

Json LanguageServer::Impl::FoldingRanges(const std::string&, Document& d, const Json&) {
  ProgramIndex& index = Index(d);
  Json ranges = Json::array();
  const auto& lines = index.lines.lines;
  // A REM section: from its comment line to the line before the next.
  int open = -1, last = -1;
  auto close = [&](int end) {
    // A section needs at least one more text line than its comment to fold. Of two comments in a
    // row, the first gives no range and the second opens the section.
    if (open >= 0 && end > open) ranges.push_back({{"startLine", open}, {"endLine", end}, {"kind", "region"}});
    open = -1;
  };
  for (const ProgramLine& l : lines) {
    const std::string statement = Lower(d.text.Bytes().substr(l.statement.offset, std::min<std::size_t>(l.statement.length, 3)));
    const int line = d.text.Position(l.at.offset).line;
    if (statement == "rem" || (!statement.empty() && statement[0] == '\'')) {
      // `last` still holds the end of the line before this one, as it is updated at the foot of
      // the loop.
      close(last);
      open = line;
    }
    last = d.text.Position(l.statement.offset + l.statement.length).line;
  }
  close(last);
  // FOR and its NEXT, by their codes, nested.
  std::vector<int> fors;
  // A stack pairs a NEXT with the innermost open FOR, which relies on the keywords being in text
  // order. A pair on one line is taken off without a range, and a NEXT with no open FOR is passed
  // over.
  for (const KeywordSpan& k : index.keywords) {
    const int line = d.text.Position(k.offset).line;
    // The keyword codes are compared, not the text, so the letters FOR inside a string do not
    // count unless the index lists them as a keyword.
    if (k.code == CodeOf("for")) fors.push_back(line);
    if (k.code == CodeOf("next") && !fors.empty()) {
      if (line > fors.back()) ranges.push_back({{"startLine", fors.back()}, {"endLine", line}});
      fors.pop_back();
    }
  }
  return ranges;
}

// The line a subroutine begins at, for the call hierarchy: a GOSUB's line, by number.
Json LanguageServer::Impl::CallItem(const std::string& uri, Document& d, int number) {
  // Builds the item the editor shows for a line, or null when the program has no such line;
  // callers drop the null. When several labels stand on the line, the last in the index gives the
  // name.
  ProgramIndex& index = Index(d);
  for (const ProgramLine& l : index.records) {
    if (l.number != number) continue;
    std::string name = "line " + std::to_string(number);
    for (const LabelUse& use : index.labels) {
      if (use.line == number) name = "@" + use.name;
    }
    const std::size_t end = l.statement.offset + l.statement.length;
    // In labels mode the text holds no line number to select, so the selection is an empty span at
    // the start of the statement.
    const SourceSpan at = d.settings.labels ? SourceSpan{l.statement.offset, 0, 0, 0} : l.at;
    // The editor hands the item back when it asks for callers or callees, and `data` is where
    // those requests read the line number from.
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

std::vector<LanguageServer::Impl::Call> LanguageServer::Impl::Calls(Document& d) {
  ProgramIndex& index = Index(d);
  std::vector<Call> calls;
  const int gosub = CodeOf("gosub");
  // Numbered references already carry their keyword and the line they stand in, so they need no
  // search.
  for (const LineName& n : index.lines.names) {
    if (n.keyword == gosub) calls.push_back({n.line, n.number, n.at});
  }
  // Labels mode: a reference after GOSUB (and its list), by the keyword before it.
  for (const LabelUse& use : index.labels) {
    for (const SourceSpan& s : use.named) {
      const KeywordSpan* before = nullptr;
      // The last keyword before the reference on the same text line wins. In ON X GOSUB @A,@B,
      // GOSUB is the nearest keyword before both names, so both count as calls.
      for (const KeywordSpan& k : index.keywords) {
        if (k.offset < s.offset && d.text.Position(k.offset).line == d.text.Position(s.offset).line) before = &k;
      }
      if (before == nullptr || before->code != gosub) continue;
      int from = -1;
      // The caller is the last record that begins at or before the reference. If there is none it
      // stays -1, for which CallItem finds no line.
      for (const ProgramLine& l : index.records) {
        if (l.at.offset <= s.offset) from = l.number;
      }
      calls.push_back({from, use.line, s});
    }
  }
  return calls;
}

Json LanguageServer::Impl::PrepareCallHierarchy(const std::string& uri, Document& d, const Json& params) {
  ProgramIndex& index = Index(d);
  const std::size_t offset = OffsetOf(d, params);
  const Target target = TargetAt(index, offset);
  // A cursor on a reference gives the line it leads to, not the line it stands in; that one is the
  // fallback below.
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

Json LanguageServer::Impl::IncomingCalls(const std::string& uri, Document& d, const Json& params) {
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

Json LanguageServer::Impl::OutgoingCalls(const std::string& uri, Document& d, const Json& params) {
  const int number = params.at("item").at("data").get<int>();
  // The subroutine: its lines from `number` to the first with RETURN.
  ProgramIndex& index = Index(d);
  // Follows the order of the lines, not jumps: a GOTO out of the routine is not traced, and
  // without a RETURN the set runs to the end of the program. An unknown number leaves it empty,
  // and so there are no calls.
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

// Code lenses: the run on the first line, and each GOSUB target with its callers.
Json LanguageServer::Impl::CodeLenses(const std::string& uri, Document& d, const Json&) {
  ProgramIndex& index = Index(d);
  std::map<int, std::vector<int>> callers;
  for (const Call& c : Calls(d)) callers[c.to].push_back(c.from);
  Json lenses = Json::array({RunLens(uri, d)});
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
    // The command is empty, so the lens shows its title and starts nothing.
    lenses.push_back({{"range", Range(d.text, at, at)}, {"command", {{"title", title}, {"command", ""}}}});
  }
  return lenses;
}

// The labels and REM sections of every open document whose name holds the query.
Json LanguageServer::Impl::WorkspaceSymbols(const Json& params) {
  // An empty query is found in every name, so it lists all labels and sections of the open
  // documents.
  const std::string query = Lower(params.value("query", ""));
  Json symbols = Json::array();
  for (auto& [document_uri, d] : documents) {
    // A plain reference for the lambda to capture, as C++17 does not let a lambda capture a
    // structured binding.
    const std::string& uri = document_uri;
    // A std::function because the lambda calls itself by name, which one declared with auto cannot
    // do.
    std::function<void(const Json&)> add = [&](const Json& symbol) {
      const std::string name = symbol.at("name").get<std::string>();
      const int kind = symbol.at("kind").get<int>();
      if ((kind == 3 || kind == 12) && Lower(name).find(query) != std::string::npos) {
        symbols.push_back({{"name", name}, {"kind", kind}, {"location", {{"uri", uri}, {"range", symbol.at("selectionRange")}}}});
      }
      // Children are visited even when their parent did not match, so no level of the outline is
      // cut off.
      for (const Json& child : symbol.at("children")) add(child);
    };
    for (const Json& symbol : Symbols(uri, d, Json::object())) add(symbol);
  }
  return symbols;
}

}  // namespace lintora
