// The language server, message by message, in process: what it says of a
// document is what lintora-check and lintora-renumber say of the same text.
#include "lsp/server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/chars.h"
#include "base/fatal.h"
#include "check/check_command.h"
#include "files/file_store.h"
#include "lsp/framing.h"
#include "lsp/keyword_help.h"
#include "lsp/text.h"
#include "renumber/program_lines.h"
#include "tokenizer/keywords.h"
#include "support/support.h"

namespace lintora {
namespace {

using Json = nlohmann::json;
constexpr const char* kUri = "file:///p.bas";

// A server with one document open, and what it sent last.
struct Session {
  LanguageServer server;
  std::vector<Json> sent;
  int next_id = 1;

  explicit Session(const std::string& text, Json options = Json::object()) {
    Request("initialize", {{"capabilities", Json::object()}, {"initializationOptions", options}});
    Notify("textDocument/didOpen", {{"textDocument", {{"uri", kUri}, {"languageId", "basic"}, {"version", 1}, {"text", text}}}});
  }
  void Take(const std::string& message) {
    sent.clear();
    for (const std::string& m : server.Handle(message)) sent.push_back(Json::parse(m));
  }
  void Notify(const std::string& method, Json params) {
    Take(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump());
  }
  Json Request(const std::string& method, Json params) {
    const int id = next_id++;
    Take(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}.dump());
    for (const Json& m : sent) {
      if (m.contains("id") && m["id"] == id) return m;
    }
    return nullptr;
  }
  Json At(const std::string& method, int line, int character, Json more = Json::object()) {
    more["textDocument"] = {{"uri", kUri}};
    more["position"] = {{"line", line}, {"character", character}};
    return Request(method, more);
  }
  // The diagnostics it published last.
  Json Diagnostics() const {
    for (const Json& m : sent) {
      if (m.value("method", "") == "textDocument/publishDiagnostics") return m["params"]["diagnostics"];
    }
    return nullptr;
  }
};

// `text` with an LSP WorkspaceEdit's edits of the document made.
std::string Applied(const std::string& text, const Json& edit) {
  DocumentText document(text);
  std::vector<Json> edits(edit["changes"][kUri].begin(), edit["changes"][kUri].end());
  // From the last to the first, so that each range still holds.
  std::stable_sort(edits.begin(), edits.end(), [](const Json& a, const Json& b) {
    const Json &x = a["range"]["start"], &y = b["range"]["start"];
    return x["line"] != y["line"] ? x["line"] > y["line"] : x["character"] > y["character"];
  });
  for (const Json& e : edits) {
    document.Replace({e["range"]["start"]["line"], e["range"]["start"]["character"]},
                     {e["range"]["end"]["line"], e["range"]["end"]["character"]}, e["newText"].get<std::string>());
  }
  return document.Bytes();
}

// The lines of `text`.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// lintora-check on `text` in process: its result, and with --fix its output.
CheckResult Checked(const std::string& text, std::vector<std::string> options, std::string* fixed = nullptr) {
  HeldFiles files;
  files.files["p.bas"] = text;
  std::vector<std::string> words = {"lintora-check"};
  words.insert(words.end(), options.begin(), options.end());
  if (fixed != nullptr) words.push_back("--fix");
  words.push_back("p.bas");
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  std::FILE* out = testing::TempStream();
  std::FILE* err = testing::TempStream();
  CheckResult result;
  try {
    RunLintoraCheck(static_cast<int>(words.size()), argv.data(), out, err, files, &result);
  } catch (const FatalError&) {
  }
  if (fixed != nullptr) *fixed = testing::Drain(out);
  std::fclose(err);
  return result;
}

const char* const kProgram =
    "10 FORI=1TO3:PRINT I\n"
    "20 IF A THEN 10 ELSE 30\n"
    "30 ON A GOSUB 10,20:?\"X\"\n"
    "40 IF A,20\n"
    "50 PRINT 2**3\n";

TEST(LanguageServer, PublishesWhatLintoraCheckFindsAndUpdatesOnEachChange) {
  Session s(kProgram);
  const CheckResult check = Checked(kProgram, {"-t", "1"});
  const Json diagnostics = s.Diagnostics();
  ASSERT_EQ(diagnostics.size(), check.findings.size());
  for (std::size_t i = 0; i < check.findings.size(); ++i) {
    const Finding& f = check.findings[i];
    SCOPED_TRACE(f.message);
    EXPECT_EQ(diagnostics[i]["code"], std::string(KindName(f.kind)));
    EXPECT_EQ(diagnostics[i]["message"], f.message);
    EXPECT_EQ(diagnostics[i]["severity"], IsError(f.kind) ? 1 : 2);
    EXPECT_EQ(diagnostics[i]["range"]["start"]["line"], f.input_line - 1);
    EXPECT_EQ(diagnostics[i]["range"]["start"]["character"], f.column - 1);
  }
  // The word, not one character: FORI.
  EXPECT_EQ(diagnostics[0]["range"]["end"]["character"], 7);
  // An edit of one line: the findings of the text as it is now.
  s.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 2}}},
            {"contentChanges", Json::array({{{"range", {{"start", {{"line", 4}, {"character", 9}}}, {"end", {{"line", 4}, {"character", 13}}}}},
                                              {"text", "2*3"}}})}});
  EXPECT_EQ(s.Diagnostics().size(), check.findings.size() - 1);
  // What lintora refuses is an error at its line.
  s.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 3}}}, {"contentChanges", Json::array({{{"text", "10 END\nPRINT\n"}}})}});
  ASSERT_EQ(s.Diagnostics().size(), 1u);
  EXPECT_EQ(s.Diagnostics()[0]["severity"], 1);
  EXPECT_EQ(s.Diagnostics()[0]["range"]["start"]["line"], 1);
}

