// The programs on bytes in memory, as the page runs them: the same files and
// messages as the programs on files.
#include "web/web_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#endif

#include "support/support.h"

namespace lintora {
namespace {

using testing::ReadFile;
using testing::RunProgram;
using testing::TempDir;
using testing::Unhex;
using testing::WriteFile;

TEST(RunWebTool, GivesWhatTheProgramsGiveForTheSameInput) {
  TempDir dir;
  const std::string source = ReadFile(std::string(LINTORA_EXAMPLES) + "/genie.bas");
  WriteFile(dir.File("g.bas"), source);
  const auto converted = testing::RunLintora(dir.path(), {"-t", "2", "-n", "G", "-o", "g.vz", "g.bas"});
  ASSERT_EQ(converted.status, 0);
  const std::string vz = ReadFile(dir.File("g.vz"));

  const WebResult web = RunWebTool(WebTool::kConvert, {"-t", "2", "-n", "G"}, source, "g");
  EXPECT_EQ(web.status, 0);
  EXPECT_EQ(std::string(web.file.begin(), web.file.end()), vz);
  // The messages after the banner, which the page gets in UTF-8.
  const std::string after_banner = "Started.";
  EXPECT_EQ(web.messages.substr(web.messages.find(after_banner)),
            converted.err.substr(converted.err.find(after_banner)));

  const auto listed = RunProgram(LINTORA_LIST_BINARY, dir.path(), {"-u", "g.vz"});
  const WebResult list = RunWebTool(WebTool::kList, {"-u"}, vz, "g.vz");
  EXPECT_EQ(list.out, listed.out);

  const auto taped = RunProgram(LINTORA_TAPE_BINARY, dir.path(), {"-f", "wav", "g.vz"});
  const WebResult tape = RunWebTool(WebTool::kTape, {"-f", "wav"}, vz, "g.vz");
  EXPECT_EQ(std::string(tape.file.begin(), tape.file.end()), ReadFile(dir.File("g.wav")));
  EXPECT_EQ(tape.messages, taped.err);

  WriteFile(dir.File("p.bas"), "10 ? \"HI\"\n");
  const auto checked = RunProgram(LINTORA_CHECK_BINARY, dir.path(), {"--fix", "p.bas"});
  const WebResult check = RunWebTool(WebTool::kCheck, {"--fix"}, "10 ? \"HI\"\n", "p.bas");
  EXPECT_EQ(check.status, checked.status);
  EXPECT_EQ(std::string(check.file.begin(), check.file.end()), checked.out);
  EXPECT_EQ(check.messages, checked.err);

  // lintora-renumber's source, as its standard output gives it.
  const WebResult renumbered = RunWebTool(WebTool::kRenumber, {"-s", "100", "-i", "5"}, "5 GOTO 7\n7 GOTO 5\n", "r.bas");
  EXPECT_EQ(renumbered.status, 0);
  EXPECT_EQ(std::string(renumbered.file.begin(), renumbered.file.end()), "100 GOTO 105\n105 GOTO 100\n");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(RunWebTool, AnswersWithAMessageWhenMemoryRunsOut) {
#if defined(_WIN32)
  GTEST_SKIP() << "POSIX only: a child with a memory limit";
#else
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
  const std::string input(64 << 20, 'A');  // made before the limit, copied after it
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The address space in use, and 32 MiB more: the copy of the input does not fit.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (32 << 20);
    const struct rlimit limit = {room, room};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
    try {
      const WebResult web = RunWebTool(WebTool::kConvert, {}, input, "p");
      ::_exit(web.status == 2 && web.messages == "out of memory\n" ? 0 : 3);
    } catch (...) {
      ::_exit(5);  // the failure did not reach the page as a message
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the run ended with signal " << WTERMSIG(status) << ", not an answer";
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(RunWebTool, GivesTheKeywordsAsTheChosenModeStoresThem) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string line;
    const char* tokens;  // at, length, code: what the page colours
  } kCases[] = {
      // Typed in, the machine finds FOR and TO in FORI=1TO3 (docs/machine-facts.md).
      {"as typed", {"-t", "1", "--as-typed"}, "10 FORI=1TO3:PRINT I", "3 3 129\n7 1 213\n9 2 189\n13 5 178\n"},
      // lintora's own marking leaves FORI letters, as it stores them (and codes TO between digits);
      // its encoder codes the operators.
      {"lintora's own", {"-t", "1"}, "10 FORI=1TO3:PRINT I", "7 1 213\n9 2 189\n13 5 178\n"},
      {"lintora's own, words apart", {"-t", "1"}, "10 FOR I=1 TO 3", "3 3 129\n8 1 213\n11 2 189\n"},
      {"a Colour Genie word", {"-t", "2"}, "10 COLOUR 1", "3 6 256\n"},
      // In DATA text lintora codes keywords too, where typing keeps the letters.
      {"DATA, lintora's own", {"-t", "1"}, "10 DATA ON,TO", "3 4 136\n8 2 161\n11 2 189\n"},
      {"DATA, as typed", {"-t", "1", "--as-typed"}, "10 DATA ON,TO", "3 4 136\n"},
      {"nothing in a comment or a string", {"-t", "1"}, "10 PRINT \"TO\":REM TO+1", "3 5 178\n14 3 147\n"},
      {"? typed is PRINT", {"-t", "1", "--as-typed"}, "10 ?1", "3 1 178\n"},
      {"GO TO typed", {"-t", "1", "--as-typed"}, "10 GO TO 20", "3 5 141\n"},
      {"a line longer than lintora takes", {"-t", "1"}, "10 PRINT " + std::string(1020, 'A'), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunWebTool(WebTool::kTokens, c.options, c.line, "").out, c.tokens);
  }
}

// The hover of each keyword of a line has the language server's words: its
// word and code on the machine chosen, and what it does there.
TEST(RunWebTool, GivesTheKeywordHelpOfALine) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string line;
    const char* data;
  } kCases[] = {
      {"the Laser", {"-t", "1"}, "10 PRINT 1",
       R"({"problem":null,"keywords":[{"at":3,"length":5,"word":"PRINT","listed":"code B2 on the Laser; its LIST shows )"
       R"(PRINT","does":"writes values to the screen; @ a place, TAB( a column, ; and , between items"}]})"},
      // The Laser's SOUND is its own word for the code of ERROR; the Colour Genie's is an extended keyword.
      {"the Laser's SOUND", {"-t", "1"}, "10 SOUND 20,3", R"({"problem":null,"keywords":[{"at":3,"length":5,)"
       R"("word":"SOUND","listed":"code 9E on the Laser; its LIST shows SOUND","does":"plays a note: SOUND pitch,length"}]})"},
      {"the Colour Genie's SOUND", {"-t", "2"}, "10 SOUND 7,63", R"({"problem":null,"keywords":[{"at":3,"length":5,)"
       R"("word":"SOUND","listed":"code FF 91 on the Colour Genie; its LIST shows SOUND","does":"writes a value to a )"
       R"(register of the sound chip: SOUND register,value"}]})"},
      {"a code the Laser leaves blank", {"-t", "1"}, "10 ON A GOTO 20", R"({"problem":null,"keywords":[{"at":3,)"
       R"("length":2,"word":"ON","listed":"code A1 on the Laser; its table leaves the code blank, so its LIST cuts the )"
       R"(line there","does":"goes to the n-th line of the list after GOTO or GOSUB; ON ERROR GOTO line handles errors"},)"
       R"({"at":8,"length":4,"word":"GOTO","listed":"code 8D on the Laser; its LIST shows GOTO","does":"goes on at the )"
       R"(line named"}]})"},
      {"no keyword", {"-t", "1"}, "10 A", R"({"problem":null,"keywords":[]})"},
      // After PEEK( and POKE, what the machine keeps at the address, as the language server tells it.
      {"the Laser's PEEK of a pointer", {"-t", "1"}, "10 A=PEEK(30885)", R"({"problem":null,"keywords":[{"at":4,)"
       R"("length":1,"word":"=","listed":"code D5 on the Laser; its LIST shows =","does":"equal to; in LET, gives the )"
       R"(value"},{"at":5,"length":4,"word":"PEEK","listed":"code E5 on the Laser; its LIST shows PEEK","does":"the )"
       R"j(byte at a memory address","address":"0x78A5: the pointer to the start of BASIC (low byte first)"}]})j"},
      {"the Colour Genie's POKE of USR's address", {"-t", "2"}, "10 POKE 16526,48", R"({"problem":null,"keywords":[)"
       R"({"at":3,"length":4,"word":"POKE","listed":"code B1 on the Colour Genie; its LIST shows POKE","does":"writes )"
       R"j(a byte to memory: POKE address,byte","address":"0x408E: the address USR calls (low byte first)"}]})j"},
      // The same address read and written: the Laser's keyboard, and its output latch.
      {"the Laser's POKE of the latch", {"-t", "1"}, "10 POKE 26624,8", R"({"problem":null,"keywords":[{"at":3,)"
       R"("length":4,"word":"POKE","listed":"code B1 on the Laser; its LIST shows POKE","does":"writes a byte to )"
       R"(memory: POKE address,byte","address":"0x6800: the output latch: the speaker, the cassette output, the screen )"
       R"(mode and its background"}]})"},
      // The Laser's screen is not the Colour Genie's: no note there.
      {"the Colour Genie's POKE of an address of no note", {"-t", "2"}, "10 POKE 28672,1", R"({"problem":null,)"
       R"("keywords":[{"at":3,"length":4,"word":"POKE","listed":"code B1 on the Colour Genie; its LIST shows POKE",)"
       R"("does":"writes a byte to memory: POKE address,byte"}]})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunWebTool(WebTool::kKeywordHelp, c.options, c.line, "").data, c.data);
  }
}

