// The requests about words: hover, semantic tokens, completion, signature
// help, inlay hints, variables and formatting.
#include "lsp/server_state.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "tokenizer/keyword_help.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"

namespace lintora {

using namespace server_detail;

// The offset just past the keyword is not on it, unlike in NameAt. The pointer goes into
// index.keywords and holds only while that vector is left unchanged.
const KeywordSpan* LanguageServer::Impl::KeywordAt(ProgramIndex& index, std::size_t offset) const {
  for (const KeywordSpan& k : index.keywords) {
    if (offset >= k.offset && offset < k.offset + k.length) return &k;
  }
  return nullptr;
}

// What the line its program keeps as `number` is, for hover: its record, or its text.
Json LanguageServer::Impl::Hover(const std::string&, Document& d, const Json& params) {
  ProgramIndex& index = Index(d);
  const std::size_t offset = OffsetOf(d, params);
  const Machine machine = d.settings.machine;
  std::string text;
  std::size_t from = offset, to = offset;
  // The keyword is tried before the name because NameAt also accepts the offset just past a name.
  // Where a name is glued to the keyword after it, the offset between them would match both, and
  // the keyword wins.
  if (const KeywordSpan* k = KeywordAt(index, offset)) {
    const KeywordWords words = WordsOfKeyword(k->code, machine);
    text = "**" + words.word + "**: " + words.listed;
    if (!words.does.empty()) text += ".\n\n" + words.does;
    from = k->offset;
    to = k->offset + k->length;
    const std::string note = AddressNote(k->code, std::string_view(d.text.Bytes()).substr(to), machine);
    if (!note.empty()) text += "\n\n" + note;
  } else if (NameAt(index, offset) != nullptr) {
    text = VariableHover(d, offset, from, to);
  } else {
    const Target target = TargetAt(index, offset);
    // A label whose line has no record still gets its line number; the address and size are added
    // when the record is found.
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
std::vector<int> LanguageServer::Impl::TokenData(Document& d, std::size_t from, std::size_t to) {
  // Spans are gathered from several lists that may overlap, sorted, split around escapes and then
  // encoded. `from` and `to` are applied in the last step, so the splitting works on whole spans.
  ProgramIndex& index = Index(d);
  struct SemanticToken {
    std::uint64_t offset;
    std::size_t length;
    int type;
    int modifiers = 0;
  };
  std::vector<SemanticToken> pieces;
  for (const KeywordSpan& k : index.keywords) {
    const char* word = MainSpelling(k.code);
    // Functions from SGN on; the operators are no words.
    const int type = !IsLetter(static_cast<unsigned char>(word[0])) ? 1 : k.code >= CodeOf("sgn") && k.code <= kLastCode ? 2 : 0;
    // The last number is a bit set: 1 marks an extended keyword, and the 2 given below marks a
    // declaration.
    pieces.push_back({k.offset, k.length, type, k.code >= kFirstExtended ? 1 : 0});
  }
  // The value of the TextKind enumerator becomes part of the type sent to the editor. Reordering
  // that enum would shift these types away from the plain numbers 4, 6, 7 and 8 used below.
  for (const KindOfText& p : index.pieces) pieces.push_back({p.offset, p.length, 3 + static_cast<int>(p.kind)});
  // Line numbers and label definitions, as declarations; the header and other # lines as comments.
  for (const ProgramLine& l : index.lines.lines) pieces.push_back({l.at.offset, l.at.length, 4, 2});
  for (const LabelUse& use : index.labels) {
    // The span is widened by one byte to the left to take in the '@' before the name. A label that
    // is used but has no definition has length 0 here and is passed over.
    if (use.defined.length > 0) pieces.push_back({use.defined.offset - 1, use.defined.length + 1, 7, 2});
  }
  const std::string& text = d.text.Bytes();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::size_t first = at;
    while (first < end && (text[first] == ' ' || text[first] == '\t')) ++first;
    // A '#' that begins a physical line but lies within a record's statement is program text, so
    // it gets no comment token.
    if (first < end && text[first] == '#' && index.records.end() == std::find_if(index.records.begin(), index.records.end(), [&](const ProgramLine& l) {
          return l.statement.offset <= first && first < l.statement.offset + l.statement.length;
        })) {
      std::size_t stop = end;
      if (stop > first && text[stop - 1] == '\r') --stop;
      pieces.push_back({first, stop - first, 6});
    }
    at = end + 1;
  }
  // Stability matters: at equal offsets the order of the pushes above decides, and the encoding
  // below keeps the first span. Keywords thus win over pieces of text, and those over line numbers
  // and labels.
  std::stable_sort(pieces.begin(), pieces.end(), [](const SemanticToken& a, const SemanticToken& b) { return a.offset < b.offset; });
  // An escape in a string is told as one: the string is told around it.
  std::vector<SemanticToken> escapes;
  for (const SemanticToken& p : pieces) {
    if (p.type == 8) escapes.push_back(p);
  }
  std::vector<SemanticToken> cut;
  for (const SemanticToken& p : pieces) {
    if (p.type == 8) continue;
    std::uint64_t at = p.offset;
    const std::uint64_t end = p.offset + p.length;
    // The escapes are in text order, so `at` moves forward through the span. A string at 10 of
    // length 8 with an escape at 13 of length 2 becomes three tokens: 10 to 13, the escape, and 15
    // to 18, the outer two keeping the string's type.
    for (const SemanticToken& e : escapes) {
      if (e.offset < at || e.offset >= end) continue;
      if (e.offset > at) cut.push_back({at, static_cast<std::size_t>(e.offset - at), p.type, p.modifiers});
      cut.push_back(e);
      at = e.offset + e.length;
    }
    if (at < end) cut.push_back({at, static_cast<std::size_t>(end - at), p.type, p.modifiers});
  }
  // An escape that lies in no other span was not added by the loop above and is appended here,
  // which is one reason for sorting again.
  for (const SemanticToken& e : escapes) {
    if (std::none_of(cut.begin(), cut.end(), [&](const SemanticToken& c) { return c.offset == e.offset && c.type == 8; })) cut.push_back(e);
  }
  std::stable_sort(cut.begin(), cut.end(), [](const SemanticToken& a, const SemanticToken& b) { return a.offset < b.offset; });
  pieces = std::move(cut);
  std::vector<int> data;
  TextPosition last;
  std::uint64_t covered = 0;
  for (const SemanticToken& piece : pieces) {
    if (piece.offset < covered) continue;  // a label's name holds no more
    if (piece.offset < from || piece.offset >= to) continue;
    const TextPosition p = d.text.Position(piece.offset);
    const TextPosition e = d.text.Position(piece.offset + piece.length);
    // A token's length is counted within one line, so a span that crosses a line end is dropped,
    // as is an empty one.
    if (e.line != p.line || e.character <= p.character) continue;
    data.push_back(p.line - last.line);
    // The character is relative only on the same line. Tokens at (2,4), (2,10) and (3,1) begin
    // with 2,4 then 0,6 then 1,1.
    data.push_back(p.line == last.line ? p.character - last.character : p.character);
    data.push_back(e.character - p.character);
    data.push_back(piece.type);
    data.push_back(piece.modifiers);
    last = p;
    covered = piece.offset + piece.length;
  }
  return data;
}

Json LanguageServer::Impl::SemanticTokens(const std::string&, Document& d, const Json&) {
  // The numbers and their id are kept together on the document: a later delta request names the id
  // and is answered by comparing with these numbers.
  d.tokens = TokenData(d, 0, d.text.Bytes().size() + 1);
  d.tokens_id = std::to_string(next_tokens_id++);
  return {{"resultId", d.tokens_id}, {"data", d.tokens}};
}

Json LanguageServer::Impl::SemanticTokensInRange(const std::string&, Document& d, const Json& params) {
  const Json& range = params.at("range");
  // The kept tokens and their id stay untouched here, so the next delta still compares with the
  // last whole set.
  return {{"data", TokenData(d, d.text.Offset(PositionOf(range.at("start"))), d.text.Offset(PositionOf(range.at("end"))))}};
}

// What changed since the tokens sent last: one edit of the numbers between their common start and end.
Json LanguageServer::Impl::SemanticTokensDelta(const std::string& uri, Document& d, const Json& params) {
  // A request without the field gives "", which would match a document that has sent no tokens
  // yet; hence the second test. In either case the whole set is sent.
  if (params.value("previousResultId", "") != d.tokens_id || d.tokens_id.empty()) return SemanticTokens(uri, d, params);
  // A copy, because d.tokens is overwritten on the next line and the comparison needs both sets.
  const std::vector<int> before = d.tokens;
  d.tokens = TokenData(d, 0, d.text.Bytes().size() + 1);
  d.tokens_id = std::to_string(next_tokens_id++);
  std::size_t start = 0;
  while (start < before.size() && start < d.tokens.size() && before[start] == d.tokens[start]) ++start;
  // Stopping at `start` keeps the common end from overlapping the common beginning. From 1,1 to
  // 1,1,1 the start is 2 and nothing is deleted, with a single 1 inserted. From 5,3,7 to 5,4,7 the
  // edit starts at 1, deletes one number and inserts the 4.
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
bool LanguageServer::Impl::WantsLineNumber(std::string before) {
  before = Lower(before);
  while (!before.empty() && before.back() == ' ') before.pop_back();
  // For "on a goto 100,200," everything back to the last 'o' of "goto" is cut off, and the keyword
  // test below then succeeds. "print a," stops at the 'a' and fails it.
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
    // Only the ending is compared, with no blank asked for before the word, so the THEN in
    // "IFA=1THEN" counts as well.
    if (before.size() >= w.size() && before.compare(before.size() - w.size(), w.size(), w) == 0) return true;
  }
  return false;
}

Json LanguageServer::Impl::Completion(const std::string&, Document& d, const Json& params) {
  ProgramIndex& index = Index(d);
  const TextPosition p = PositionOf(params.at("position"));
  const std::size_t offset = d.text.Offset(p);
  Json items = Json::array();
  // Nothing in a string or a comment.
  for (const KindOfText& piece : index.pieces) {
    const std::uint64_t end = piece.offset + piece.length;
    if (piece.kind == TextKind::kComment && offset >= piece.offset && offset <= end) return items;
    // The length test keeps a lone opening quote from passing as its own closing one. Right behind
    // "AB" with both quotes the cursor is outside and gets offers; behind an unclosed "AB it is
    // still inside and gets none.
    const bool closed = piece.length > 1 && d.text.Bytes()[end - 1] == '"';
    if (piece.kind == TextKind::kString && offset > piece.offset && (offset < end || (offset == end && !closed))) return items;
  }
  const std::string line = d.text.Line(p.line);
  // This is a byte index into `line`. p.character would not do, since it counts UTF-16 units and
  // differs from the bytes once a non-ASCII character comes before it.
  const std::size_t at = std::min(offset - d.text.LineStart(p.line), line.size());
  std::size_t word = at;
  while (word > 0 && (IsLetter(static_cast<unsigned char>(line[word - 1])) || line[word - 1] == '_' ||
                      IsDigit(static_cast<unsigned char>(line[word - 1])))) {
    --word;
  }
  // The '@' is already typed, so the names are offered without it. Where a line number is wanted
  // and labels are in use, the offers below bring the '@' themselves.
  if (word > 0 && line[word - 1] == '@') {
    for (const LabelUse& use : index.labels) items.push_back({{"label", use.name}, {"kind", 18}});
    return items;
  }
  // A number being written, glued to its keyword too (GOTO1).
  std::size_t digits = at;
  while (digits > 0 && IsDigit(static_cast<unsigned char>(line[digits - 1]))) --digits;
  // This must come before the test for a begun word: after GOTO with a blank no word is begun, yet
  // targets are to be offered.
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
  // The letters already typed do not narrow this list; matching them is left to the editor.
  for (int code = kFirstCode; code < kFirstCode + kKeywordRowCount; ++code) {
    // The codes between the last ordinary and the first extended keyword are a gap in the
    // numbering and have no spelling to ask for.
    if (code > kLastCode && code < kFirstExtended) continue;
    if (machine != Machine::kGenie && (code >= kFirstExtended || LaserBlanked(code) != nullptr)) continue;
    const std::string spelling = Spelling(code, machine);
    if (spelling.empty() || !IsLetter(static_cast<unsigned char>(spelling[0]))) continue;
    items.push_back({{"label", spelling}, {"kind", 14}});
  }
  return items;
}

// The signature of the function or statement whose arguments the cursor stands in.
Json LanguageServer::Impl::SignatureHelp(const std::string&, Document& d, const Json& params) {
  ProgramIndex& index = Index(d);
  const std::size_t offset = OffsetOf(d, params);
  const std::size_t line_start = d.text.LineStart(PositionOf(params.at("position")).line);
  // The nearest keyword before the cursor with its arguments open after it.
  const KeywordSpan* keyword = nullptr;
  // The last match wins, which is the nearest one because the keywords stand in text order. A
  // keyword the cursor is still inside does not count.
  for (const KeywordSpan& k : index.keywords) {
    if (k.offset >= line_start && k.offset + k.length <= offset) keyword = &k;
  }
  // The search steps back when a keyword has no signature or its arguments are already closed. In
  // MID$(A$,ASC(B$), the ')' closes ASC, so MID$ is tried next. At the first keyword the step
  // gives null, as a pointer before the vector must not be formed.
  for (; keyword != nullptr; keyword = keyword == &index.keywords.front() ? nullptr : keyword - 1) {
    if (keyword->offset < line_start) return nullptr;
    const std::string word = Lower(Spelling(keyword->code, d.settings.machine));
    const KeywordSignature* signature = nullptr;
    // The table below is searched by spelling alone, so the extended keyword has to be told apart
    // by its code first.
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
    // A keyword whose spelling includes its '(' starts one level deep, because the scan begins
    // after that parenthesis.
    int depth = word.back() == '(' ? 1 : 0, commas = 0;
    bool open = true;
    const std::size_t from = keyword->offset + keyword->length;
    // The strings between, as the line's reading has them: nothing in them counts.
    std::vector<const KindOfText*> strings;
    for (const KindOfText& p : index.pieces) {
      // Overlap is enough here, so a string still open at the cursor counts too.
      if (p.kind == TextKind::kString && p.offset < offset && p.offset + p.length > from) strings.push_back(&p);
    }
    std::size_t next_string = 0;
    for (std::size_t i = from; i < offset && open; ++i) {
      // `i` only grows, so strings that end at or before it can be dropped for good. This relies
      // on the pieces being in text order.
      while (next_string < strings.size() && strings[next_string]->offset + strings[next_string]->length <= i) {
        ++next_string;
      }
      if (next_string < strings.size() && i >= strings[next_string]->offset) continue;
      const char c = text[i];
      if (c == '(') ++depth;
      // The depth falls at each ')' outside strings, since the decrement stands before the other
      // tests. Only a keyword with parentheses in its spelling or signature is closed by it.
      if (c == ')' && --depth <= 0 && (word.back() == '(' || signature->label.find('(') != std::string_view::npos)) open = false;
      if (c == ':') open = false;
      // With a bracketed signature the commas that count are at depth 1, otherwise at depth 0. In
      // MID$(A$,(1+2), both commas stand at depth 1, which makes the active parameter 2, counted
      // from 0.
      if (c == ',' && depth == (signature->label.find('(') != std::string_view::npos ? 1 : 0)) ++commas;
    }
    // The cursor is behind this keyword's arguments, but it may still be within those of an
    // earlier one.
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

Json LanguageServer::Impl::InlayHints(const std::string&, Document& d, const Json&) {
  Json hints = Json::array();
  if (!d.settings.inlay_hints) return hints;
  ProgramIndex& index = Index(d);
  for (const ProgramLine& l : index.records) {
    char text[64];
    std::snprintf(text, sizeof text, " 0x%04X, %d bytes", l.address, l.size);
    // At the end of the physical line its statement stands on.
    std::size_t end = d.text.Bytes().find('\n', l.at.offset);
    if (end == std::string::npos) end = d.text.Bytes().size();
    // Under "\r\n" line ends the hint has to stand before the '\r', at the end of what is visible.
    if (end > l.at.offset && d.text.Bytes()[end - 1] == '\r') --end;
    const TextPosition at = d.text.Position(end);
    std::string label = text;
    if (d.settings.labels) label = " line " + std::to_string(l.number) + "," + label;
    hints.push_back({{"position", {{"line", at.line}, {"character", at.character}}}, {"label", label}, {"paddingLeft", true}});
  }
  if (!index.records.empty()) {
    // After the last line: the room left on each memory of the machine.
    const ProgramLine& last = index.records.back();
    // Two bytes behind the last record count as used, and the -1 turns the end into the last used
    // address. A record at 0x7B00 of 10 bytes gives 0x7B0B; with a memory top of 0x7B0F, 4 bytes
    // are left.
    const int last_byte = last.address + last.size + 2 - 1;
    std::string left;
    for (const MemorySize& memory : kMemorySizes) {
      if (memory.machine != d.settings.machine) continue;
      left += std::string(left.empty() ? " " : ", ") + memory.model + ": " + std::to_string(memory.top - last_byte) +
              " bytes left";
    }
    // The loop above pushed a hint for each record and there is at least one, so back() exists.
    // The room left joins that hint's label instead of standing as a second hint at the same
    // place.
    Json& hint = hints.back();
    hint.at("label") = hint.at("label").get<std::string>() + ";" + left;
  }
  return hints;
}

// A variable as the machine tells it apart: the first two of its letters
// and digits, its type sign, and whether it is an array (SCORE and SCALE
// are both SC).
std::string LanguageServer::Impl::KeyOf(const std::string& written, bool array) {
  std::string key, sign;
  // The loop goes on after two characters are taken because the type sign comes behind the whole
  // name. "Score$" gives SC$, and "scale" as an array gives SC( so that it stays apart from the
  // plain variable SC.
  for (const char ch : written) {
    const auto c = static_cast<unsigned char>(ch);
    if ((IsLetter(c) || IsDigit(c)) && key.size() < 2) key += static_cast<char>(ToUpper(c));
    if (c == '$' || c == '%' || c == '!' || c == '#') sign = static_cast<char>(c);
  }
  return key + sign + (array ? "(" : "");
}

std::string LanguageServer::Impl::VariableKey(const std::string& text, const KindOfText& p) {
  // Blanks may stand between an array's name and its parenthesis: A (1) has the same key as A(1).
  std::size_t after = p.offset + p.length;
  while (after < text.size() && text[after] == ' ') ++after;
  return KeyOf(text.substr(p.offset, p.length), after < text.size() && text[after] == '(');
}

std::string LanguageServer::Impl::VariableKey(const Document& d, const KindOfText& p) { return VariableKey(d.text.Bytes(), p); }

const KindOfText* LanguageServer::Impl::NameAt(ProgramIndex& index, std::size_t offset) const {
  for (const KindOfText& p : index.pieces) {
    // The offset just past the name counts as on it, so a cursor resting behind the last letter
    // still finds the variable.
    if (p.kind == TextKind::kName && offset >= p.offset && offset <= p.offset + p.length) return &p;
  }
  return nullptr;
}

// Every name of the variable at `offset` (none when no name stands there).
std::vector<const KindOfText*> LanguageServer::Impl::SameVariable(Document& d, std::size_t offset) {
  ProgramIndex& index = Index(d);
  std::vector<const KindOfText*> names;
  const KindOfText* at = NameAt(index, offset);
  if (at == nullptr) return names;
  // Names are matched by key, not by spelling, so SCORE also finds SCALE. The pointers returned go
  // into the index's pieces and must not outlive them.
  const std::string key = VariableKey(d, *at);
  for (const KindOfText& p : index.pieces) {
    if (p.kind == TextKind::kName && VariableKey(d, p) == key) names.push_back(&p);
  }
  return names;
}

Json LanguageServer::Impl::Highlights(const std::string&, Document& d, const Json& params) {
  Json highlights = Json::array();
  for (const KindOfText* p : SameVariable(d, OffsetOf(d, params))) {
    highlights.push_back({{"range", Range(d.text, p->offset, p->offset + p->length)}, {"kind", 1}});
  }
  // An empty list means that no variable's name stands at the cursor, since a name there would at
  // least find itself.
  if (!highlights.empty()) return highlights;
  // A line or a label: where it is and where it is named.
  Json places = References("", d, {{"position", params.at("position")}, {"context", {{"includeDeclaration", true}}}});
  for (const Json& place : places) highlights.push_back({{"range", place.at("range")}, {"kind", 1}});
  return highlights;
}

std::string LanguageServer::Impl::VariableHover(Document& d, std::size_t offset, std::size_t& from, std::size_t& to) {
  const std::vector<const KindOfText*> names = SameVariable(d, offset);
  // `from` and `to` are left as the caller set them when there is no name. Past this test `at`
  // cannot be null, because SameVariable found its names through the same lookup.
  if (names.empty()) return "";
  const KindOfText* at = NameAt(Index(d), offset);
  const std::string key = VariableKey(d, *at);
  const std::string written = d.text.Bytes().substr(at->offset, at->length);
  // The set keeps one entry for each spelling, in upper case and sorted, so names that differ only
  // in case are not listed as others.
  std::set<std::string> spellings;
  for (const KindOfText* p : names) {
    std::string spelling = d.text.Bytes().substr(p->offset, p->length);
    for (char& c : spelling) c = static_cast<char>(ToUpper(static_cast<unsigned char>(c)));
    spellings.insert(spelling);
  }
  std::string upper = written;
  for (char& c : upper) c = static_cast<char>(ToUpper(static_cast<unsigned char>(c)));
  std::string text = "**" + written + "**: the " + (key.back() == '(' ? "array " : "variable ") +
                     (key.back() == '(' ? key.substr(0, key.size() - 1) : key) +
                     " to the machine, which tells names apart by their first two characters and their type";
  // The name under the cursor is taken out, leaving the other spellings. On Score in a program
  // with SCORE and SCALE, only SCALE is listed.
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
Json LanguageServer::Impl::RenameVariable(const std::string& uri, Document& d, std::size_t offset, const std::string& name) {
  // The caller must know that a variable's name stands at `offset`: `at` is used below without a
  // test for null.
  const std::vector<const KindOfText*> names = SameVariable(d, offset);
  const KindOfText* at = NameAt(Index(d), offset);
  const std::string key = VariableKey(d, *at);
  const std::size_t sign_at = key.find_first_of("$%!#");
  const std::string sign = sign_at == std::string::npos ? "" : key.substr(sign_at, 1);
  bool good = !name.empty() && IsLetter(static_cast<unsigned char>(name[0]));
  std::size_t letters = name.size();
  // The new name may be typed with or without the type sign. For a string variable both TITLE and
  // TITLE$ give 5 letters and the full name TITLE$.
  if (!sign.empty() && !name.empty() && name.back() == sign[0]) --letters;
  for (std::size_t i = 0; i < letters; ++i) {
    good = good && (IsLetter(static_cast<unsigned char>(name[i])) || IsDigit(static_cast<unsigned char>(name[i])));
  }
  if (!good) throw Refused{"a variable's name is a letter, then letters and digits" + (sign.empty() ? "" : ", then " + sign)};
  const std::string with = name.substr(0, letters) + sign;
  Json edits = Json::array();
  std::string renamed = d.text.Bytes();
  // Going from the last name to the first keeps the offsets of those still to be replaced valid in
  // `renamed`, whose length changes at each step. The edits themselves are placed in the unchanged
  // text, as the editor expects.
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
  for (const KindOfText& p : Index(d).pieces) {
    // An unchanged key is no clash: SCORE may become SCALE, as both are SC and the names already
    // were one variable.
    if (p.kind == TextKind::kName && VariableKey(d, p) == new_key && new_key != key) {
      throw Refused{with + " is the same variable to the machine as " + d.text.Bytes().substr(p.offset, p.length) + " (" +
                    new_key + ")"};
    }
  }
  // The renamed text is read anew as a whole, because a name's letters can change how a line is
  // split. If the reading takes TO out of TOTAL, the rest, TAL, has the key TA and the count below
  // falls short of the names replaced.
  const DocumentSettings settings = SettingsOf(renamed, editor);
  const ReadableText readable = ReadAround(renamed, settings);
  if (!readable.refused.empty()) throw Refused{"lintora would refuse the program with " + with};
  const ProgramIndex after = IndexProgram(readable, settings);
  std::size_t same = 0;
  for (const KindOfText& p : after.pieces) {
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
Json LanguageServer::Impl::Formatting(const std::string&, Document& d, const Json&) {
  Json edits = Json::array();
  if (d.settings.as_typed || !d.readable.refused.empty()) return edits;  // as typed, blanks are stored bytes
  // Blanks are first proposed around keywords, then tried on a copy of the text. Lines whose
  // stored form differs are taken out of the proposal before the edits are built.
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
    // What follows these keywords is kept as written, so a blank put behind them would become part
    // of it.
    const bool takes_text = k.code == kRemCode || k.code == CodeOf("data") || k.code == kApostropheCode;
    const char last = spelling.back();
    // An '@' counts as the start of a word behind a keyword, so GOTO@A is parted after GOTO. No
    // blank goes right behind the '@', which would separate it from the name it belongs to.
    if (k.offset > 0 && (word_char(k.offset - 1) || text[k.offset - 1] == ')') && text[k.offset - 1] != '@') {
      inserts.push_back({static_cast<std::size_t>(k.offset), line});
    }
    // FORI=1TO10 gets blanks at 3, 6 and 8 and becomes FOR I=1 TO 10. A spelling that ends in '('
    // or '$' is followed directly by its arguments and gets none.
    if (!takes_text && last != '(' && last != '$' && end < text.size() && word_char(end)) {
      inserts.push_back({static_cast<std::size_t>(end), line});
    }
  }
  // Two keywords glued together, such as THENPRINT, both propose the blank between them. Sorting
  // brings the equal offsets side by side for unique, and the rebuilding below needs ascending
  // order too.
  std::sort(inserts.begin(), inserts.end(), [](const Insert& a, const Insert& b) { return a.at < b.at; });
  inserts.erase(std::unique(inserts.begin(), inserts.end(), [](const Insert& a, const Insert& b) { return a.at == b.at; }),
                inserts.end());
  std::vector<std::string> stored, formatted;
  // Without the stored form of the present text there is nothing to compare with, so no edit is
  // offered.
  if (!StoredLines(text, d.settings, stored)) return edits;
  std::set<int> kept;  // lines whose formatting changes what is stored
  // Each round leaves out the blanks of the lines in `kept`, stores the result again and adds the
  // lines that still differ.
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
      // With a different number of lines, equal indexes no longer mean the same line. The culprit
      // cannot be told, so all the blanks are given up.
      for (const Insert& insert : inserts) kept.insert(insert.line);
      break;
    }
    for (const ProgramLine& l : index.records) (void)l;
    bool changed = false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if (formatted[i] == stored[i] || i >= index.records.size()) continue;
      // The i-th stored line is taken to be the i-th record, whose offset gives the physical line
      // that the inserts are filed under.
      kept.insert(d.text.Position(index.records[i].at.offset).line);
      changed = true;
    }
    if (!changed) {
      // The comparison failed but no line could be blamed, so another round would give the same
      // result; all the blanks are dropped.
      for (const Insert& insert : inserts) kept.insert(insert.line);
      break;
    }
  }
  for (const Insert& insert : inserts) {
    // Each edit has an empty range and so inserts without replacing. The offsets are those of the
    // present text, not of the copies tried above.
    if (kept.count(insert.line) == 0) edits.push_back({{"range", Range(d.text, insert.at, insert.at)}, {"newText", " "}});
  }
  return edits;
}

}  // namespace lintora