TEST(LanguageServer, TellsAnUndefinedLabelByItsNameAtItsAtAndTheFindingsBeforeIt) {
  const Session s("@start: ?1\nPRINT 2\nGOTO @missing:END\n", {{"labels", true}});
  const Json diagnostics = s.Diagnostics();
  ASSERT_EQ(diagnostics.size(), 2u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["code"], "question") << "the line before is checked";
  const Json& error = diagnostics[1];
  EXPECT_EQ(error["severity"], 1);
  EXPECT_EQ(error["message"], "undefined label @missing: no line starts with @missing:");
  EXPECT_EQ(error["range"]["start"]["line"], 2);
  EXPECT_EQ(error["range"]["start"]["character"], 5);
  EXPECT_EQ(error["range"]["end"]["character"], 17);
}

TEST(LanguageServer, TakesTheMachineFromTheHeaderCommentOrTheEditor) {
  const std::string genie_only = "10 COLOUR 3\n";
  EXPECT_NE(Session(genie_only).Diagnostics().size(), 0u) << "a Colour Genie word on the Laser";
  EXPECT_EQ(Session("# lintora -t 2 -o g.vz g.bas\n" + genie_only).Diagnostics().size(), 0u);
  EXPECT_EQ(Session(genie_only, {{"machine", 2}}).Diagnostics().size(), 0u);
  Session s(genie_only);
  s.Notify("workspace/didChangeConfiguration", {{"settings", {{"lintora", {{"machine", 2}}}}}});
  EXPECT_EQ(s.Diagnostics().size(), 0u);
}

TEST(LanguageServer, FixesAsLintoraCheckFixDoes) {
  Session s(kProgram);
  std::string fixed;
  Checked(kProgram, {"-t", "1"}, &fixed);
  const Json actions = s.Request("textDocument/codeAction",
                                 {{"textDocument", {{"uri", kUri}}},
                                  {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}},
                                  {"context", {{"diagnostics", Json::array()}}}})["result"];
  const Json* all = nullptr;
  for (const Json& a : actions) {
    if (a["kind"] == "source.fixAll") all = &a;
  }
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(Applied(kProgram, (*all)["edit"]), fixed);
  // Only the kinds asked for.
  const Json only = s.Request("textDocument/codeAction",
                              {{"textDocument", {{"uri", kUri}}},
                               {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}},
                               {"context", {{"diagnostics", Json::array()}, {"only", {"source"}}}}})["result"];
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0]["kind"], "source.fixAll");
  // A line's quick fix fixes that line as --fix does, and no other.
  ASSERT_EQ(actions[0]["kind"], "quickfix");
  const std::vector<std::string> before = Lines(kProgram), after = Lines(Applied(kProgram, actions[0]["edit"]));
  EXPECT_EQ(after[0], Lines(fixed)[0]);
  EXPECT_EQ(after[2], before[2]);
}