TEST(RunWebTool, GivesTheErrorMessageAndNoFile) {
  const WebResult web = RunWebTool(WebTool::kConvert, {}, "10 END\nPRINT\n", "p");
  EXPECT_EQ(web.status, 1);
  EXPECT_TRUE(web.file.empty());
  EXPECT_EQ(testing::Tail(web.messages, 28), "line 2: missing line number\n");
}

// What the page words itself comes as data, never to be read out of a message.
TEST(RunWebTool, GivesTheResultAsData) {
  const struct {
    const char* name;
    WebTool tool;
    std::vector<std::string> options;
    std::string input;
    const char* data;
  } kCases[] = {
      {"an undefined label", WebTool::kConvert, {"-l"}, "@a:\nGOTO @nowhere\n",
       R"({"problem":{"id":"undefined-label","line":2,"name":"nowhere","size":0,"limit":0,)"
       R"("message":"line 2: undefined label\n"},"warnings":[],)"
       R"("memories":[{"model":"Laser 200","room":5399},{"model":"Laser 310","room":15639}]})"},
      {"numbers past 9999", WebTool::kConvert, {"-l", "-s", "9990", "-i", "5"}, "END\nEND\nEND\n",
       R"({"problem":{"id":"numbers-past-9999","line":3,"name":"","size":10000,"limit":9999,)"
       R"("message":"Generated line number is >9999 - try using `-s 1 -i 1'\n"},"warnings":[],)"
       R"("memories":[{"model":"Laser 200","room":5399},{"model":"Laser 310","room":15639}]})"},
      {"a warning", WebTool::kConvert, {"--as-typed"}, "10 END\n10 STOP\n",
       R"({"problem":null,"warnings":[{"line":2,"text":"line 10 again; typed in, it replaces the line 10 before it",)"
       R"("id":"typed-replaces-line","detail":"10"}],)"
       R"("memories":[{"model":"Laser 200","room":5399},{"model":"Laser 310","room":15639}]})"},
      {"an unknown escape, with its id and character", WebTool::kConvert, {}, "10 PRINT \"[\\]\"\n",
       R"({"problem":null,"warnings":[{"line":1,"text":"unknown escape `]', inserting literally","id":"unknown-escape",)"
       R"("detail":"]"}],"memories":[{"model":"Laser 200","room":5399},{"model":"Laser 310","room":15639}]})"},
      {"a finding and its fix", WebTool::kCheck, {}, "10 ?1\n",
       R"({"problem":null,"findings":[{"kind":"question","line":1,"column":4,"severity":"warning","stops":"if-reached",)"
       R"("error":"?SYNTAX ERROR","message":"? is stored as a character, )"
       R"(not as PRINT as typing stores it; the machine stops with ?SYNTAX ERROR here","fixable":true}],)"
       R"("edits":[{"offset":3,"erase":1,"insert":[80,82,73,78,84]}],"fixes_dropped":false,"numbers":[[1,10]]})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunWebTool(c.tool, c.options, c.input, "p").data, c.data);
  }
  const WebResult converted = RunWebTool(WebTool::kConvert, {"-n", "HI"}, "10 PRINT\n", "p");
  const std::string vz(converted.file.begin(), converted.file.end());
  EXPECT_EQ(RunWebTool(WebTool::kList, {}, vz, "p.vz").data,
            R"({"problem":null,"summary":{"machine":"Laser 100/200","name":"HI","load_address":31465,"size":8,)"
            R"("end_address":31473,"lines":1,"broken":false,"fits":[{"model":"Laser 200","top":36863,"fits":true},)"
            R"({"model":"Laser 310","top":47103,"fits":true}]},"notes":[]})");
  // What the listing tells of a line, as data too.
  const std::string header(converted.file.begin(), converted.file.begin() + 24);
  const std::string blanked = header + Unhex("F1 7A 0A 00 B2 20 41 00 00 00");  // 10 PRINT A with a blank: no source gives it
  EXPECT_NE(RunWebTool(WebTool::kList, {}, blanked, "p.vz").data.find(
                R"("notes":[{"number":10,"id":"not-exact","detail":"blanks outside strings, which the conversion drops"}])"),
            std::string::npos);
  // An error of lintora-list's file, with its id, the record's offset and its line.
  std::string broken = vz;
  broken[24] = 0x01;  // the first link points back
  const std::string link = R"({"problem":{"id":"vz-link-not-forward","line":0,"name":"","size":24,"limit":10,)";
  EXPECT_EQ(RunWebTool(WebTool::kList, {}, broken, "p.vz").data.substr(0, link.size()), link);
  const std::string short_file = R"({"problem":{"id":"vz-too-short","line":0,"name":"","size":10,"limit":24,)";
  EXPECT_EQ(RunWebTool(WebTool::kList, {}, vz.substr(0, 10), "p.vz").data.substr(0, short_file.size()), short_file);
  // lintora-tape's errors with their ids too: a Laser name too long for its tape.
  const std::string long_name =
      R"({"problem":{"id":"tape-name-too-long","line":0,"name":"ABCDEFGHIJKLMNOPQ","size":17,"limit":16,)";
  EXPECT_EQ(RunWebTool(WebTool::kTape, {"-n", "abcdefghijklmnopq"}, vz, "p.vz").data.substr(0, long_name.size()),
            long_name);
  EXPECT_EQ(RunWebTool(WebTool::kTape, {"-f", "cas"}, vz, "p.vz").data,
            R"({"problem":null,"tape":{"machine":"Laser 100/200","name":"HI","load_command":"CLOAD \"HI\""}})");
}

