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
#include "lsp/program_index.h"
#include "lsp/text.h"
#include "renumber/program_lines.h"
#include "tokenizer/keyword_help.h"
#include "tokenizer/keywords.h"
#include "lsp/lsp_session.h"
#include "support/support.h"

namespace lintora {
namespace {

using Json = nlohmann::json;
// Holds the language server to the results of the command line tools: tests open a document in an
// in-process server, send requests or changes, and compare the answers with constants or with what
// the checking and renumbering code gives for the same text. A helper makes returned edits on the
// text, so that programs can be compared rather than edits. Larger tables pair a document and a
// request with the exact answer. The session keeps just the messages sent for its last message, so
// what a notification published has to be read before the next one. The last tests cover the
// protocol's states and the framing of messages.
constexpr const char* kUri = "file:///p.bas";

// A server with one document open, and what it sent last.
struct Session : testing::LspSession {
  // The options reach the server as initializationOptions, the way an editor's settings such as
  // labels or machine enter these tests. Without them the document's header or the server's
  // defaults decide.
  explicit Session(const std::string& text, Json options = Json::object()) : LspSession(kUri, text, std::move(options)) {}
};

// `text` with an LSP WorkspaceEdit's edits of the document made.
std::string Applied(const std::string& text, const Json& edit) {
  // The edit must list its changes under this document's URI in the changes map. DocumentText
  // takes the protocol's line and character positions and holds the text as it is after each edit,
  // so no byte offsets are worked out here.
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
  // Splits at line feeds and leaves them out. Text after the last line feed is not returned: 10 A,
  // a line feed and 20 B would give just 10 A. kProgram ends in a line feed, so none of its lines
  // is lost.
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The search runs in the condition, so the loop ends when there is no further line feed, and
  // start then steps one past the one just found. An empty line gives an empty string, as end
  // equals start there.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// lintora-check on `text` in process: its result, and with --fix its output.
CheckResult Checked(const std::string& text, std::vector<std::string> options, std::string* fixed = nullptr) {
  HeldFiles files;
  // The program is held in memory under the same name that ends the command line below, so the
  // command finds its input without a file on disk. The two names must stay equal.
  files.files["p.bas"] = text;
  std::vector<std::string> words = {"lintora-check"};
  words.insert(words.end(), options.begin(), options.end());
  if (fixed != nullptr) words.push_back("--fix");
  words.push_back("p.bas");
  std::vector<const char*> argv;
  // The pointers refer to the strings in words, so words must be complete before this loop and
  // stay unchanged until the command returns. The closing null follows the C convention for argv
  // and is not counted in the size passed on.
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  std::FILE* out = testing::TempStream();
  std::FILE* err = testing::TempStream();
  CheckResult result;
  // A text that the command refuses ends it by an exception. That is no failure here: the result
  // is filled in through a pointer, so the caller gets whatever was written to it before the
  // throw.
  try {
    RunLintoraCheck(static_cast<int>(words.size()), argv.data(), out, err, files, &result);
  } catch (const FatalError&) {
  }
  // With --fix the corrected program goes to the output stream, so the stream's content is the
  // text that the server's own corrections are compared with.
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

// The command's findings are the reference, so a new kind of finding needs no change in the loop
// as long as both sides report it, and in the same order.
TEST(LanguageServer, PublishesWhatLintoraCheckFindsAndUpdatesOnEachChange) {
  Session s(kProgram);
  // The machine is named for the command, while the server gets neither a header nor an option and
  // so works for its default, the Laser.
  const CheckResult check = Checked(kProgram, {"-t", "1"});
  const Json diagnostics = s.Diagnostics();
  // Asserted before the loop, which indexes the diagnostics by the findings' positions; unequal
  // counts end the test before it can read past the end.
  ASSERT_EQ(diagnostics.size(), check.findings.size());
  for (std::size_t i = 0; i < check.findings.size(); ++i) {
    const Finding& f = check.findings[i];
    SCOPED_TRACE(f.message);
    EXPECT_EQ(diagnostics[i]["code"], std::string(KindName(f.kind)));
    EXPECT_EQ(diagnostics[i]["message"], f.message);
    // The protocol's severities are 1 for an error and 2 for a warning.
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
  // The edit put 2*3 over characters 9 to 12 of the last line, where 2**3 stood, so that line's
  // finding is gone and the others stay. The range's end, 13, is exclusive.
  EXPECT_EQ(s.Diagnostics().size(), check.findings.size() - 1);
  // What lintora refuses is an error at its line.
  s.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 3}}}, {"contentChanges", Json::array({{{"text", "10 END\nPRINT\n"}}})}});
  ASSERT_EQ(s.Diagnostics().size(), 1u);
  EXPECT_EQ(s.Diagnostics()[0]["severity"], 1);
  EXPECT_EQ(s.Diagnostics()[0]["range"]["start"]["line"], 1);
}

TEST(LanguageServer, TellsAnUndefinedLabelByItsNameAtItsAtAndTheFindingsBeforeIt) {
  // Labels mode comes from the options, so the lines carry no numbers. The ? on the first line is
  // a finding of its own and must still be published although the last line is refused.
  const Session s("@start: ?1\nPRINT 2\nGOTO @missing:END\n", {{"labels", true}});
  const Json diagnostics = s.Diagnostics();
  ASSERT_EQ(diagnostics.size(), 2u) << diagnostics.dump();
  EXPECT_EQ(diagnostics[0]["code"], "question") << "the line before is checked";
  const Json& error = diagnostics[1];
  EXPECT_EQ(error["severity"], 1);
  EXPECT_EQ(error["message"], "undefined label @missing: no line starts with @missing:");
  EXPECT_EQ(error["range"]["start"]["line"], 2);
  // The @ stands after GOTO and a blank, at character 5. The range runs on to the line's end, not
  // to the end of the name, so it takes in @missing:END, 12 characters, and ends at 5 + 12 = 17.
  EXPECT_EQ(error["range"]["start"]["character"], 5);
  EXPECT_EQ(error["range"]["end"]["character"], 17);
}

TEST(LanguageServer, TakesTheMachineFromTheHeaderCommentOrTheEditor) {
  const std::string genie_only = "10 COLOUR 3\n";
  // COLOUR belongs to the Colour Genie, so there are findings while the server takes the machine
  // to be the Laser and none once it is told otherwise. The number of diagnostics thus serves as a
  // probe for the machine chosen.
  EXPECT_NE(Session(genie_only).Diagnostics().size(), 0u) << "a Colour Genie word on the Laser";
  // The header is a whole lintora command line in a comment; the output and input names in it must
  // not hinder the reading of -t 2.
  EXPECT_EQ(Session("# lintora -t 2 -o g.vz g.bas\n" + genie_only).Diagnostics().size(), 0u);
  EXPECT_EQ(Session(genie_only, {{"machine", 2}}).Diagnostics().size(), 0u);
  Session s(genie_only);
  // The server has to check the open document again by itself when its settings change: the next
  // line reads what this one notification published, with no edit in between.
  s.Notify("workspace/didChangeConfiguration", {{"settings", {{"lintora", {{"machine", 2}}}}}});
  EXPECT_EQ(s.Diagnostics().size(), 0u);
}

TEST(LanguageServer, FixesAsLintoraCheckFixDoes) {
  Session s(kProgram);
  std::string fixed;
  // The findings are not needed here, just the corrected text. Naming the machine as -t 1 makes
  // the command work for the same one as the server.
  Checked(kProgram, {"-t", "1"}, &fixed);
  const Json actions = s.Request("textDocument/codeAction",
                                 {{"textDocument", {{"uri", kUri}}},
                                  {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}},
                                  {"context", {{"diagnostics", Json::array()}}}})["result"];
  // Points into actions, which must therefore stay alive and unchanged while it is used. It
  // remains null if no action is of the fix-all kind, and the assertion below then ends the test
  // before it is dereferenced.
  const Json* all = nullptr;
  for (const Json& a : actions) {
    if (a["kind"] == "source.fixAll") all = &a;
  }
  ASSERT_NE(all, nullptr);
  // Compares programs rather than edits, so the server may divide its changes as it likes provided
  // the text comes out as --fix writes it.
  EXPECT_EQ(Applied(kProgram, (*all)["edit"]), fixed);
  // Only the kinds asked for.
  const Json only = s.Request("textDocument/codeAction",
                              {{"textDocument", {{"uri", kUri}}},
                               {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}},
                               {"context", {{"diagnostics", Json::array()}, {"only", {"source"}}}}})["result"];
  // Action kinds form a hierarchy separated by dots, so a request for source also covers
  // source.fixAll, while the quick fixes fall away.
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
  // Character 7 is inside the name in GOTO @top. The location starts at character 1 and not 0,
  // since a label's range covers the name without its @.
  const Json definition = l.At("textDocument/definition", 1, 7)["result"];
  EXPECT_EQ(definition["range"]["start"]["line"], 0);
  EXPECT_EQ(definition["range"]["start"]["character"], 1);
  EXPECT_EQ(l.At("textDocument/references", 0, 2, {{"context", {{"includeDeclaration", true}}}})["result"].size(), 2u);
  // The new name is given without @. The answer is an edit for the editor to make, and the
  // server's own document stays as it is until a didChange, so the next request still finds @top
  // at the same place.
  const Json renamed = l.At("textDocument/rename", 0, 2, {{"newName", "start"}})["result"];
  EXPECT_EQ(Applied(labels, renamed), "@start: PRINT 1\nGOTO @start:GOSUB @sub\n@sub: RETURN\n");
  EXPECT_EQ(l.At("textDocument/rename", 0, 2, {{"newName", "sub"}})["error"]["message"],
            "rename: @sub is a label of the program already");
}

