// The language server's run on the machine: the code lens, the command
// lintora.run and its diagnostic of kind run, which goes at the next change.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/lsp_session.h"
#include "support/support.h"

namespace lintora {
namespace {

using Json = nlohmann::json;
// Drives the server's lintora.run command end to end: one test reads the code lens that offers it,
// the other runs a program that stops, then edits the document and runs it again. The session
// holds just the messages sent for its latest message, so the diagnostics have to be looked at
// before the next request. The %20 in the URI shows that the path is decoded, since the report
// names run me.bas.
constexpr const char* kUri = "file:///tmp/run%20me.bas";

struct Session : testing::LspSession {
  explicit Session(const std::string& text) : LspSession(kUri, text) {}

  // The diagnostics of kind run it published last.
  std::vector<Json> RunDiagnostics() const {
    std::vector<Json> found;
    const Json params = Sent("textDocument/publishDiagnostics");
    // An empty vector means either that nothing was published or that no diagnostic was of kind
    // run. A caller who must tell the two apart also asks Sent, as the check after the edit does.
    if (params.is_null()) return found;
    for (const Json& d : params["diagnostics"]) {
      if (d["code"] == "run") found.push_back(d);
    }
    return found;
  }
};

TEST(LanguageServerRun, OffersARunOnTheDocumentsMachineOnItsFirstLine) {
  for (const auto& [text, title] : {std::pair{"10 PRINT 1\n", "Run on the Laser"},
                                    {"# lintora -t 2\n10 PRINT 1\n", "Run on the Colour Genie"}}) {
    SCOPED_TRACE(title);
    Session s(text);
    const Json lenses = s.Request("textDocument/codeLens", {{"textDocument", {{"uri", kUri}}}})["result"];
    ASSERT_EQ(lenses.size(), 1u);
    EXPECT_EQ(lenses[0]["range"]["start"]["line"], 0);
    EXPECT_EQ(lenses[0]["command"]["title"], title);
    EXPECT_EQ(lenses[0]["command"]["command"], "lintora.run");
    EXPECT_EQ(lenses[0]["command"]["arguments"], Json::array({kUri, true}));
  }
}

TEST(LanguageServerRun, PutsWhereTheMachineStoppedOnItsLineUntilTheNextChange) {
  const std::string missing = testing::MissingForMachineRun("laser310");
  if (!missing.empty()) GTEST_SKIP() << missing;
  Session s("# stops at its third line\n10 PRINT \"A\"\n  20 FORI=1TO3:NEXT\n");
  const Json answer = s.Request("workspace/executeCommand", {{"command", "lintora.run"}, {"arguments", {kUri, true}}});
  ASSERT_TRUE(answer.contains("result")) << answer.dump();
  EXPECT_EQ(answer["result"]["status"], 1);
  EXPECT_EQ(answer["result"]["line"], 2);
  EXPECT_EQ(answer["result"]["basicLine"], 20);
  EXPECT_EQ(answer["result"]["said"],
            "/tmp/run me.bas:3:3: error: the machine stopped with ?SYNTAX ERROR in line 20 [run]");
  const std::vector<Json> stops = s.RunDiagnostics();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0]["range"]["start"], Json({{"line", 2}, {"character", 2}}));
  EXPECT_EQ(stops[0]["severity"], 1);
  EXPECT_EQ(stops[0]["message"], "the machine stopped with ?SYNTAX ERROR in line 20");
  const Json shown = s.Sent("window/showMessage");
  ASSERT_FALSE(shown.is_null());
  EXPECT_NE(shown["message"].get<std::string>().find("\n?SYNTAX ERROR IN 20\nREADY\n"), std::string::npos);

  // A change without a range replaces the whole text, which leaves a one-line program that runs to
  // its end.
  s.Notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", "10 PRINT \"A\"\n"}}}}});
  EXPECT_FALSE(s.Sent("textDocument/publishDiagnostics").is_null());
  EXPECT_TRUE(s.RunDiagnostics().empty()) << "the stop was the text before";
  const Json ready = s.Request("workspace/executeCommand", {{"command", "lintora.run"}, {"arguments", {kUri}}});
  EXPECT_EQ(ready["result"]["status"], 0);
  EXPECT_TRUE(ready["result"]["line"].is_null());
  EXPECT_TRUE(s.RunDiagnostics().empty());
}

}  // namespace
}  // namespace lintora