// lintora-list's refusals of its options come with ids and the option as
// data, for the page to word them: an option error with no id would reach the
// page as the program's own message.
TEST(RunWebTool, GivesTheListersOptionErrorsAsData) {
  const WebResult converted = RunWebTool(WebTool::kConvert, {"-n", "HI"}, "10 PRINT\n", "p");
  const std::string vz(converted.file.begin(), converted.file.end());
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* problem;
  } kCases[] = {
      {"an unknown letter", {"-x"}, R"({"problem":{"id":"unknown-option","line":0,"name":"-x",)"},
      {"an unknown long option", {"--colour"}, R"({"problem":{"id":"unknown-option","line":0,"name":"--colour",)"},
      {"a long option with a value it does not take", {"--codes=1"},
       R"({"problem":{"id":"option-takes-no-value","line":0,"name":"--codes",)"},
      {"--codes without -u", {"--codes"}, R"({"problem":{"id":"codes-without-u","line":0,"name":"",)"},
      {"-u with --labels", {"-u", "--labels"}, R"({"problem":{"id":"u-with-labels","line":0,"name":"",)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const WebResult web = RunWebTool(WebTool::kList, c.options, vz, "p.vz");
    EXPECT_EQ(web.status, 1);
    EXPECT_EQ(web.data.substr(0, std::string(c.problem).size()), c.problem);
  }
}

