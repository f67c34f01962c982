#include "list/listing.h"
#include "list/machine_view.h"
#include "tokenizer/encoder.h"
#include "tokenizer/typing.h"

#include <gtest/gtest.h>

#include <cctype>

#include "base/platform.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lintora/driver.h"
#include "files/vz_file.h"
#include "files/vz_reader.h"
#include "support/support.h"

namespace lintora {
namespace {

using testing::FatalMessage;
using testing::OpenBytes;
using testing::Unhex;

// The .vz file lintora writes for `source`, or empty when it refuses it.
std::vector<unsigned char> Converted(const std::string& source, int machine_tag, int use_labels = 0,
                                     bool as_typed = false) {
  // Every call starts from a fresh Run, so two files made from different sources share the same
  // default name and can be compared whole, header included.
  auto run = std::make_unique<Run>();
  run->settings.rules.machine = MachineOfTag(machine_tag);
  // Any value other than 0 turns labels on, which is why callers can pass -1.
  run->settings.rules.labels = use_labels;
  run->settings.rules.as_typed = as_typed;
  static std::FILE* silent = std::fopen(testing::kNullDevice, "w");
  run->conversion.warnings = silent;
  Announce(*run, silent);
  const int fd = OpenBytes(source);
  run->conversion.source.in.Attach(fd);
  std::vector<unsigned char> file;
  if (FatalMessage([&] { Convert(*run); }) == "(no error)") {
    std::FILE* out = testing::TempStream();
    WriteVzFile(out, run->conversion.image, run->settings.output.vz_name.data());
    const std::string bytes = testing::Drain(out);
    file.assign(bytes.begin(), bytes.end());
  }
  platform::Close(fd);
  return file;
}

// The listing of a .vz file as numbered source text, for lintora or with
// `as_typed` for lintora --as-typed; `inexact` counts lines that have no
// exact text.
std::string Listing(const std::vector<unsigned char>& file, int* inexact = nullptr, bool as_typed = false) {
  const VzProgram program = ReadVzProgram(file);
  EXPECT_EQ(program.error, "");
  // A header that does not name the Genie is listed as a Laser program.
  const Machine machine = program.header.machine == Machine::kGenie ? Machine::kGenie : Machine::kLaser;
  std::string text;
  for (const VzLine& line : program.lines) {
    const std::string number = std::to_string(line.number);
    const std::size_t room = 989 - number.size() - 1;
    const ListedLine listed = ListBody(file.data() + line.body, line.body_size, machine, room, {.as_typed = as_typed});
    // Adds to the caller's counter without clearing it, so the caller has to start it at 0.
    if (!listed.exact && inexact != nullptr) ++*inexact;
    if (!listed.exact && as_typed) {
      // What typing the text stores, beside the body, to show where they part.
      std::array<unsigned char, kOutBufSize> typed{};
      int n = 0;
      // A refusal leaves n at 0, and the report then shows the message in place of the bytes.
      // Otherwise n counts the closing zero of the line, which is left out of the dump.
      const std::string message = FatalMessage([&] { n = TypeStatement(listed.text.c_str(), machine, 0, typed, nullptr); });
      // Records the failure and goes on, so one run reports every line of the program that could
      // not be listed exactly.
      ADD_FAILURE() << "line " << number << " (" << listed.reason << "): " << listed.text << "\n  body  "
                    << testing::Hex(file.data() + line.body, line.body_size) << "\n  typed "
                    << (n > 0 ? testing::Hex(typed.data(), static_cast<std::size_t>(n - 1)) : message);
    }
    // Just one blank follows the number. Blanks that belong to the body are part of the text and
    // come after it, and a line with no text is its number alone.
    text += number + (listed.text.empty() ? "" : " " + listed.text) + "\n";
  }
  return text;
}

// A random statement text from the pieces a BASIC program is made of.
std::string RandomStatement(std::mt19937& rng, bool genie, bool escaped_quotes) {
  // Besides whole statements there are names that contain a keyword, such as premium and endx, and
  // keywords run into their neighbours, as in fori=1to10. These are the places where the listing
  // has to keep the same bytes from being read as other keywords.
  static const char* const kPieces[] = {
      "print", "PRINT ", "goto 10", "gosub 20", "for i=1 to 10", "next i", "if a>b then ", "else",
      ":", "a=b+1", "x = y * 2", "a^2", "a ^ 2", "2^3", "tab(5)", "tab(x)", "instr(a$,b$)", "1+sin(x)",
      "fori=1to10", "left$(a$,2)", "chr$(65)", "' note", "'x", "data 1,2,goto", "poke 30779,8",
      "color 2", "sound 20,3", "point(1,2)", "copy", "mode(1)", "rem", "remark", "premium=1", "and", "or",
      "not x", "<>", "<=", ">=", "=", "-", "/", "[", "usr(0)", "varptr(a)", "inkey$", "step 2",
      "a1", "zz", "q$", "ab(1)", "end", "endx", "@", "?", "#", "&", ";", ",", "(", ")", "12345", ".5",
  };
  static const char* const kExtended[] = {"colour 1", "fcolou 2", "circle 3", "renum", "nbgrd", "joy(1)",
                                          "plot 1,2", "fgr", "char 65", "call 1"};
  static const char* const kStringParts[] = {
      "hi", "HELLO", " ", "a b", "%a", "%*", "%+", "%%", "\\::", "\\ .", "\\!!", "\\''", "\\.:",
      "\\q", "print", "rem", ":", "'", "@", "x%*", "\\\\", "\t", "%?", "%@", "%1",
      // Escaped quotes, which keyword marking takes for quotes and the encoder does not.
      "%\"", "\\\"",
  };
  // Leaves off the last two parts, the escaped quotes, unless they are asked for. They therefore
  // have to stay at the end of the table.
  const std::size_t string_parts = std::size(kStringParts) - (escaped_quotes ? 0 : 2);
  std::string s;
  const int pieces = 1 + static_cast<int>(rng() % 6);
  for (int p = 0; p < pieces; ++p) {
    // Six draws in ten take a plain piece and one takes a comment. Draw 6 takes an extended Genie
    // keyword, but on the Laser it falls through to the string branch, which also has draws 7 and
    // 8.
    const unsigned choice = rng() % 10;
    if (choice < 6) {
      s += kPieces[rng() % std::size(kPieces)];
    } else if (choice < 7 && genie) {
      s += kExtended[rng() % std::size(kExtended)];
    } else if (choice < 9) {
      s += '"';
      const int parts = static_cast<int>(rng() % 5);
      for (int i = 0; i < parts; ++i) s += kStringParts[rng() % string_parts];
      // One string in five stays open, so the pieces after it become part of the string until
      // another quote comes.
      if (rng() % 5 != 0) s += '"';
    } else {
      s += rng() % 2 ? "rem " : "REM";
      const int parts = static_cast<int>(rng() % 4);
      for (int i = 0; i < parts; ++i) {
        s += rng() % 2 ? kPieces[rng() % std::size(kPieces)] : kStringParts[rng() % string_parts];
      }
      // All that follows REM is comment, so further pieces would add nothing new.
      break;
    }
    // Two times in three the next piece follows without a blank, so names, digits and keywords run
    // together across the pieces.
    if (rng() % 3 == 0) s += ' ';
  }
  return s;
}

// Random numbered programs for both machines, converted by lintora.
std::vector<std::pair<int, std::vector<unsigned char>>> GeneratedFiles(int count, bool escaped_quotes) {
  // The two kinds of program have seeds of their own, so each set is the same on every run.
  std::mt19937 rng(escaped_quotes ? 1222 : 20261222);
  std::vector<std::pair<int, std::vector<unsigned char>>> files;
  for (int round = 0; round < count; ++round) {
    const int machine_tag = round % 2 == 0 ? 1 : 2;
    std::string source;
    const int lines = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < lines; ++i) {
      // Lines are numbered 10, 20 and so on, up to 300 at most.
      source += std::to_string(10 * (i + 1)) + " " + RandomStatement(rng, machine_tag != 1, escaped_quotes) + "\n";
    }
    auto file = Converted(source, machine_tag);
    if (!file.empty()) files.emplace_back(machine_tag, std::move(file));  // a few lines are refused
  }
  return files;
}

TEST(ListBody, ConvertsBackToTheSameFileForGeneratedPrograms) {
  const auto files = GeneratedFiles(3000, false);
  // Refused sources are dropped without a word, so this makes sure enough files are left for the
  // loop to mean something.
  EXPECT_GT(files.size(), 2500u);
  for (const auto& [machine_tag, file] : files) {
    int inexact = 0;
    const std::string listing = Listing(file, &inexact);
    SCOPED_TRACE(listing);
    // Two separate checks: ListBody must itself call every line exact, and the next line proves
    // the claim by converting the listing.
    EXPECT_EQ(inexact, 0);
    EXPECT_EQ(Converted(listing, machine_tag), file);
  }
}

TEST(ListBody, FindsTextForAlmostEveryLineWithEscapedQuotes) {
  // An escaped quote sets keyword marking's idea of the strings apart from the
  // encoder's; the search for a text that converts back can then, rarely, fail,
  // and says so. A line it calls exact always converts back.
  const auto files = GeneratedFiles(3000, true);
  int lines = 0;
  int inexact = 0;
  for (const auto& [machine_tag, file] : files) {
    SCOPED_TRACE("machine " + std::to_string(machine_tag) + ", file of " + std::to_string(file.size()) + " bytes");
    const VzProgram program = ReadVzProgram(file);
    lines += static_cast<int>(program.lines.size());
    // Counted for each file apart from the total, because the comparison below depends on this
    // file alone.
    int missed = 0;
    const std::string listing = Listing(file, &missed);
    inexact += missed;
    // One inexact line is enough to make the whole file differ, so only files in which every line
    // was called exact are compared.
    if (missed == 0) {
      EXPECT_EQ(Converted(listing, machine_tag), file) << listing;
    }
  }
  EXPECT_GT(lines, 30000);
  // Allows one inexact line in a thousand, multiplied out to stay in whole numbers: 45 are allowed
  // for 45,000 lines, and 46 are too many.
  EXPECT_LE(inexact * 1000, lines) << inexact << " of " << lines << " lines";
}

// Random programs for lintora --as-typed: typed sources of every kind of
// piece, with blanks, numbered from 0 up to 65529, converted as typed; and
// line bodies of random bytes (all but 0x00, LF and Ctrl-Z, the bytes no
// line can hold), as a machine may hold them.
std::vector<std::pair<int, std::vector<unsigned char>>> GeneratedTypedFiles(int count) {
  std::mt19937 rng(65529);
  std::vector<std::pair<int, std::vector<unsigned char>>> files;
  for (int round = 0; round < count; ++round) {
    const int machine_tag = round % 2 == 0 ? 1 : 2;
    const int lines = 1 + static_cast<int>(rng() % 20);
    std::vector<int> numbers;
    for (int i = 0; i < lines; ++i) numbers.push_back(static_cast<int>(rng() % 65530));
    // Sorting and dropping repeats gives strictly rising numbers, as in a stored program. The
    // program may end up with fewer lines than were drawn.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // Two rounds of every four are typed sources and the other two are random bytes. The machine
    // changes every round, so both kinds are made for both machines.
    if (round % 4 < 2) {
      // Pieces where typing has rules of its own: ELSE with and without blanks, comments, DATA,
      // and words such as top and score that hold TO or OR.
      static const char* const kTyped[] = {"else", " ELSE ", "' a Note", "data big apple, -3", ":data x:",
                                           "go to 10", "?", "  ", "top=1", "score", "a%=50%", "%"};
      std::string source;
      for (int number : numbers) {
        std::string statement = RandomStatement(rng, machine_tag != 1, true);
        // Typed, a statement cannot begin with a digit: it would join the number.
        const std::size_t first = statement.find_first_not_of(' ');
        // Looks past the leading blanks, since a digit after them would still join the number. The
        // piece 12345 at the start becomes :12345.
        if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(statement[first]))) {
          statement.insert(0, ":");
        }
        if (rng() % 2) statement += kTyped[rng() % std::size(kTyped)];
        if (rng() % 3 == 0) statement += RandomStatement(rng, machine_tag != 1, true);
        source += std::to_string(number) + " " + statement + "\n";
      }
      auto file = Converted(source, machine_tag, 0, true);
      if (!file.empty()) files.emplace_back(machine_tag, std::move(file));
      continue;
    }
    auto run = std::make_unique<Run>();
    const int load = machine_tag == 1 ? 0x7AE9 : 0x5801;
    // These programs skip the converter: the image is started at the machine's load address and
    // the records are appended directly. The bodies can then hold bytes that no source was ever
    // turned into.
    StartImage(run->conversion.image, load);
    for (int number : numbers) {
      std::vector<unsigned char> body;
      // A body has at least one byte, because typing a number alone deletes the line and an empty
      // body has no typed text.
      const int size = 1 + static_cast<int>(rng() % 60);
      for (int i = 0; i < size; ++i) {
        unsigned char b;
        do {
          // One byte in four comes from characters that change how the bytes around them are read,
          // with the quote listed twice to open and close more strings. The rest can have any
          // value.
          b = static_cast<unsigned char>(rng() % 4 == 0 ? "\":\"'AB?E^[ "[rng() % 10] : rng() % 256);
        } while (b == 0x00 || b == '\n' || b == 0x1A || (i == 0 && b == ' '));
        body.push_back(b);
      }
      // The record needs its closing zero, and the size passed to AppendLineRecord includes it.
      body.push_back(0);
      AppendLineRecord(run->conversion.image, number, body.data(), static_cast<int>(body.size()));
    }
    std::FILE* out = testing::TempStream();
    WriteVzFile(out, run->conversion.image, "out.vz");
    const std::string bytes = testing::Drain(out);
    files.emplace_back(machine_tag, std::vector<unsigned char>(bytes.begin(), bytes.end()));
  }
  return files;
}