TEST(LanguageServer, GoesToLinesAndLabelsAndFindsWhereTheyAreNamed) {
  Session s(kProgram);
  // THEN 10, ELSE 30, GOSUB's list, IF's comma: each goes to its line.
  const struct {
    int line, character, target;
  } kNames[] = {{1, 13, 0}, {1, 21, 2}, {2, 14, 0}, {2, 17, 1}, {3, 8, 1}};
  for (const auto& c : kNames) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.character));
    const Json location = s.At("textDocument/definition", c.line, c.character)["result"];
    EXPECT_EQ(location["range"]["start"]["line"], c.target);
    EXPECT_EQ(location["range"]["start"]["character"], 0);
  }
  const Json references = s.At("textDocument/references", 1, 0, {{"context", {{"includeDeclaration", true}}}})["result"];
  EXPECT_EQ(references.size(), 3u) << "line 20, GOSUB's 20 and IF's 20";

  const std::string labels = "@top: PRINT 1\nGOTO @top:GOSUB @sub\n@sub: RETURN\n";
  Session l(labels, {{"labels", true}});
  const Json definition = l.At("textDocument/definition", 1, 7)["result"];
  EXPECT_EQ(definition["range"]["start"]["line"], 0);
  EXPECT_EQ(definition["range"]["start"]["character"], 1);
  EXPECT_EQ(l.At("textDocument/references", 0, 2, {{"context", {{"includeDeclaration", true}}}})["result"].size(), 2u);
  const Json renamed = l.At("textDocument/rename", 0, 2, {{"newName", "start"}})["result"];
  EXPECT_EQ(Applied(labels, renamed), "@start: PRINT 1\nGOTO @start:GOSUB @sub\n@sub: RETURN\n");
  EXPECT_EQ(l.At("textDocument/rename", 0, 2, {{"newName", "sub"}})["error"]["message"],
            "rename: @sub is a label of the program already");
}

TEST(LanguageServer, RenamesALineNumberWithEveryNameOfItOrSaysWhyNot) {
  Session s(kProgram);
  const Json renamed = s.At("textDocument/rename", 1, 0, {{"newName", "25"}})["result"];
  EXPECT_EQ(Applied(kProgram, renamed),
            "10 FORI=1TO3:PRINT I\n25 IF A THEN 10 ELSE 30\n30 ON A GOSUB 10,25:?\"X\"\n40 IF A,25\n50 PRINT 2**3\n");
  EXPECT_EQ(s.At("textDocument/rename", 1, 0, {{"newName", "30"}})["error"]["message"], "rename: line 30 is in use");
  EXPECT_EQ(s.At("textDocument/rename", 1, 0, {{"newName", "35"}})["error"]["message"],
            "rename: line 35 would stand out of order, between lines 10 and 30");
}

TEST(LanguageServer, RenumbersAsLintoraRenumberDoes) {
  Session s(kProgram);
  const Json answer = s.Request("workspace/executeCommand", {{"command", "lintora.renumber"}, {"arguments", {kUri, 100, 5}}});
  EXPECT_TRUE(answer["result"].is_null());
  const Json& apply = s.sent[0];
  ASSERT_EQ(apply["method"], "workspace/applyEdit");
  const ProgramLines lines = ReadProgramLines(kProgram, Machine::kLaser);
  EXPECT_EQ(Applied(kProgram, apply["params"]["edit"]),
            Renumbered(kProgram, Machine::kLaser, lines, NumberFrom(lines, 100, 5), false));
  Session computed("10 GOTO A*10\n");
  EXPECT_EQ(computed.Request("workspace/executeCommand", {{"command", "lintora.renumber"}, {"arguments", {kUri, 10, 10}}})["error"]["message"],
            "renumber: line 10 (input line 1): GOTO A*10 goes to a line it computes, which renumbering cannot follow (-c "
            "leaves it as it is)");
}