// The page runs each program on its own command line: it refuses what the
// program refuses, with the program's message, where it once took options of
// its own reading (-t 3, a lone -f, -x, a second file).
TEST(RunWebTool, RefusesWhatTheProgramsRefuse) {
  TempDir dir;
  WriteFile(dir.File("g.bas"), "10 PRINT 1\n");
  ASSERT_EQ(testing::RunLintora(dir.path(), {"-o", "g.vz", "g.bas"}).status, 0);
  const std::string vz = ReadFile(dir.File("g.vz"));
  WriteFile(dir.File("p.bas"), "10 PRINT 1\n");
  const struct {
    const char* name;
    WebTool tool;
    const char* binary;
    std::vector<std::string> options;
    const char* operand;
  } kCases[] = {
      {"tape -t 3", WebTool::kTape, LINTORA_TAPE_BINARY, {"-t", "3"}, "g.vz"},
      {"tape, a lone -f", WebTool::kTape, LINTORA_TAPE_BINARY, {"-f"}, "g.vz"},
      {"tape -f mp3", WebTool::kTape, LINTORA_TAPE_BINARY, {"-f", "mp3"}, "g.vz"},
      {"list -x", WebTool::kList, LINTORA_LIST_BINARY, {"-x"}, "g.vz"},
      {"list, two files", WebTool::kList, LINTORA_LIST_BINARY, {"other.vz"}, "g.vz"},
      {"check -W no-such", WebTool::kCheck, LINTORA_CHECK_BINARY, {"-W", "no-such"}, "p.bas"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back(c.operand);
    const auto program = RunProgram(c.binary, dir.path(), args);
    const WebResult web = RunWebTool(c.tool, c.options, c.tool == WebTool::kCheck ? "10 PRINT 1\n" : vz, c.operand);
    EXPECT_NE(program.status, 0);
    EXPECT_EQ(web.status, program.status);
    EXPECT_EQ(web.messages, program.err);
    EXPECT_TRUE(web.file.empty());
  }
}

}  // namespace
}  // namespace lintora