TEST(ListBodyAsTyped, ConvertsBackToTheSameFileForGeneratedPrograms) {
  const auto files = GeneratedTypedFiles(2000);
  // The 1,000 files of random bytes are never refused, so this demands that more than 900 of the
  // 1,000 typed sources convert.
  EXPECT_GT(files.size(), 1900u);
  for (const auto& [machine_tag, file] : files) {
    int inexact = 0;
    const std::string listing = Listing(file, &inexact, true);
    SCOPED_TRACE(listing);
    EXPECT_EQ(inexact, 0);
    const auto back = Converted(listing, machine_tag, 0, true);
    // Compared as hex, so that a failure prints something readable in place of raw bytes.
    EXPECT_EQ(testing::Hex(back.data(), back.size()), testing::Hex(file.data(), file.size()));
  }
}

TEST(ListBodyAsTyped, ConvertsBackToTheSameFileForTheExamplesAndTheTypedPrograms) {
  const auto sources = testing::ExamplesAndTypedFixtures({"hello.bas", "genie.bas", "guess.bas"});
  for (const auto& [path, machine_tag] : sources) {
    for (bool as_typed : {false, true}) {
      SCOPED_TRACE(path + " machine " + std::to_string(machine_tag) + (as_typed ? " as typed" : ""));
      // The guess.bas example is written with labels and needs them turned on; the typed program
      // of that name among the fixtures is numbered.
      const bool labels = path.find("guess.bas") != std::string::npos && path.find("fixtures") == std::string::npos;
      const auto file = Converted(testing::ReadFile(path), machine_tag, labels ? -1 : 0, as_typed);
      ASSERT_FALSE(file.empty());
      int inexact = 0;
      // The listing and the way back are as typed in both rounds, and only the first conversion
      // differs. A typed listing therefore has to reproduce files that were not made by typing as
      // well.
      EXPECT_EQ(Converted(Listing(file, &inexact, true), machine_tag, 0, true), file);
      EXPECT_EQ(inexact, 0);
    }
  }
}