TEST(LanguageServer, TellsOfKeywordsAndLinesAndOffersWords) {
  Session s(kProgram);
  EXPECT_EQ(s.At("textDocument/hover", 1, 3)["result"]["contents"]["value"],
            "**IF**: code 8F on the Laser; its LIST shows IF.\n\nruns the rest of the line when the condition holds (THEN, a "
            "comma or nothing before it), ELSE when not");
  EXPECT_EQ(s.At("textDocument/hover", 1, 13)["result"]["contents"]["value"], "10 FORI=1TO3:PRINT I");
  // PEEK and POKE of an address the machine's notes tell of.
  Session peek("10 A=PEEK(30885)+256*PEEK(30886)\n20 POKE 16526,48\n");
  EXPECT_EQ(peek.At("textDocument/hover", 0, 6)["result"]["contents"]["value"],
            "**PEEK**: code E5 on the Laser; its LIST shows PEEK.\n\nthe byte at a memory address\n\n0x78A5: the pointer to "
            "the start of BASIC (low byte first)");
  Session genie("# lintora -t 2\n10 POKE 16526,48\n");
  EXPECT_NE(genie.At("textDocument/hover", 1, 4)["result"]["contents"]["value"].get<std::string>().find(
                "0x408E: the address USR calls"),
            std::string::npos);
  EXPECT_EQ(s.At("textDocument/hover", 0, 0)["result"]["contents"]["value"], "line 10: its record at 0x7AE9, 16 bytes");
  EXPECT_EQ(s.At("textDocument/hover", 1, 0)["result"]["contents"]["value"], "line 20: its record at 0x7AF9, 13 bytes")
      << "the next record where the first ends";
  // Keywords as the mode stores them: FORI is letters in lintora's own mode.
  auto decoded = [](const Json& data) {
    std::vector<std::string> out;
    int line = 0, character = 0;
    for (std::size_t k = 0; k + 4 < data.size(); k += 5) {
      line += data[k].get<int>();
      character = data[k].get<int>() == 0 ? character + data[k + 1].get<int>() : data[k + 1].get<int>();
      out.push_back(std::to_string(line) + ":" + std::to_string(character) + "+" + std::to_string(data[k + 2].get<int>()) +
                    " " + std::to_string(data[k + 3].get<int>()));
    }
    return out;
  };
  const std::vector<std::string> tokens =
      decoded(s.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"]["data"]);
  ASSERT_GE(tokens.size(), 4u);
  // FORI a name (3), = an operator (1), 1 a number (4), TO a keyword (0).
  EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.begin() + 4),
            (std::vector<std::string>{"0:3+4 3", "0:7+1 1", "0:8+1 4", "0:9+2 0"}));
  Session typed("# lintora --as-typed\n10 FORI=1TO3:REM END\n");
  const std::vector<std::string> typed_tokens =
      decoded(typed.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"]["data"]);
  EXPECT_EQ(typed_tokens, (std::vector<std::string>{"1:3+3 0", "1:6+1 3", "1:7+1 1", "1:8+1 4", "1:9+2 0", "1:11+1 4",
                                                     "1:13+3 0", "1:16+4 6"}))
      << "as typed, FOR and TO; the comment after REM";
  // An escape, in a string too, and a Colour Genie extended word, marked so.
  Session escapes("# lintora -t 2\n10 PRINT \"A\\{41}B\":COLOUR 2\n");
  const std::vector<std::string> escaped =
      decoded(escapes.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"]["data"]);
  EXPECT_EQ(escaped, (std::vector<std::string>{"1:3+5 0", "1:9+2 5", "1:11+2 8", "1:13+5 5", "1:19+6 0", "1:26+1 4"}))
      << "PRINT, the string around the block-graphics escape \\{, COLOUR, 2";
  // In labels mode a reference is its label alone, not the number it stands for nor a name.
  Session labels("@top: PRINT 1\nGOTO @top:GOSUB @sub\n@sub: RETURN\n", {{"labels", true}});
  const std::vector<std::string> labelled =
      decoded(labels.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"]["data"]);
  EXPECT_EQ(labelled, (std::vector<std::string>{"0:6+5 0", "0:12+1 4", "1:0+4 0", "1:5+4 7", "1:10+5 0", "1:16+4 7",
                                                 "2:6+6 0"}))
      << "PRINT, 1; GOTO, @top, GOSUB, @sub; RETURN";
  const Json raw = escapes.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"]["data"];
  EXPECT_EQ(raw[4 * 5 + 4], 1) << "COLOUR is an extended word";
  EXPECT_EQ(raw[0 * 5 + 4], 0);
  // After GOTO the program's lines; elsewhere the machine's own words.
  Session c("10 PRINT\n20 GOTO \n");
  const Json lines = c.At("textDocument/completion", 1, 8)["result"];
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["label"], "10");
  auto words = [](const Json& items) {
    std::vector<std::string> out;
    for (const Json& i : items) out.push_back(i["label"]);
    return out;
  };
  const std::vector<std::string> laser = words(c.At("textDocument/completion", 0, 5)["result"]);
  EXPECT_NE(std::find(laser.begin(), laser.end(), "COLOR"), laser.end());
  EXPECT_EQ(std::find(laser.begin(), laser.end(), "COLOUR"), laser.end());
  EXPECT_EQ(std::find(laser.begin(), laser.end(), "ON"), laser.end()) << "blank in the Laser's table";
}

// Hover has a line for every word of both machines' tables.
TEST(LanguageServer, SaysWhatEveryKeywordDoes) {
  for (const Machine machine : {Machine::kLaser, Machine::kGenie}) {
    for (int code = kFirstCode; code < kFirstCode + kKeywordRowCount; ++code) {
      if ((code > kLastCode && code < kFirstExtended) || MainSpelling(code)[0] == '\0') continue;
      std::string word = Spelling(code, machine);
      for (char& c : word) c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
      SCOPED_TRACE(word);
      EXPECT_TRUE(std::any_of(std::begin(kKeywordHelp), std::end(kKeywordHelp),
                              [&](const KeywordHelp& help) { return help.word == word; }));
    }
  }
}

TEST(LanguageServer, TellsTheArgumentsOfAFunctionOrStatement) {
  Session s("10 PRINT MID$(A$,2,\n20 POKE 30000,\n30 PRINT LEFT$(A$,1):X=1\n40 PRINT MID$(\"A\\\"B,C\",2,\n");
  const Json mid = s.At("textDocument/signatureHelp", 0, 19)["result"];
  EXPECT_EQ(mid["signatures"][0]["label"], "MID$(string, from, length)");
  EXPECT_EQ(mid["activeParameter"], 2);
  const Json poke = s.At("textDocument/signatureHelp", 1, 14)["result"];
  EXPECT_EQ(poke["signatures"][0]["label"], "POKE address, byte");
  EXPECT_EQ(poke["activeParameter"], 1);
  EXPECT_TRUE(s.At("textDocument/signatureHelp", 2, 24)["result"].is_null()) << "past the closed parenthesis";
  // An escaped quote ends no string: the comma after it is the string's.
  EXPECT_EQ(s.At("textDocument/signatureHelp", 3, 25)["result"]["activeParameter"], 2);
}

TEST(LanguageServer, GivesEachLinesAddressAndTheRoomLeftAsInlayHintsWhenAsked) {
  const std::string program = "10 PRINT\n20 END\n";
  Json ask = {{"textDocument", {{"uri", kUri}}},
              {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}}};
  EXPECT_EQ(Session(program).Request("textDocument/inlayHint", ask)["result"].size(), 0u) << "off by default";
  const Json hints = Session(program, {{"inlayHints", true}}).Request("textDocument/inlayHint", ask)["result"];
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[0]["label"], " 0x7AE9, 6 bytes");
  // 0x7AEF + 6 and the end link's 2: the last byte 0x7AF6; the memories' tops 0x8FFF and 0xB7FF.
  EXPECT_EQ(hints[1]["label"], " 0x7AEF, 6 bytes; Laser 200: " + std::to_string(0x8FFF - 0x7AF6) + " bytes left, Laser 310: " +
                                   std::to_string(0xB7FF - 0x7AF6) + " bytes left");
}