TEST(LanguageServer, RenamesALineNumberWithEveryNameOfItOrSaysWhyNot) {
  Session s(kProgram);
  // 25 fits between the neighbours 10 and 30, so the order of the lines holds. The edit has to
  // cover the line's own number and both references, in GOSUB's list and after IF's comma.
  const Json renamed = s.At("textDocument/rename", 1, 0, {{"newName", "25"}})["result"];
  EXPECT_EQ(Applied(kProgram, renamed),
            "10 FORI=1TO3:PRINT I\n25 IF A THEN 10 ELSE 30\n30 ON A GOSUB 10,25:?\"X\"\n40 IF A,25\n50 PRINT 2**3\n");
  // The two refusals have different grounds: 30 belongs to another line, whereas 35 is free but
  // would put the second line behind the third in number.
  EXPECT_EQ(s.At("textDocument/rename", 1, 0, {{"newName", "30"}})["error"]["message"], "rename: line 30 is in use");
  EXPECT_EQ(s.At("textDocument/rename", 1, 0, {{"newName", "35"}})["error"]["message"],
            "rename: line 35 would stand out of order, between lines 10 and 30");
}

TEST(LanguageServer, RenumbersAsLintoraRenumberDoes) {
  Session s(kProgram);
  // The numbers are the first line and the step, so the five lines become 100, 105, 110, 115 and
  // 120.
  const Json answer = s.Request("workspace/executeCommand", {{"command", "lintora.renumber"}, {"arguments", {kUri, 100, 5}}});
  EXPECT_TRUE(answer["result"].is_null());
  // The command's answer itself is null. The edit comes as a separate request from the server to
  // the editor, sent ahead of the answer, hence the first message. The reference holds until the
  // session takes another message, which clears the list.
  const Json& apply = s.sent[0];
  ASSERT_EQ(apply["method"], "workspace/applyEdit");
  const ProgramLines lines = ReadProgramLines(kProgram, Machine::kLaser);
  // The expected text comes from the renumbering code itself, given the same start and step, so a
  // difference in how the server rewrites references shows up here without a copy of the text to
  // maintain.
  EXPECT_EQ(Applied(kProgram, apply["params"]["edit"]),
            Renumbered(kProgram, Machine::kLaser, lines, NumberFrom(lines, 100, 5), false));
  // The value of A*10 is known when the program runs and not before, so no new number can be put
  // in its place, and the whole command is refused with an error instead of an edit.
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
  // On a number that names a line, hover shows that line's text in place of a keyword's help: the
  // 10 after THEN gives the program's first line.
  EXPECT_EQ(s.At("textDocument/hover", 1, 13)["result"]["contents"]["value"], "10 FORI=1TO3:PRINT I");
  // PEEK and POKE of an address the machine's notes tell of.
  Session peek("10 A=PEEK(30885)+256*PEEK(30886)\n20 POKE 16526,48\n");
  // The note on the address follows the keyword's help. The program writes the address in decimal
  // and the note in hexadecimal: 30885 is 0x78A5.
  EXPECT_EQ(peek.At("textDocument/hover", 0, 6)["result"]["contents"]["value"],
            "**PEEK**: code E5 on the Laser; its LIST shows PEEK.\n\nthe byte at a memory address\n\n0x78A5: the pointer to "
            "the start of BASIC (low byte first)");
  Session genie("# lintora -t 2\n10 POKE 16526,48\n");
  // 16526 is 0x408E. Just the note matters here, so the test looks for it within the text; npos
  // would mean that it is absent.
  EXPECT_NE(genie.At("textDocument/hover", 1, 4)["result"]["contents"]["value"].get<std::string>().find(
                "0x408E: the address USR calls"),
            std::string::npos);
  // A line's own number tells where its record is stored. The first takes 16 bytes from 0x7AE9, so
  // the second must begin at 0x7AE9 + 0x10 = 0x7AF9.
  EXPECT_EQ(s.At("textDocument/hover", 0, 0)["result"]["contents"]["value"], "line 10: its record at 0x7AE9, 16 bytes");
  EXPECT_EQ(s.At("textDocument/hover", 1, 0)["result"]["contents"]["value"], "line 20: its record at 0x7AF9, 13 bytes")
      << "the next record where the first ends";
  // Keywords as the mode stores them: FORI is letters in lintora's own mode.
  auto decoded = [](const Json& data) {
    // Undoes the protocol's relative encoding, in which a token is five numbers: lines further on,
    // characters further on, length, type and modifiers. The output has the form
    // line:character+length type. Modifiers are left out of it and are checked on the raw numbers
    // further down.
    std::vector<std::string> out;
    int line = 0, character = 0;
    for (std::size_t k = 0; k + 4 < data.size(); k += 5) {
      line += data[k].get<int>();
      // The character is relative to the token before on the same line, and absolute once the line
      // changes. The groups 0 0 2 4 2 and 0 3 4 3 0 thus give 0:0+2 4 and 0:3+4 3.
      character = data[k].get<int>() == 0 ? character + data[k + 1].get<int>() : data[k + 1].get<int>();
      out.push_back(std::to_string(line) + ":" + std::to_string(character) + "+" + std::to_string(data[k + 2].get<int>()) +
                    " " + std::to_string(data[k + 3].get<int>()));
    }
    return out;
  };
  const std::vector<std::string> tokens =
      decoded(s.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"]["data"]);
  // The slice taken below needs at least four tokens; a shorter answer would make its end iterator
  // run past the vector.
  ASSERT_GE(tokens.size(), 4u);
    // 10 the line's own number (4), FORI a name (3), = an operator (1), 1 a number (4).
  EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.begin() + 4),
            (std::vector<std::string>{"0:0+2 4", "0:3+4 3", "0:7+1 1", "0:8+1 4"}))
      << "the line's number, then FORI";
  Session typed("# lintora --as-typed\n10 FORI=1TO3:REM END\n");
  const std::vector<std::string> typed_tokens =
      decoded(typed.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"]["data"]);
  // The colon at character 12 gets no token. What follows REM is one comment, the blank and END
  // together as 1:16+4, so a keyword in it is not marked as one.
  EXPECT_EQ(typed_tokens, (std::vector<std::string>{"0:0+20 6", "1:0+2 4", "1:3+3 0", "1:6+1 3", "1:7+1 1", "1:8+1 4", "1:9+2 0", "1:11+1 4",
                                                     "1:13+3 0", "1:16+4 6"}))
      << "as typed, FOR and TO; the comment after REM";
  // An escape, in a string too, and a Colour Genie extended word, marked so.
  Session escapes("# lintora -t 2\n10 PRINT \"A\\{41}B\":COLOUR 2\n");
  const std::vector<std::string> escaped =
      decoded(escapes.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"]["data"]);
  // The string is split around the escape: 9+2 is the quote and the A, 11+2 the backslash and
  // brace as type 8, and 13+5 the rest up to the closing quote. The pieces meet without
  // overlapping, 9 + 2 = 11 and 11 + 2 = 13.
  EXPECT_EQ(escaped, (std::vector<std::string>{"0:0+14 6", "1:0+2 4", "1:3+5 0", "1:9+2 5", "1:11+2 8", "1:13+5 5", "1:19+6 0", "1:26+1 4"}))
      << "PRINT, the string around the block-graphics escape \\{, COLOUR, 2";
  // In labels mode a reference is its label alone, not the number it stands for nor a name.
  Session labels("@top: PRINT 1\nGOTO @top:GOSUB @sub\n@sub: RETURN\n", {{"labels", true}});
  const std::vector<std::string> labelled =
      decoded(labels.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"]["data"]);
  // Type 7 covers the @ and the name but not the colon, both where a label is defined and where it
  // is named: @top is 4 characters long at 0:0 and again at 1:5.
  EXPECT_EQ(labelled, (std::vector<std::string>{"0:0+4 7", "0:6+5 0", "0:12+1 4", "1:0+4 0", "1:5+4 7", "1:10+5 0",
                                                 "1:16+4 7", "2:0+4 7", "2:6+6 0"}))
      << "@top: defined, PRINT, 1; GOTO, @top, GOSUB, @sub; @sub: defined, RETURN";
  // The modifiers are the fifth number of a group, so 6 * 5 + 4 is that of the seventh token. They
  // are a set of bits: 1 stands for the first modifier in the server's legend and 2 for the
  // second.
  const Json raw = escapes.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"]["data"];
  EXPECT_EQ(raw[6 * 5 + 4], 1) << "COLOUR is an extended word";
  EXPECT_EQ(raw[2 * 5 + 4], 0);
  EXPECT_EQ(raw[1 * 5 + 4], 2) << "a line's own number is a declaration";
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
  // PR stands before the cursor, yet COLOR has to be in the list: the answer is not narrowed to
  // the letters typed so far, which leaves that choice to the editor.
  const std::vector<std::string> laser = words(c.At("textDocument/completion", 0, 5)["result"]);
  EXPECT_NE(std::find(laser.begin(), laser.end(), "COLOR"), laser.end());
  EXPECT_EQ(std::find(laser.begin(), laser.end(), "COLOUR"), laser.end());
  EXPECT_EQ(std::find(laser.begin(), laser.end(), "ON"), laser.end()) << "blank in the Laser's table";
}

// Hover has a line for every word of both machines' tables.
TEST(LanguageServer, SaysWhatEveryKeywordDoes) {
  // Both machines are gone through because the spelling of a code is asked for by machine. A
  // keyword added without a help entry fails here, with its word in the trace.
  for (const Machine machine : {Machine::kLaser, Machine::kGenie}) {
    for (int code = kFirstCode; code < kFirstCode + kKeywordRowCount; ++code) {
      // The codes lie in two ranges, and those after kLastCode and before kFirstExtended are
      // passed over. So are codes whose main spelling is empty, as there is no word to explain.
      if ((code > kLastCode && code < kFirstExtended) || MainSpelling(code)[0] == '\0') continue;
      std::string word = Spelling(code, machine);
      // The help table is searched by exact comparison, with the word in lower case. The inner
      // cast keeps a character above 127 from reaching ToLower as a negative number where char is
      // signed.
      for (char& c : word) c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
      SCOPED_TRACE(word);
      EXPECT_TRUE(std::any_of(std::begin(kKeywordHelp), std::end(kKeywordHelp),
                              [&](const KeywordHelp& help) { return help.word == word; }));
    }
  }
}

TEST(LanguageServer, TellsTheArgumentsOfAFunctionOrStatement) {
  // The last line has an escaped quote inside its string. Were the string to end there, the comma
  // after B would count and the quote after C would open a new string over the rest, giving
  // argument 1 instead of 2.
  Session s("10 PRINT MID$(A$,2,\n20 POKE 30000,\n30 PRINT LEFT$(A$,1):X=1\n40 PRINT MID$(\"A\\\"B,C\",2,\n");
  // Character 19 is the end of the line, after two commas, so the third argument is the current
  // one, which is 2 when counted from 0.
  const Json mid = s.At("textDocument/signatureHelp", 0, 19)["result"];
  EXPECT_EQ(mid["signatures"][0]["label"], "MID$(string, from, length)");
  EXPECT_EQ(mid["activeParameter"], 2);
  // POKE is a statement without parentheses: its arguments begin right after the keyword, and the
  // one comma makes the second of them current.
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
  // The session is a temporary and goes at the end of the statement; the answer outlives it
  // because Request returns a value and not a reference into the session.
  const Json hints = Session(program, {{"inlayHints", true}}).Request("textDocument/inlayHint", ask)["result"];
  ASSERT_EQ(hints.size(), 2u);
  // Six bytes from 0x7AE9 lead to 0x7AEF, the address on the second line. The room left is told on
  // the last line, since it depends on the length of the whole program; for the Laser 200 it comes
  // to 0x8FFF - 0x7AF6 = 5385 bytes.
  EXPECT_EQ(hints[0]["label"], " 0x7AE9, 6 bytes");
  // 0x7AEF + 6 and the end link's 2: the last byte 0x7AF6; the memories' tops 0x8FFF and 0xB7FF.
  EXPECT_EQ(hints[1]["label"], " 0x7AEF, 6 bytes; Laser 200: " + std::to_string(0x8FFF - 0x7AF6) + " bytes left, Laser 310: " +
                                   std::to_string(0xB7FF - 0x7AF6) + " bytes left");
}

// A message it cannot take gets an error for an answer, and the server goes on.
TEST(LanguageServer, AnswersABadMessageWithAnError) {
  Session s("10 END\n");
  // -32602 is JSON-RPC's code for invalid parameters. The method is known in both requests, but
  // the first lacks a position and the second names a document the server was not given.
  EXPECT_EQ(s.Request("textDocument/hover", {{"textDocument", {{"uri", kUri}}}})["error"]["code"], -32602) << "no position";
  EXPECT_EQ(s.Request("textDocument/definition", {{"textDocument", {{"uri", "file:///other.bas"}}}, {"position", {{"line", 0}, {"character", 0}}}})["error"]["code"],
            -32602) << "a document not open";
  // Passed as raw text, because the session's helpers would wrap it in a proper request. An array
  // of numbers is JSON but no request object, hence -32600; the lone brace after it is not JSON at
  // all, hence -32700. There is no id to match, so the answers are read straight from the list.
  s.Take("[1,2]");
  EXPECT_EQ(s.sent[0]["error"]["code"], -32600);
  s.Take("{");
  EXPECT_EQ(s.sent[0]["error"]["code"], -32700);
  // After four errors an ordinary request must still work, on the document as it was opened at the
  // start.
  EXPECT_EQ(s.At("textDocument/hover", 0, 3)["result"]["contents"]["value"], "**END**: code 80 on the Laser; its LIST shows END.\n\nends the program");
}

// Faults an editor met, and what it expects of a language server: each a
// request and its exact answer (or, for an edit, the text the edit makes).
struct AnswerCase {
  // Shown in the trace, so that a failing row can be found in the table.
  const char* name;
  // Its first line may be a header that chooses the mode, as # lintora --as-typed does; the
  // options are the other way to do so.
  const char* text;
  const char* options;  // the editor's settings, JSON
  const char* method;
  const char* params;   // JSON; the document is added
  const char* answer;   // the result or the error, JSON; for an edit the text it makes
  // Chooses the comparison. With true the returned edit is made on the text and the outcome
  // compared with the answer as plain text; with false the answer is parsed and compared with the
  // result or the error. A refused rename is therefore false, since no edit comes back.
  bool edit;
};

const AnswerCase kAnswers[] = {
    {"as typed: GO TO and G O T O renumbered",
     "# lintora --as-typed\n10 GOTO20:GO TO 20:G O T O 20\n20 END\n", R"({})", "workspace/executeCommand",
     R"({"command": "lintora.renumber", "arguments": ["file:///p.bas", 100, 100]})",
     "# lintora --as-typed\n100 GOTO200:GO TO 200:G O T O 200\n200 END\n", true},
    {"as typed: rename of line 20 renames GO TO 20 and G O T O 20",
     "# lintora --as-typed\n10 GOTO20:GO TO 20:G O T O 20\n20 END\n", R"({})", "textDocument/rename",
     R"({"position": {"line": 2, "character": 0}, "newName": "25"})",
     "# lintora --as-typed\n10 GOTO25:GO TO 25:G O T O 25\n25 END\n", true},
    {"as typed: line 0 is a line to go to",
     "# lintora --as-typed\n0 PRINT \"ZERO\"\n10 GOTO 0\n", R"({})", "textDocument/definition",
     R"({"position": {"line": 2, "character": 8}})",
     R"({"range": {"end": {"character": 1, "line": 1}, "start": {"character": 0, "line": 1}}, "uri": "file:///p.bas"})", false},
    {"as typed: line 0 renamed",
     "# lintora --as-typed\n0 PRINT \"ZERO\"\n10 GOTO 0\n", R"({})", "textDocument/rename",
     R"({"position": {"line": 1, "character": 0}, "newName": "5"})",
     "# lintora --as-typed\n5 PRINT \"ZERO\"\n10 GOTO 5\n", true},
    {"as typed: a line above 9999 renumbered",
     "# lintora --as-typed\n0 PRINT \"ZERO\"\n12000 GOTO 0\n", R"({})", "workspace/executeCommand",
     R"({"command": "lintora.renumber", "arguments": ["file:///p.bas", 100, 10]})",
     "# lintora --as-typed\n100 PRINT \"ZERO\"\n110 GOTO 100\n", true},
    {"labels: a definition on a continued line",
     "@top: PRINT \\\n\"HI\"\nGOTO @top\n", R"({"labels": true})", "textDocument/definition",
     R"({"position": {"line": 2, "character": 6}})",
     R"({"range": {"end": {"character": 4, "line": 0}, "start": {"character": 1, "line": 0}}, "uri": "file:///p.bas"})", false},
    {"labels: its references once each",
     "@top: PRINT \\\n\"HI\"\nGOTO @top\n", R"({"labels": true})", "textDocument/references",
     R"({"position": {"line": 2, "character": 6}, "context": {"includeDeclaration": true}})",
     R"([{"range": {"end": {"character": 4, "line": 0}, "start": {"character": 1, "line": 0}}, "uri": "file:///p.bas"}, {"range": {"end": {"character": 9, "line": 2}, "start": {"character": 6, "line": 2}}, "uri": "file:///p.bas"}])", false},
    {"labels: its rename",
     "@top: PRINT \\\n\"HI\"\nGOTO @top\n", R"({"labels": true})", "textDocument/rename",
     R"({"position": {"line": 0, "character": 0}, "newName": "up"})",
     "@up: PRINT \\\n\"HI\"\nGOTO @up\n", true},
    {"labels: the cursor on the @ of a reference",
     "@top: PRINT\nGOTO @top\n", R"({"labels": true})", "textDocument/definition",
     R"({"position": {"line": 1, "character": 5}})",
     R"({"range": {"end": {"character": 4, "line": 0}, "start": {"character": 1, "line": 0}}, "uri": "file:///p.bas"})", false},
    {"labels: hover on a label",
     "@top: PRINT\nGOTO @top\n", R"({"labels": true})", "textDocument/hover",
     R"({"position": {"line": 1, "character": 7}})",
     R"({"contents": {"kind": "markdown", "value": "@top: line 10, its record at 0x7AE9, 6 bytes"}, "range": {"end": {"character": 9, "line": 1}, "start": {"character": 6, "line": 1}}})", false},
    {"labels: a name that is a keyword",
     "@top: PRINT\nGOTO @top\n", R"({"labels": true})", "textDocument/rename",
     R"({"position": {"line": 0, "character": 2}, "newName": "end"})",
     R"({"code": -32803, "message": "rename: lintora reads END in @end as a keyword, which ends the name there: rename it, as @endx"})", false},
    {"labels: a name holding a keyword",
     "@top: PRINT\nGOTO @top\n", R"({"labels": true})", "textDocument/rename",
     R"({"position": {"line": 0, "character": 2}, "newName": "to_end"})",
     R"({"code": -32803, "message": "rename: lintora reads TO in @to_end as a keyword, which ends the name there: rename it, so that no keyword stands apart in its name"})", false},
    {"labels: a name of 40 characters",
     "@top: PRINT\nGOTO @top\n", R"({"labels": true})", "textDocument/rename",
     R"({"position": {"line": 0, "character": 2}, "newName": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
     R"({"code": -32803, "message": "rename: @aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa is 40 characters long: a label's name has at most 32"})", false},
    {"labels: names compare with case",
     "@top: PRINT\nGOTO @top\n@Sub: RETURN\n", R"({"labels": true})", "textDocument/rename",
     R"({"position": {"line": 0, "character": 2}, "newName": "sub"})",
     "@sub: PRINT\nGOTO @sub\n@Sub: RETURN\n", true},
    {"labels: prepareRename",
     "@top: PRINT\nGOTO @top\n", R"({"labels": true})", "textDocument/prepareRename",
     R"({"position": {"line": 1, "character": 7}})",
     R"({"placeholder": "top", "range": {"end": {"character": 9, "line": 1}, "start": {"character": 6, "line": 1}}})", false},
    {"labels: completion after GOSUB @ while the line is refused",
     "@a: PRINT\nGOSUB @\n", R"({"labels": true})", "textDocument/completion",
     R"({"position": {"line": 1, "character": 7}})",
     R"([{"kind": 18, "label": "a"}])", false},
    {"labels: as typed, FOR is a keyword",
     "# lintora -l --as-typed\n@a: FORI=1TO3:NEXT\n", R"({})", "textDocument/hover",
     R"({"position": {"line": 1, "character": 5}})",
     R"({"contents": {"kind": "markdown", "value": "**FOR**: code 81 on the Laser; its LIST shows FOR.\n\ncounts a name from a value TO another, by STEP, over the statements up to its NEXT"}, "range": {"end": {"character": 7, "line": 1}, "start": {"character": 4, "line": 1}}})", false},
    {"UTF-8 text in the outline",
     "10 REM écrit par Hélène en 1984, à Genève\n20 GOTO 10\n", R"({})", "textDocument/documentSymbol",
     R"({})",
     R"([{"children": [{"children": [], "kind": 16, "name": "20 GOTO 10", "range": {"end": {"character": 10, "line": 1}, "start": {"character": 0, "line": 1}}, "selectionRange": {"end": {"character": 2, "line": 1}, "start": {"character": 0, "line": 1}}}], "kind": 3, "name": "10 REM écrit par Hélène en 1984, à Gen", "range": {"end": {"character": 10, "line": 1}, "start": {"character": 0, "line": 0}}, "selectionRange": {"end": {"character": 2, "line": 0}, "start": {"character": 0, "line": 0}}}])", false},
    {"UTF-8 text in completion's details",
     "10 PRINT \"ééééééééééééééééééééééééééééé\"\n20 GOTO \n", R"({})", "textDocument/completion",
     R"({"position": {"line": 1, "character": 8}})",
     R"([{"detail": "PRINT \"éééééééééééééééééééééééééé", "kind": 18, "label": "10"}, {"detail": "GOTO ", "kind": 18, "label": "20"}])", false},
    {"a refused line: the rest is navigable",
     "10 PRINT \"A\"\n5 END\n20 GOTO 10\n", R"({})", "textDocument/definition",
     R"({"position": {"line": 2, "character": 8}})",
     R"({"range": {"end": {"character": 2, "line": 0}, "start": {"character": 0, "line": 0}}, "uri": "file:///p.bas"})", false},
    {"a refused line: rename waits for it",
     "10 PRINT \"A\"\n5 END\n20 GOTO 10\n", R"({})", "textDocument/rename",
     R"({"position": {"line": 0, "character": 0}, "newName": "15"})",
     R"({"code": -32803, "message": "rename: input line 2 is refused (line no. not greater than previous one): mend it first"})", false},
    {"a missing line elsewhere blocks no rename",
     "10 GOSUB 1000\n20 END\n", R"({})", "textDocument/rename",
     R"({"position": {"line": 1, "character": 0}, "newName": "25"})",
     "10 GOSUB 1000\n25 END\n", true},
    {"a missing line elsewhere blocks no renumbering",
     "10 GOSUB 1000\n20 END\n", R"({})", "workspace/executeCommand",
     R"({"command": "lintora.renumber", "arguments": ["file:///p.bas", 100, 10]})",
     "100 GOSUB 1000\n110 END\n", true},
    {"renumbering onto a missing line's number",
     "10 GOSUB 1000\n20 END\n", R"({})", "workspace/executeCommand",
     R"({"command": "lintora.renumber", "arguments": ["file:///p.bas", 990, 10]})",
     R"({"code": -32803, "message": "renumber: line 10 names line 1000, which the program does not have: line 20 numbered 1000 would become the line it names"})", false},
    {"rename refused beside a computed GOTO, as renumbering is",
     "10 GOTO N*100\n20 END\n", R"({})", "textDocument/rename",
     R"({"position": {"line": 1, "character": 0}, "newName": "25"})",
     "{\"code\": -32803, \"message\": \"rename: line 10 (input line 1): GOTO N*100 goes to a line it computes, which renumbering cannot follow (-c leaves it as it is)\"}", false},
    {"completion: nothing in a string",
     "10 PRINT \"A B\n", R"({})", "textDocument/completion",
     R"({"position": {"line": 0, "character": 12}})",
     R"([])", false},
    {"completion: nothing in REM text",
     "10 REM A \n", R"({})", "textDocument/completion",
     R"({"position": {"line": 0, "character": 9}})",
     R"([])", false},
    {"completion: nothing at a blank",
     "10 PRINT \n", R"({})", "textDocument/completion",
     R"({"position": {"line": 0, "character": 9}})",
     R"([])", false},
    {"completion: lines after ON's comma",
     "10 ON X GOTO 10,\n", R"({})", "textDocument/completion",
     R"({"position": {"line": 0, "character": 16}})",
     R"([{"detail": "ON X GOTO 10,", "kind": 18, "label": "10"}])", false},
    {"completion: lines after a glued GOTO1",
     "10 GOTO1\n", R"({})", "textDocument/completion",
     R"({"position": {"line": 0, "character": 8}})",
     R"([{"detail": "GOTO1", "kind": 18, "label": "10"}])", false},
    {"completion: lines after RESTORE",
     "10 RESTORE \n", R"({})", "textDocument/completion",
     R"({"position": {"line": 0, "character": 11}})",
     R"([{"detail": "RESTORE ", "kind": 18, "label": "10"}])", false},
    {"hover: ON on the Laser",
     "10 ON X GOTO 10\n", R"({})", "textDocument/hover",
     R"({"position": {"line": 0, "character": 3}})",
     R"({"contents": {"kind": "markdown", "value": "**ON**: code A1 on the Laser; its table leaves the code blank, so its LIST cuts the line there.\n\ngoes to the n-th line of the list after GOTO or GOSUB; ON ERROR GOTO line handles errors"}, "range": {"end": {"character": 5, "line": 0}, "start": {"character": 3, "line": 0}}})", false},
    {"hover: POKE 0x6800 is the output latch",
     "10 POKE 26624,0\n", R"({})", "textDocument/hover",
     R"({"position": {"line": 0, "character": 4}})",
     R"({"contents": {"kind": "markdown", "value": "**POKE**: code B1 on the Laser; its LIST shows POKE.\n\nwrites a byte to memory: POKE address,byte\n\n0x6800: the output latch: the speaker, the cassette output, the screen mode and its background"}, "range": {"end": {"character": 7, "line": 0}, "start": {"character": 3, "line": 0}}})", false},
    {"hover: PEEK 0x6800 the keyboard and the cassette",
     "10 A=PEEK(26624)\n", R"({})", "textDocument/hover",
     R"({"position": {"line": 0, "character": 6}})",
     R"({"contents": {"kind": "markdown", "value": "**PEEK**: code E5 on the Laser; its LIST shows PEEK.\n\nthe byte at a memory address\n\n0x6800: the keyboard's rows are bits 0 to 5, the cassette input bit 6"}, "range": {"end": {"character": 9, "line": 0}, "start": {"character": 5, "line": 0}}})", false},
    {"hover: 0x7000 the screen",
     "10 POKE 28672,65\n", R"({})", "textDocument/hover",
     R"({"position": {"line": 0, "character": 4}})",
     "{\"contents\": {\"kind\": \"markdown\", \"value\": \"**POKE**: code B1 on the Laser; its LIST shows POKE.\\n\\nwrites a byte to memory: POKE address,byte\\n\\n0x7000: the screen's memory (text mode: 0x7000 to 0x71FF, 32 characters by 16 rows)\"}, \"range\": {\"end\": {\"character\": 7, \"line\": 0}, \"start\": {\"character\": 3, \"line\": 0}}}", false},
    {"signature: the Colour Genie's SOUND",
     "# lintora -t 2\n10 SOUND 7,\n", R"({})", "textDocument/signatureHelp",
     R"({"position": {"line": 1, "character": 11}})",
     R"({"activeParameter": 1, "activeSignature": 0, "signatures": [{"label": "SOUND register, value", "parameters": [{"label": "register"}, {"label": "value"}]}]})", false},
    {"folding: a REM section and FOR/NEXT",
     "10 REM SETUP\n20 FOR I=1 TO 3\n30 PRINT I\n40 NEXT\n50 REM MAIN\n60 END\n", R"({})", "textDocument/foldingRange",
     R"({})",
     R"([{"endLine": 3, "kind": "region", "startLine": 0}, {"endLine": 5, "kind": "region", "startLine": 4}, {"endLine": 3, "startLine": 1}])", false},
    {"labels mode: inlay hints tell each line's number",
     "@a: PRINT\nGOTO @a\n", R"({"labels": true, "inlayHints": true})", "textDocument/inlayHint",
     R"({"range": {"start": {"line": 0, "character": 0}, "end": {"line": 2, "character": 0}}})",
     R"([{"label": " line 10, 0x7AE9, 6 bytes", "paddingLeft": true, "position": {"character": 9, "line": 0}}, {"label": " line 12, 0x7AEF, 8 bytes; Laser 200: 5383 bytes left, Laser 310: 15623 bytes left", "paddingLeft": true, "position": {"character": 7, "line": 1}}])", false},
    {"variables: SCORE, SCALE and SC are one, SC( another",
     "10 SCORE=1:SCALE=2\n20 PRINT SC;A$:GOSUB 100\n30 GOSUB 100:DIM SC(3)\n100 RETURN\n", R"({})", "textDocument/references",
     R"({"position": {"line": 0, "character": 4}})",
     R"([{"range": {"end": {"character": 8, "line": 0}, "start": {"character": 3, "line": 0}}, "uri": "file:///p.bas"}, {"range": {"end": {"character": 16, "line": 0}, "start": {"character": 11, "line": 0}}, "uri": "file:///p.bas"}, {"range": {"end": {"character": 11, "line": 1}, "start": {"character": 9, "line": 1}}, "uri": "file:///p.bas"}])", false},
    {"variables: hover tells the two characters",
     "10 SCORE=1:SCALE=2\n20 PRINT SC;A$:GOSUB 100\n30 GOSUB 100:DIM SC(3)\n100 RETURN\n", R"({})", "textDocument/hover",
     R"({"position": {"line": 1, "character": 10}})",
     R"({"contents": {"kind": "markdown", "value": "**SC**: the variable SC to the machine, which tells names apart by their first two characters and their type; the same variable as SCALE, SCORE"}, "range": {"end": {"character": 11, "line": 1}, "start": {"character": 9, "line": 1}}})", false},
    {"variables: rename renames every spelling",
     "10 SCORE=1:SCALE=2\n20 PRINT SC;A$:GOSUB 100\n30 GOSUB 100:DIM SC(3)\n100 RETURN\n", R"({})", "textDocument/rename",
     R"({"position": {"line": 0, "character": 4}, "newName": "TOTAL"})",
     "10 TOTAL=1:TOTAL=2\n20 PRINT TOTAL;A$:GOSUB 100\n30 GOSUB 100:DIM SC(3)\n100 RETURN\n", true},
    {"variables: a rename onto another variable",
     "10 SCORE=1:AB=2\n", R"({})", "textDocument/rename",
     R"({"position": {"line": 0, "character": 4}, "newName": "ABC"})",
     "{\"code\": -32803, \"message\": \"rename: ABC is the same variable to the machine as AB (AB)\"}", false},
    {"variables: as typed, a name holding a keyword",
     "# lintora --as-typed\n10 SCORE=1\n", R"({})", "textDocument/rename",
     R"({"position": {"line": 1, "character": 4}, "newName": "TOTAL"})",
     "{\"code\": -32803, \"message\": \"rename: TOTAL is not read as one name where SC stands (a keyword inside it, say)\"}", false},
    {"variables: a keyword for a name",
     "10 SCORE=1\n", R"({})", "textDocument/rename",
     R"({"position": {"line": 0, "character": 4}, "newName": "STOP"})",
     "{\"code\": -32803, \"message\": \"rename: STOP is not read as one name where SCORE stands (a keyword inside it, say)\"}", false},
    {"variables: the sign stays",
     "10 N$=\"A\":PRINT N$\n", R"({})", "textDocument/rename",
     R"({"position": {"line": 0, "character": 3}, "newName": "TITLE"})",
     "10 TITLE$=\"A\":PRINT TITLE$\n", true},
    {"variables: document highlight",
     "10 SCORE=1:SCALE=2\n20 PRINT SC;A$:GOSUB 100\n30 GOSUB 100:DIM SC(3)\n100 RETURN\n", R"({})", "textDocument/documentHighlight",
     R"({"position": {"line": 0, "character": 12}})",
     R"([{"kind": 1, "range": {"end": {"character": 8, "line": 0}, "start": {"character": 3, "line": 0}}}, {"kind": 1, "range": {"end": {"character": 16, "line": 0}, "start": {"character": 11, "line": 0}}}, {"kind": 1, "range": {"end": {"character": 11, "line": 1}, "start": {"character": 9, "line": 1}}}])", false},
    {"call hierarchy: GOSUB's target",
     "10 SCORE=1:SCALE=2\n20 PRINT SC;A$:GOSUB 100\n30 GOSUB 100:DIM SC(3)\n100 RETURN\n", R"({})", "textDocument/prepareCallHierarchy",
     R"({"position": {"line": 3, "character": 1}})",
     R"([{"data": 100, "detail": "RETURN", "kind": 12, "name": "line 100", "range": {"end": {"character": 10, "line": 3}, "start": {"character": 0, "line": 3}}, "selectionRange": {"end": {"character": 3, "line": 3}, "start": {"character": 0, "line": 3}}, "uri": "file:///p.bas"}])", false},
    {"call hierarchy: its callers",
     "10 SCORE=1:SCALE=2\n20 PRINT SC;A$:GOSUB 100\n30 GOSUB 100:DIM SC(3)\n100 RETURN\n", R"({})", "callHierarchy/incomingCalls",
     R"({"item": {"uri": "file:///p.bas", "data": 100}})",
     "[{\"from\": {\"data\": 20, \"detail\": \"PRINT SC;A$:GOSUB 100\", \"kind\": 12, \"name\": \"line 20\", \"range\": {\"end\": {\"character\": 24, \"line\": 1}, \"start\": {\"character\": 0, \"line\": 1}}, \"selectionRange\": {\"end\": {\"character\": 2, \"line\": 1}, \"start\": {\"character\": 0, \"line\": 1}}, \"uri\": \"file:///p.bas\"}, \"fromRanges\": [{\"end\": {\"character\": 24, \"line\": 1}, \"start\": {\"character\": 21, \"line\": 1}}]}, {\"from\": {\"data\": 30, \"detail\": \"GOSUB 100:DIM SC(3)\", \"kind\": 12, \"name\": \"line 30\", \"range\": {\"end\": {\"character\": 22, \"line\": 2}, \"start\": {\"character\": 0, \"line\": 2}}, \"selectionRange\": {\"end\": {\"character\": 2, \"line\": 2}, \"start\": {\"character\": 0, \"line\": 2}}, \"uri\": \"file:///p.bas\"}, \"fromRanges\": [{\"end\": {\"character\": 12, \"line\": 2}, \"start\": {\"character\": 9, \"line\": 2}}]}]", false},
    {"call hierarchy: labels mode",
     "@main: GOSUB @sub\nGOSUB @sub\n@sub: RETURN\n", R"({"labels": true})", "callHierarchy/incomingCalls",
     R"({"item": {"uri": "file:///p.bas", "data": 14}})",
     R"([{"from": {"data": 10, "detail": "GOSUB @sub", "kind": 12, "name": "@main", "range": {"end": {"character": 17, "line": 0}, "start": {"character": 7, "line": 0}}, "selectionRange": {"end": {"character": 7, "line": 0}, "start": {"character": 7, "line": 0}}, "uri": "file:///p.bas"}, "fromRanges": [{"end": {"character": 17, "line": 0}, "start": {"character": 14, "line": 0}}]}, {"from": {"data": 12, "detail": "GOSUB @sub", "kind": 12, "name": "line 12", "range": {"end": {"character": 10, "line": 1}, "start": {"character": 0, "line": 1}}, "selectionRange": {"end": {"character": 0, "line": 1}, "start": {"character": 0, "line": 1}}, "uri": "file:///p.bas"}, "fromRanges": [{"end": {"character": 10, "line": 1}, "start": {"character": 7, "line": 1}}]}])", false},
    {"code lens: the run, and the callers of each subroutine",
     "10 SCORE=1:SCALE=2\n20 PRINT SC;A$:GOSUB 100\n30 GOSUB 100:DIM SC(3)\n100 RETURN\n", R"({})", "textDocument/codeLens",
     R"({})",
     R"([{"command": {"arguments": ["file:///p.bas", true], "command": "lintora.run", "title": "Run on the Laser"}, "range": {"end": {"character": 0, "line": 0}, "start": {"character": 0, "line": 0}}}, {"command": {"command": "", "title": "2 calls from lines 20, 30"}, "range": {"end": {"character": 0, "line": 3}, "start": {"character": 0, "line": 3}}}])", false},
    {"workspace symbols: REM sections and labels",
     "10 REM SETUP\n20 END\n30 REM MAIN LOOP\n40 END\n", R"({})", "workspace/symbol",
     R"({"query": "main"})",
     R"([{"kind": 3, "location": {"range": {"end": {"character": 2, "line": 2}, "start": {"character": 0, "line": 2}}, "uri": "file:///p.bas"}, "name": "30 REM MAIN LOOP"}])", false},
    {"formatting: blanks as a listing has them",
     "10 FORI=1TO3:PRINTI;:NEXT\n20 IFA>1THEN10ELSE20\n30 DATA 1,2:REM HI\n", R"({})", "textDocument/formatting",
     R"({"options": {"tabSize": 2, "insertSpaces": true}})",
     "10 FORI=1 TO 3:PRINTI;:NEXT\n20 IFA>1 THEN 10 ELSE 20\n30 DATA 1,2:REM HI\n", true},
    {"formatting: none as typed",
     "# lintora --as-typed\n10 IFA>1THEN10\n", R"({})", "textDocument/formatting",
     R"({"options": {"tabSize": 2, "insertSpaces": true}})",
     R"([])", false},
    {"semantic tokens by range",
     "10 PRINT 1\n20 PRINT 2\n", R"({})", "textDocument/semanticTokens/range",
     R"({"range": {"start": {"line": 1, "character": 0}, "end": {"line": 2, "character": 0}}})",
     R"({"data": [1, 0, 2, 4, 2, 0, 3, 5, 0, 0, 0, 6, 1, 4, 0]})", false},
    {"labels: renumbering writes the header's -s and -i",
     "# lintora -l -s 5 -i 1\n@a: PRINT\nGOTO @a\n", R"({})", "workspace/executeCommand",
     R"({"command": "lintora.renumber", "arguments": ["file:///p.bas", 100, 10]})",
     "# lintora -l -s 100 -i 10\n@a: PRINT\nGOTO @a\n", true},
    {"labels: renumbering adds a header",
     "@a: PRINT\nGOTO @a\n", R"({"labels": true})", "workspace/executeCommand",
     R"({"command": "lintora.renumber", "arguments": ["file:///p.bas", 100, 10]})",
     "# lintora -l -s 100 -i 10\n@a: PRINT\nGOTO @a\n", true},
    {"labels: renumbering past 9999",
     "@a: PRINT\nGOTO @a\n", R"({"labels": true})", "workspace/executeCommand",
     R"({"command": "lintora.renumber", "arguments": ["file:///p.bas", 9999, 10]})",
     "{\"code\": -32803, \"message\": \"renumber: numbered from 9999 by 10, lintora would refuse input line 3 (Generated line number is >9999 - try using `-s 1 -i 1')\"}", false},
};

TEST(LanguageServer, AnswersEachRequestAsTheFilesModeReadsIt) {
  for (const AnswerCase& c : kAnswers) {
    SCOPED_TRACE(c.name);
    // A new server for each row, so no document or setting carries over from the row before and
    // the rows may stand in any order.
    Session s(c.text, Json::parse(c.options));
    Json params = Json::parse(c.params);
    // Put in after parsing, so that rows need not repeat it. A row whose method works on no single
    // document, such as workspace/symbol, gets it too.
    params["textDocument"] = {{"uri", kUri}};
    const Json answer = s.Request(c.method, params);
    if (!c.edit) {
      // The presence of the key decides, not its value: a null result is compared as null and is
      // not taken for an error.
      EXPECT_EQ(answer.contains("result") ? answer["result"] : answer["error"], Json::parse(c.answer));
      continue;
    }
    // An edit: the rename's answer, formatting's edits, or renumbering's request to apply it.
    Json edit = answer["result"];
    // Formatting answers with a bare list of edits, a rename with a WorkspaceEdit. Wrapping the
    // list under the document's URI brings both to the form that Applied reads.
    if (edit.is_array()) edit = {{"changes", {{kUri, edit}}}};
    for (const Json& m : s.sent) {
      // Renumbering answers null and sends its edit in a request of its own, so the edit is looked
      // for among the messages that came along with the answer. A plain answer has no method, for
      // which value gives the empty string, and is passed over.
      if (m.value("method", "") == "workspace/applyEdit") edit = m["params"]["edit"];
    }
    // A failed ASSERT leaves the whole test, so rows after one that brought no edit are not tried.
    // A wrong text, by contrast, is an EXPECT and lets the loop go on.
    ASSERT_TRUE(edit.is_object()) << answer.dump();
    EXPECT_EQ(Applied(c.text, edit), c.answer);
  }
}

// The VS Code extension declares what the server sends: its token types and
// modifiers beyond the protocol's own, every setting the server reads, and
// the files it names.
TEST(LanguageServer, VsCodeExtensionDeclaresWhatTheServerSends) {
  // The source directory is a string fixed when the tests are compiled, so the extension's files
  // are found in the source tree whatever directory the tests run in.
  const std::string folder = std::string(LINTORA_SOURCE_DIR) + "/editors/vscode/";
  auto read = [](const std::string& path) {
    // Gives the whole file as bytes, or an empty string when it cannot be opened. The checks below
    // rely on that: empty text is not valid JSON, and the README is compared with it.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string text;
    if (file == nullptr) return text;
    char buffer[4096];
    // fread returns how many bytes it got, fewer than the buffer for the last piece and 0 at the
    // end. Appending exactly n bytes also keeps zero bytes, at which a C string would stop.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
  };
  const Json package = Json::parse(read(folder + "package.json"));
  const Json& contributes = package["contributes"];
  // A bare server, because a session does not keep the answer to its own initialize: opening the
  // document clears the list. The legend of token types stands in that answer.
  LanguageServer server;
  const Json capabilities = Json::parse(server.Handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})")[0]);
  const Json& tokens = capabilities["result"]["capabilities"]["semanticTokensProvider"]["legend"];
  // Names that the protocol defines, which an editor knows without a declaration. A type the
  // server adds beyond them must be listed in package.json, or the test fails with its name in the
  // trace.
  const std::vector<std::string> standard_types = {"keyword", "operator", "function", "variable", "number", "string", "comment"};
  const std::vector<std::string> standard_modifiers = {"declaration"};
  // Looks through one list of the extension's contributions for an entry with the given id. Types
  // and modifiers share it, each with the name of its own list.
  auto declared = [&](const char* list, const std::string& id) {
    for (const Json& entry : contributes[list]) {
      if (entry["id"] == id) return true;
    }
    return false;
  };
  for (const Json& type : tokens["tokenTypes"]) {
    SCOPED_TRACE(type.dump());
    if (std::find(standard_types.begin(), standard_types.end(), type) == standard_types.end()) {
      EXPECT_TRUE(declared("semanticTokenTypes", type));
    }
  }
  for (const Json& modifier : tokens["tokenModifiers"]) {
    SCOPED_TRACE(modifier.dump());
    if (std::find(standard_modifiers.begin(), standard_modifiers.end(), modifier) == standard_modifiers.end()) {
      EXPECT_TRUE(declared("semanticTokenModifiers", modifier));
    }
  }
  // Kept by hand: this loop does not learn the settings from the server, so one that is added
  // there has to be added here as well.
  for (const char* setting : {"machine", "labels", "asTyped", "firstLine", "step", "inlayHints"}) {
    SCOPED_TRACE(setting);
    EXPECT_TRUE(contributes["configuration"]["properties"].contains(std::string("lintora.") + setting));
  }
  // With exceptions turned off, parse gives a discarded value for text that is not JSON, so a
  // missing file fails here just as a malformed one does. The parser takes no comments by default,
  // so these two files cannot hold them, although editors often allow it.
  EXPECT_FALSE(Json::parse(read(folder + contributes["grammars"][0]["path"].get<std::string>()), nullptr, false).is_discarded());
  EXPECT_FALSE(Json::parse(read(folder + contributes["languages"][0]["configuration"].get<std::string>()), nullptr, false).is_discarded());
  EXPECT_NE(read(folder + "README.md"), "");
}

// Semantic tokens again after an edit: only what changed.
TEST(LanguageServer, SendsSemanticTokensByDelta) {
  // Each line gives three tokens: its number, PRINT and the argument. The edit below touches the
  // last of the six.
  Session s("10 PRINT 1\n20 PRINT 2\n");
  const Json full = s.Request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}})["result"];
  s.Notify("textDocument/didChange",
           {{"textDocument", {{"uri", kUri}, {"version", 2}}},
            {"contentChanges", Json::array({{{"range", {{"start", {{"line", 1}, {"character", 9}}}, {"end", {{"line", 1}, {"character", 10}}}}},
                                              {"text", "A"}}})}});
  // The id says which answer the editor still holds, and the edits are worked out against that
  // one.
  const Json delta = s.Request("textDocument/semanticTokens/full/delta",
                               {{"textDocument", {{"uri", kUri}}}, {"previousResultId", full["resultId"]}})["result"];
  // The new state needs an id of its own, so that a later delta can start from it. A token takes
  // five numbers, so the sixth begins at 25 and its type is at 25 + 3 = 28. A has the place and
  // length that 2 had, so one number is replaced and the rest stand.
  EXPECT_NE(delta["resultId"], full["resultId"]);
  // The 2 (a number, 4) became A (a name, 3): the type of the sixth token.
  EXPECT_EQ(delta["edits"], Json::parse(R"([{"start": 28, "deleteCount": 1, "data": [3]}])"));
  // An unknown id gives nothing to compare with. The answer then has data, the full list, in place
  // of edits, and an editor has to be ready for either form.
  const Json stale = s.Request("textDocument/semanticTokens/full/delta",
                               {{"textDocument", {{"uri", kUri}}}, {"previousResultId", "no such result"}})["result"];
  EXPECT_TRUE(stale.contains("data")) << "all of them again";
}

// Formatting adds blanks only where lintora stores the same program.
TEST(LanguageServer, FormatsWithoutChangingTheStoredProgram) {
  // The texts have words run together, so that there is something to part: TO between digits, AND
  // after a parenthesis, GOTO before a number and before a label.
  const char* const kTexts[] = {
      "10 FORI=1TO3:PRINTI;:NEXT\n20 IFA>1THEN10ELSE20\n30 DATA 1,2:REM HI\n40 PRINT\"A\";TAB(3);CHR$(65)\n",
      "10 A$=\"X\"+STR$(1)AND2:GOTO10\n",
      "@top: PRINTA:GOTO@top\n",
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    // The text in labels mode is known by the @ it starts with. The flag goes both to the server
    // and to the settings used for the comparison, as the two must read the text in the same mode.
    const bool labels = text[0] == '@';
    Session s(text, {{"labels", labels}});
    const Json edits = s.Request("textDocument/formatting", {{"textDocument", {{"uri", kUri}}}, {"options", Json::object()}})["result"];
    // Without this a formatter that did nothing would pass, since the text would then be compared
    // with itself.
    EXPECT_FALSE(edits.empty());
    const std::string formatted = Applied(text, {{"changes", {{kUri, edits}}}});
    DocumentSettings settings;
    settings.labels = labels;
    std::vector<std::string> before, after;
    // Both calls are asserted, so two texts that could not be read do not pass as equal by way of
    // two empty lists.
    ASSERT_TRUE(StoredLines(text, settings, before));
    ASSERT_TRUE(StoredLines(formatted, settings, after));
    EXPECT_EQ(before, after) << formatted;
  }
}

// What is published: every finding around a line lintora refuses, each at its
// place whatever the line ends and the characters before it.
TEST(LanguageServer, PublishesEveryFindingAroundARefusedLineAtItsPlace) {
  const struct {
    const char* name;
    const char* text;
    // Kept in the order of publishing, which the comparison checks as well. The diagnostic for a
    // refused line comes after the findings even when its line stands earlier: 2:11 precedes 1:0
    // in the first case.
    std::vector<std::string> diagnostics;  // line:character-line:character code
  } kCases[] = {
      {"a line out of order, and the findings after it", "10 PRINT 2**3\n5 END\n20 PRINT 2**3\n",
       {"0:11-0:12 syntax", "2:11-2:12 syntax", "1:0-1:1 lintora"}},
      {"the 1 of a new line 15 typed after line 20", "10 PRINT\n20 GOTO 10\n1\n", {"2:0-2:1 lintora"}},
      {"a line with no number", "10 PRINT\nPRINT 2**3\n20 PRINT 2**3\n", {"2:11-2:12 syntax", "1:0-1:5 lintora"}},
      {"a lone CR: the editor's lines, lintora's places", "10 PRINT \"A\r\"\n20 PRINT 2**3\n",
       {"0:11-0:11 bytes", "2:11-2:12 syntax"}},
      {"a BOM (one UTF-16 unit)", "\xEF\xBB\xBF" "10 PRINT 2**3\n", {"0:12-0:13 syntax"}},
      {"accented text before a finding", "10 PRINT \"\xC3\xA9t\xC3\xA9\":PRINT 2**3\n", {"0:10-0:11 bytes", "0:12-0:13 bytes", "0:23-0:24 syntax"}},
      {"undefined line: the number, not GOTO", "10 GOTO 30\n", {"0:8-0:10 undefined-line"}},
      {"a header that lintora would refuse", "# lintora -t\n10 PRINT\n", {"0:0-0:12 header"}},
      {"labels mode: an undefined label at its @, to the next blank", "# lintora -l\n@a: PRINT\nGOSUB @b:GOTO @a\n", {"2:6-2:13 lintora"}},
      {"labels mode: numbers past 9999 are one error, where they pass it",
       "# lintora -l -s 9994\n@a: PRINT\n@b: PRINT\n@c: PRINT\n@d: PRINT\n@e: PRINT\n", {"4:0-4:1 lintora"}},
      {"a comment that names lintora is no header", "# Written for lintora users\n10 PRINT 2**3\n", {"1:11-1:12 syntax"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Session s(c.text);
    std::vector<std::string> got;
    for (const Json& d : s.Diagnostics()) {
      const Json& r = d["range"];
      // Both ends are written out, so a wrong end fails as a wrong start does. A place without
      // width shows as two equal ends, as 0:11-0:11 at the lone CR.
      got.push_back(std::to_string(r["start"]["line"].get<int>()) + ":" + std::to_string(r["start"]["character"].get<int>()) + "-" +
                    std::to_string(r["end"]["line"].get<int>()) + ":" + std::to_string(r["end"]["character"].get<int>()) + " " +
                    d["code"].get<std::string>());
    }
    EXPECT_EQ(got, c.diagnostics);
  }
  // The table compares places and codes but not messages, so the wording is checked here, in a
  // document whose labels mode comes from its header.
  EXPECT_EQ(Session("# lintora -l\n@a: PRINT\nGOSUB @b\n").Diagnostics()[0]["message"], "undefined label @b: no line starts with @b:");
}

TEST(LanguageServer, ReadsTheHeaderAsLintoraReadsItsCommandLine) {
  const std::string genie_only = "10 COLOUR 3\n";
  EXPECT_EQ(Session("# lintora -t 3\n" + genie_only).Diagnostics().size(), 0u) << "-t 3 is the Colour Genie, as for lintora";
  const Json glued = Session("# lintora -t2\n" + genie_only).Diagnostics();
  // back() is called on this array next, which needs at least one element.
  ASSERT_FALSE(glued.empty());
  // Looks at the diagnostic published last and leaves open whether others come before it.
  EXPECT_EQ(glued.back()["code"], "header") << "lintora refuses -t2: so does the header, and says so";
  EXPECT_EQ(Session("\n# lintora -t 2\n" + genie_only).Diagnostics().size(), 0u) << "after a blank first line";
  // The name and -t 2 stand inside a sentence here, which makes no header. The server stays with
  // the Laser, and COLOUR is a finding again.
  EXPECT_NE(Session("# Written for lintora -t 2 users\n" + genie_only).Diagnostics().size(), 0u);
}

// The protocol's states and codes: nothing before initialize, nothing but exit after shutdown.
TEST(LanguageServer, KeepsTheProtocolsOrder) {
  // No session is used, as its constructor sends initialize at once and the first state to check
  // is the one before it.
  LanguageServer server;
  // Gives the last message sent for the input, or null when nothing came, as may happen with a
  // notification such as exit.
  auto take = [&](const std::string& message) {
    const std::vector<std::string> sent = server.Handle(message);
    return sent.empty() ? Json() : Json::parse(sent.back());
  };
  const std::string hover =
      R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///p.bas"},"position":{"line":0,"character":0}}})";
  // The same hover request is sent three times, and its error code tells the state: -32002 before
  // initialize, -32602 once the server runs but has no such document, -32600 after shutdown.
  EXPECT_EQ(take(hover)["error"]["code"], -32002) << "before initialize";
  EXPECT_TRUE(take(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})").contains("result"));
  EXPECT_EQ(take(R"({"jsonrpc":"2.0","id":3,"method":"initialize","params":{}})")["error"]["code"], -32600) << "a second initialize";
  // A method has to be a string, so 7 makes the message an invalid request. A well-formed name
  // that the server does not know gets -32601 instead, as two lines further on.
  EXPECT_EQ(take(R"({"jsonrpc":"2.0","id":4,"method":7})")["error"]["code"], -32600);
  EXPECT_EQ(take(hover)["error"]["code"], -32602) << "a document not open";
  EXPECT_EQ(take(R"({"jsonrpc":"2.0","id":5,"method":"textDocument/nothing","params":{}})")["error"]["code"], -32601);
  EXPECT_EQ(take(R"({"jsonrpc":"2.0","id":6,"method":"shutdown"})")["result"], nullptr);
  EXPECT_EQ(take(hover)["error"]["code"], -32600) << "after shutdown";
  // exit is a notification, so its effect is asked of the server object and not read from an
  // answer. The protocol gives status 0 when shutdown came before exit, as it did here.
  take(R"({"jsonrpc":"2.0","method":"exit"})");
  EXPECT_TRUE(server.Exited());
  EXPECT_EQ(server.ExitStatus(), 0);
}

// A header with no length, or a bad one, or a body too long, is passed over
// and the next message read.
TEST(LanguageServer, FramingPassesOverABadHeader) {
  const struct {
    const char* name;
    // The bytes as they arrive, with nothing between them and the good message that is written
    // next. In the first three cases no usable length is given, so the body with x runs straight
    // into the following header, and the reader has to find its way back from there.
    std::string stream;
  } kCases[] = {
      {"Content-Length: abc", "Content-Length: abc\r\n\r\n{\"x\":1}"},
      {"Content-Length: -5", "Content-Length: -5\r\n\r\n{\"x\":1}"},
      {"no Content-Length", "Content-Type: x\r\n\r\n{\"x\":1}"},
      {"longer than the server takes (here 16 bytes, 1 GiB in the program)", "Content-Length: 17\r\n\r\n" + std::string(17, ' ')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::FILE* stream = testing::TempStream();
    std::fwrite(c.stream.data(), 1, c.stream.size(), stream);
    // The good message has a body of 7 bytes, below the limit of 16 given to ReadMessage, whereas
    // the last case announces 17 and is over it by one.
    WriteMessage(stream, "{\"a\":1}");
    // A stream that was just written has to be repositioned before it may be read, and the reading
    // must start at its first byte.
    std::rewind(stream);
    std::FILE* err = testing::TempStream();
    std::string body;
    // A single call has to pass over the bad message and bring the good one. Returning false at
    // the bad header would end the server's input early, and returning its body is caught by the
    // next line.
    ASSERT_TRUE(ReadMessage(stream, body, err, 16));
    EXPECT_EQ(body, "{\"a\":1}");
    // false marks the end of the stream, so no part of the bad message was left over to be taken
    // for another one.
    EXPECT_FALSE(ReadMessage(stream, body, err, 16));
    // Passing over is not silent: something must have been written to err, whatever its wording.
    EXPECT_NE(testing::Drain(err), "");
    std::fclose(stream);
  }
}

TEST(LanguageServer, FramesMessagesByTheirLength) {
  std::FILE* stream = testing::TempStream();
  // Two messages back to back; the length in the first header is what tells where its body ends
  // and the next header begins.
  WriteMessage(stream, "{\"a\":1}");
  WriteMessage(stream, "{}");
  std::rewind(stream);
  std::string body;
  // The error stream and the size limit are left out here, so the function's defaults apply.
  ASSERT_TRUE(ReadMessage(stream, body));
  EXPECT_EQ(body, "{\"a\":1}");
  ASSERT_TRUE(ReadMessage(stream, body));
  EXPECT_EQ(body, "{}");
  EXPECT_FALSE(ReadMessage(stream, body));
  std::fclose(stream);
  Session s("10 END\n");
  // shutdown has to come before exit for the status checked below to be 0. Its result is null, as
  // the protocol has it.
  EXPECT_EQ(s.Request("shutdown", Json::object())["result"], nullptr);
  s.Notify("exit", Json::object());
  EXPECT_TRUE(s.server.Exited());
  EXPECT_EQ(s.server.ExitStatus(), 0);
}

}  // namespace
}  // namespace lintora