TEST(ListBodyAsTyped, WritesBytesTypingWouldChangeByTheirValue) {
  // \{hh} stands for one byte by its hex value. A plain backslash keeps letters from joining into
  // a keyword: 54 4F 50 are the letters TOP, and without it the TO in them would become a keyword.
  // DB 55 54 is INP followed by the letters UT, written INP\UT so that it is not read as INPUT.
  const struct {
    const char* body;
    Machine machine;
    const char* text;
  } kCases[] = {
      // After the number and its blank: blanks stay, a digit would join the number.
      {"20 B2", Machine::kLaser, " PRINT"},
      {"31 41", Machine::kLaser, "\\{31}A"},
      {"20 20 35 41", Machine::kLaser, "  \\{35}A"},
      {"20 20", Machine::kLaser, "\\{20} "},
      {"09 35", Machine::kLaser, "\t5"},
      {"B2 22 0A 00 1A 22", Machine::kLaser, "PRINT\"\\{0A}\\{00}\\{1A}\""},
      {"41 27 42", Machine::kLaser, "A\\{27}B"},
      {"B2 22 0D", Machine::kLaser, "PRINT\"\\{0D}"},
      // A control byte or a byte above 0x7F has no character in a text file: by its value.
      {"B2 22 0D 41", Machine::kLaser, "PRINT\"\\{0D}A"},
      {"B2 22 5C", Machine::kLaser, "PRINT\"\\{5C}"},
      {"54 4F 50", Machine::kLaser, "\\TOP"},
      {"53 43 4F 52 45", Machine::kLaser, "SC\\ORE"},
      {"DB 55 54", Machine::kLaser, "INP\\UT"},
      {"B0 D8", Machine::kGenie, "\\{B0}INT"},
      {"B0 D8", Machine::kLaser, "\\{B0}INT"},
      {"88 20 41 3A 95 42", Machine::kLaser, "DATA A:\\{95}B"},
      {"B2 22 9F 41 22", Machine::kLaser, "PRINT\"\\{9F}A\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    const std::string bytes = Unhex(c.body);
    const ListedLine listed =
        ListBody(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), c.machine, 980, {.as_typed = true});
    // The reason is printed on failure, since it says why ListBody found no exact text.
    EXPECT_TRUE(listed.exact) << listed.reason;
    EXPECT_EQ(listed.text, c.text);
  }
  // No byte is read when the size is 0, so a null body is allowed here. The result is inexact with
  // a reason, although in the plain form an empty body is exact.
  const ListedLine empty = ListBody(nullptr, 0, Machine::kLaser, 980, {.as_typed = true});
  EXPECT_FALSE(empty.exact);
  EXPECT_EQ(empty.reason, "an empty line: a line number alone deletes the line typed in");
}