// A message it cannot take gets an error for an answer, and the server goes on.
TEST(LanguageServer, AnswersABadMessageWithAnError) {
  Session s("10 END\n");
  EXPECT_EQ(s.Request("textDocument/hover", {{"textDocument", {{"uri", kUri}}}})["error"]["code"], -32602) << "no position";
  EXPECT_EQ(s.Request("textDocument/definition", {{"textDocument", {{"uri", "file:///other.bas"}}}, {"position", {{"line", 0}, {"character", 0}}}})["error"]["code"],
            -32602) << "a document not open";
  s.Take("[1,2]");
  EXPECT_EQ(s.sent[0]["error"]["code"], -32600);
  s.Take("{");
  EXPECT_EQ(s.sent[0]["error"]["code"], -32700);
  EXPECT_EQ(s.At("textDocument/hover", 0, 3)["result"]["contents"]["value"], "**END**: code 80 on the Laser; its LIST shows END.\n\nends the program");
}

TEST(LanguageServer, FramesMessagesByTheirLength) {
  std::FILE* stream = testing::TempStream();
  WriteMessage(stream, "{\"a\":1}");
  WriteMessage(stream, "{}");
  std::rewind(stream);
  std::string body;
  ASSERT_TRUE(ReadMessage(stream, body));
  EXPECT_EQ(body, "{\"a\":1}");
  ASSERT_TRUE(ReadMessage(stream, body));
  EXPECT_EQ(body, "{}");
  EXPECT_FALSE(ReadMessage(stream, body));
  std::fclose(stream);
  Session s("10 END\n");
  EXPECT_EQ(s.Request("shutdown", Json::object())["result"], nullptr);
  s.Notify("exit", Json::object());
  EXPECT_TRUE(s.server.Exited());
  EXPECT_EQ(s.server.ExitStatus(), 0);
}

}  // namespace
}  // namespace lintora