TEST(ListBody, ConvertsCarriageReturnsBackWhereverTheyStand) {
  // A lone CR stays a character of the line; one before the line end is kept
  // by a backslash and an empty continuation line.
  const struct {
    const char* name;
    // A CR right before the line feed would be taken as part of the line end. The backslash and
    // the empty line after it put something between the two without adding a character to the
    // line.
    const char* source;
  } kCases[] = {
      {"inside a string", "10 PRINT \"A\rB\"\n"},
      {"last in an open string", "10 PRINT \"A\r\\\n\n"},
      {"last in a comment", "10 REM A\r\\\n\n"},
      {"outside a string", "10 A=1\r:B=2\n"},
      {"a line of its own after it", "10 PRINT \"\r\\\n\n20 END\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int machine_tag : {1, 2}) {
      const auto file = Converted(c.source, machine_tag);
      ASSERT_FALSE(file.empty());
      // Without this check, a converter that dropped the CR would still pass the round trip.
      ASSERT_NE(std::find(file.begin(), file.end(), '\r'), file.end()) << "the CR is in the program";
      int inexact = 0;
      const std::string listing = Listing(file, &inexact);
      EXPECT_EQ(inexact, 0) << listing;
      EXPECT_EQ(Converted(listing, machine_tag), file) << listing;
    }
  }
}

TEST(ListBody, ConvertsBackToTheSameFileForTheExamples) {
  for (const char* name : {"hello.bas", "guess.bas", "genie.bas"}) {
    const std::string source = testing::ReadFile(std::string(LINTORA_EXAMPLES) + "/" + name);
    for (int machine_tag : {1, 2}) {
      SCOPED_TRACE(std::string(name) + " machine " + std::to_string(machine_tag));
      // The label source is converted with labels on, but Listing gives plain line numbers, so the
      // way back runs with labels off.
      const auto file = Converted(source, machine_tag, std::string(name) == "guess.bas" ? -1 : 0);
      ASSERT_FALSE(file.empty());
      int inexact = 0;
      EXPECT_EQ(Converted(Listing(file, &inexact), machine_tag), file);
      EXPECT_EQ(inexact, 0);
    }
  }
}

TEST(ListBody, SpellsLinesOutAsLintoraSourceText) {
  // Blanks can carry meaning in this text. On the Laser the power keyword D1 is written A ^ 2 and
  // the character 5E is written A^2, so the two convert back to different bytes. In a string, C8
  // C9 become lower-case letters and the block codes become backslash escapes: 80 is \:: and 8F is
  // \!!.
  const struct {
    const char* body;
    // One byte can be different keywords on the two machines, for example 96, which is COPY on the
    // Laser and TRON on the Genie.
    Machine machine;
    const char* text;
  } kCases[] = {
      {"B2 22 C8 C9 22 3A 8D 31 30", Machine::kLaser, "PRINT \"hi\":GOTO 10"},
      {"81 49 D5 31 BD 31 30", Machine::kLaser, "FOR I=1 TO 10"},
      {"41 D1 32", Machine::kLaser, "A ^ 2"},
      {"41 D1 32", Machine::kGenie, "A [ 2"},
      {"96 3A 97 3A 98 3A 9C 3A 9D 3A 9E 3A C6 28 31", Machine::kLaser, "COPY:COLOR:VERIFY:CRUN:MODE:SOUND:POINT(1"},
      {"96 3A 97 3A 98 3A 9C 3A 9D 3A 9E 3A C6 28 31", Machine::kGenie, "TRON:TROFF:DEFSTR:LINE:EDIT:ERROR:CHECK(1"},
      {"FF 91 31 3A FF 97", Machine::kGenie, "SOUND 1:VERIFY"},
      {"41 5E 32", Machine::kLaser, "A^2"},
      {"22 80 8E 8F C0 E2 22", Machine::kLaser, "\"\\::\\ .\\!!%@\xE2\""},
      {"FF 80 31 3A FF 93", Machine::kGenie, "COLOUR 1:RENUM"},
      {"3A 93 FB", Machine::kLaser, ":REM \xFB"},
      {"3A 95 31 30", Machine::kLaser, ":ELSE 10"},
      {"93 20 41 CD 22 C1 22", Machine::kLaser, "REM  A+\"a\""},
      {"", Machine::kLaser, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    const std::string body = Unhex(c.body);
    const ListedLine listed =
        ListBody(reinterpret_cast<const unsigned char*>(body.data()), body.size(), c.machine, 980);
    EXPECT_TRUE(listed.exact);
    EXPECT_EQ(listed.text, c.text);
  }
}

TEST(ListBody, SaysSoWhenNoSourceTextGivesTheBytes) {
  // 00, 0A and 1A are bytes a source line cannot hold, even in a string. In B2 20 41 the trouble
  // is the blank after PRINT: the converter drops blanks outside strings, so no plain text brings
  // it back.
  for (const char* body : {"41 00 42", "B2 20 41", "22 0A 22", "41 1A"}) {
    SCOPED_TRACE(body);
    const std::string bytes = Unhex(body);
    EXPECT_FALSE(ListBody(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), Machine::kLaser, 980).exact);
  }
}

TEST(ListBody, TakesAnyRoomAndNeverMoreTextThanALineHolds) {
  // A string of 1,100 letters: its text is longer than any line, whatever room the caller gives.
  const std::string bytes = "\x22" + std::string(1100, 'A') + "\x22";
  // The last room would be enough for the 1,102 characters, yet the answer is the same: the limit
  // of a line holds even when the caller offers more.
  for (const std::size_t room : {std::size_t{980}, std::size_t{1023}, std::size_t{5000}}) {
    SCOPED_TRACE(room);
    const ListedLine listed =
        ListBody(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), Machine::kLaser, room);
    EXPECT_FALSE(listed.exact);
    EXPECT_EQ(listed.reason, "the text is longer than a line may be");
  }
}

TEST(ShowBody, ListsCharacterForCharacterAsTheMachinesDo) {
  const struct {
    const char* body;
    Machine machine;
    bool reverse;
    const char* shown;
  } kCases[] = {
      {"3A 93 FB 20 48 49", Machine::kLaser, false, "' HI"},
      {"31 3A 95 32", Machine::kLaser, false, "1ELSE2"},
      // Without the colon before ELSE the Laser's LIST drops what stands
      // there instead (docs/machine-facts.md).
      {"8F 41 CA B2 31 95 B2 32", Machine::kLaser, false, "IFATHENPRINTELSEPRINT2"},
      {"95 32", Machine::kLaser, false, "ELSE2"},
      {"8F 41 CA B2 31 95 B2 32", Machine::kGenie, false, "IFATHENPRINT1ELSEPRINT2"},
      // The screens draw the exponent as an up arrow: the Laser's ^ and _ are
      // its up and left arrows, the Colour Genie's [ its up arrow
      // (docs/machine-facts.md, "The screens' characters").
      {"41 D1 32", Machine::kLaser, false, "A\u21912"},
      {"41 D1 32", Machine::kGenie, false, "A\u21912"},
      {"B2 22 5E 5F 5B 22", Machine::kLaser, false, "PRINT\"\u2191\u2190[\""},
      {"B2 22 5E 5F 5B 22", Machine::kGenie, false, "PRINT\"^_\u2191\""},
      {"93 41 5E 42", Machine::kLaser, false, "REMA\u2191B"},
      {"83 28 53 58 2C 36 33 29", Machine::kLaser, false, "SET(SX,63)"},
      {"96 3A 97 3A 98 3A 9C 3A 9D 3A 9E 3A C6 28 31", Machine::kLaser, false,
       "COPY:COLOR:VERIFY:CRUN:MODE:SOUND:POINT(1"},
      {"96 3A 97 3A 98 3A 9C 3A 9D 3A 9E 3A C6 28 31", Machine::kGenie, false,
       "TRON:TROFF:DEFSTR:LINE:EDIT:ERROR:CHECK(1"},
      {"FF 80 32 3A FF 91 37 2C 36 32", Machine::kGenie, false, "COLOUR2:SOUND7,62"},
      {"FF 80 32", Machine::kLaser, false, "{FF}END2"},
      // The ink of a Laser cell is its dark quarters: 0x80 (\::) is black, 0x8F (\!!) green.
      {"B2 22 80 8F 83 85 C1 22", Machine::kLaser, false, "PRINT\"\u2588 \u2580\u258C{A}\""},
      {"B2 22 C1 22", Machine::kLaser, true, "PRINT\"\x1b[7mA\x1b[27m\""},
      {"B2 22 C1 80 22", Machine::kGenie, false, "PRINT\"{C1}{80}\""},
      {"93 54 48 45 20 4C 4F 4F 50 CD 31", Machine::kLaser, false, "REMTHE LOOP+1"},
      {"B2 22 1B 0A 7F 22 3A 0D", Machine::kLaser, false, "PRINT\"{1B}{0A}{7F}\":{0D}"},
      // A literal brace is its code: the text {A}{41} is not an inverse A and a code.
      {"B2 22 7B 41 7D 7B 34 31 7D 22", Machine::kLaser, false, "PRINT\"{7B}A}{7B}41}\""},
      {"B2 22 C1 22 3A 7B", Machine::kLaser, false, "PRINT\"{A}\":{7B}"},
      {"41 D5 32 3A A1 41 8D 32 30", Machine::kLaser, false, "A=2:"},
      {"41 D5 32 3A A1 41 8D 32 30", Machine::kGenie, false, "A=2:ONAGOTO20"},
      // A ' stored alone: LIST takes back the four characters before it, as
      // though :REM stood there (docs/machine-facts.md).
      {"B2 31 FB 41 42 43", Machine::kLaser, false, "PR'ABC"},
      {"41 D5 31 32 33 34 35 FB 58 59", Machine::kLaser, false, "A=1'XY"},
      {"42 D5 31 3A FB 5A", Machine::kLaser, false, "'Z"},
      {"B2 22 41 42 43 44 22 FB 51", Machine::kGenie, false, "PRINT\"A'Q"},
      {"B2 31 FB 41 FB 42", Machine::kLaser, false, "'B"},
      {"88 31 FB 32", Machine::kLaser, false, "D'2"},
      {"B2 22 80 83 80 83 80 22 FB", Machine::kLaser, false, "PRINT\"\u2588\u2580'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    const std::string body = Unhex(c.body);
    const MachineLine line =
        ShowBody(reinterpret_cast<const unsigned char*>(body.data()), body.size(), c.machine, PersonStyle{c.reverse});
    EXPECT_EQ(line.text, c.shown);
    EXPECT_EQ(line.stopped_at >= 0, std::string(c.shown) == "A=2:") << "the Laser's LIST stops at a blanked code";
  }
}

// With fewer than four characters before a ' stored alone the machine shows
// what an earlier line left: the line is shown from the ', and said to be so.
TEST(ShowBody, SaysWhereTheMachineShowsWhatAnEarlierLineLeft) {
  const struct {
    const char* body;
    bool garbled;
  } kCases[] = {{"FB 58", true}, {"41 D5 31 FB 58", true}, {"41 D5 31 32 FB 58", false}, {"3A 93 FB 58", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    const std::string body = Unhex(c.body);
    for (const Machine machine : {Machine::kLaser, Machine::kGenie}) {
      const MachineLine line = ShowBody(reinterpret_cast<const unsigned char*>(body.data()), body.size(), machine, {});
      EXPECT_EQ(line.garbled, c.garbled);
      EXPECT_EQ(line.text, "'X");
    }
  }
}

TEST(ShowBody, DrawsEachBlockEscapeAsTheShapeItNames) {
  // \: \ (left half) is 0x85; -u must show the left half inked, as the source says.
  const struct {
    const char* escape;
    const char* shown;
  } kCases[] = {
      {"::", "\u2588"}, {"''", "\u2580"}, {"..", "\u2584"}, {": ", "\u258C"}, {" :", "\u2590"}, {"!!", " "},
      {"'.", "\u259A"}, {".'", "\u259E"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.escape);
    std::string text = std::string("\\") + c.escape;
    // The index 1 points past the backslash to the first of the two characters that name the
    // shape.
    const unsigned char code = BlockGraphic(text.c_str(), 1);
    // The quotes are needed because a code from 0x80 up is a block only inside a string; outside
    // it would be shown as a keyword.
    const unsigned char body[] = {'"', code, '"'};
    EXPECT_EQ(ShowBody(body, sizeof body, Machine::kLaser, {}).text, std::string("\"") + c.shown + "\"");
  }
}

}  // namespace
}  // namespace lintora
