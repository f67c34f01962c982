// Renumbering: every line number a statement names moves with its line, the
// rest of the text stays byte for byte, and what renumbering cannot follow is
// refused with the line named.
#include "renumber/program_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/limits.h"
#include "base/platform.h"
#include "files/file_store.h"
#include "renumber/renumber_command.h"
#include "support/support.h"

namespace lintora {
namespace {

// The index in the program of the line each name names.
std::vector<std::size_t> Targets(const ProgramLines& program) {
  std::vector<std::size_t> targets;
  for (const LineName& name : program.names) {
    std::size_t k = 0;
    while (k < program.lines.size() && program.lines[k].number != name.number) ++k;
    targets.push_back(k);
  }
  return targets;
}

// The text with every line number and every name of a line taken out.
std::string WithoutNumbers(const std::string& text, const ProgramLines& program) {
  std::vector<SourceSpan> spans;
  for (const ProgramLine& line : program.lines) spans.push_back(line.at);
  for (const LineName& name : program.names) spans.push_back(name.at);
  std::sort(spans.begin(), spans.end(), [](const SourceSpan& a, const SourceSpan& b) { return a.offset < b.offset; });
  std::string out;
  std::uint64_t at = 0;
  for (const SourceSpan& s : spans) {
    out.append(text, at, s.offset - at);
    out += '#';
    at = s.offset + s.length;
  }
  return out + text.substr(at);
}

// Programs of every kind of reference, renumbered from a random first line by
// a random step: each still converts, names the same lines in the same
// places, and differs only in its numbers.
TEST(Renumber, KeepsEveryJumpOfGeneratedPrograms) {
  std::mt19937 random(20261226);
  const char* const kLaser[] = {"GOTO %", "GOSUB %", "IF A THEN %", "IF A THEN % ELSE %", "IF A,%",
                                "IF A=1 THEN PRINT \"GOTO 5\":GOTO %", "ON A GOTO %,%,%", "ON A GOSUB %,%",
                                "RUN %", "LIST %-%", "LLIST %", "PRINT 1:GOTO %:REM GOTO 77", "DATA 5,6:GOTO %",
                                "IF A THEN IF B THEN % ELSE % ELSE %", "A=1", "DELETE %-%", "RESUME %",
                                "IF MID$(A$,1,1)=\"A\",% ELSE RESUME %"};
  const char* const kGenie[] = {"RESUME %", "EDIT %", "DELETE %-%", "ON A GOTO %,%", "IF A GOTO %"};
  for (int program_index = 0; program_index < 60; ++program_index) {
    const bool genie = program_index % 3 == 2;
    const int lines = 1 + static_cast<int>(random() % 40);
    std::vector<int> numbers;
    int number = 1 + static_cast<int>(random() % 50);
    for (int i = 0; i < lines; ++i) {
      numbers.push_back(number);
      number += 1 + static_cast<int>(random() % 90);
    }
    std::string source;
    for (int i = 0; i < lines; ++i) {
      std::string statement = genie && random() % 2 == 0 ? kGenie[random() % std::size(kGenie)]
                                                         : kLaser[random() % std::size(kLaser)];
      for (std::size_t at; (at = statement.find('%')) != std::string::npos;) {
        statement.replace(at, 1, std::to_string(numbers[random() % numbers.size()]));
      }
      source += (random() % 4 == 0 ? "  " : "") + std::to_string(numbers[static_cast<std::size_t>(i)]) + " " +
                statement + (random() % 3 == 0 ? "\r\n" : "\n");
    }
    const Machine machine = genie ? Machine::kGenie : Machine::kLaser;
    const int first = 1 + static_cast<int>(random() % 100);
    const int step = 1 + static_cast<int>(random() % 20);
    SCOPED_TRACE("program " + std::to_string(program_index) + " from " + std::to_string(first) + " by " +
                 std::to_string(step) + ":\n" + source);
    ProgramLines before;
    try {
      before = ReadProgramLines(source, machine);
    } catch (const FatalError& error) {
      FAIL() << error.what();
    }
    ASSERT_EQ(before.lines.size(), static_cast<std::size_t>(lines));
    std::string renumbered;
    try {
      renumbered = Renumbered(source, machine, before, NumberFrom(before, first, step), false);
    } catch (const FatalError& error) {
      FAIL() << error.what();
    }
    const ProgramLines after = ReadProgramLines(renumbered, machine);
    ASSERT_EQ(after.lines.size(), before.lines.size());
    for (std::size_t i = 0; i < after.lines.size(); ++i) {
      EXPECT_EQ(after.lines[i].number, first + static_cast<int>(i) * step);
    }
    EXPECT_EQ(Targets(after), Targets(before));
    EXPECT_EQ(WithoutNumbers(renumbered, after), WithoutNumbers(source, before));
  }
}

// The references the conversion's reading finds, the ones the Laser runs
// though its table leaves their words blank among them.
TEST(Renumber, RenumbersEveryLineAndReferenceTheConversionReads) {
  const struct {
    const char* name;
    const char* source;
    const char* renumbered;
  } kCases[] = {
      {"IF's comma for THEN", "10 IF A = 1, 11\n11 END\n", "100 IF A = 1, 110\n110 END\n"},
      {"DELETE and RESUME", "10 DELETE 50-60\n20 RESUME 50\n50 END\n60 END\n",
       "100 DELETE 120-130\n110 RESUME 120\n120 END\n130 END\n"},
      {"a form feed and a lone CR before a number", "10 END\n\f20 GOTO 10\n\r\v30 GOTO 20\n",
       "100 END\n\f110 GOTO 100\n\r\v120 GOTO 110\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramLines program = ReadProgramLines(c.source, Machine::kLaser);
    EXPECT_EQ(Renumbered(c.source, Machine::kLaser, program, NumberFrom(program, 100, 10), false), c.renumbered);
  }
}

// A short line of binary junk is no UTF-16 text: it converts, and so does
// what renumbering makes of it.
TEST(Renumber, TakesAShortLineOfBinaryJunkAsLintoraDoes) {
  const std::string source("110\0\x06\0\x04", 7);
  const ProgramLines program = ReadProgramLines(source, Machine::kLaser);
  EXPECT_EQ(testing::Hex(Renumbered(source, Machine::kLaser, program, NumberFrom(program, 1, 1), false)), "31 00 06 00 04");
}

TEST(Renumber, NamesWhatItCannotFollow) {
  const struct {
    const char* name;
    const char* source;
    int first;
    int step;
    const char* why;
  } kCases[] = {
      {"a computed GOTO", "10 END\n20 GOTO A*10\n", 10, 10,
       "line 20 (input line 2): GOTO A*10 goes to a line it computes, which renumbering cannot follow (-c leaves it "
       "as it is)"},
      {"a line the program does not have", "10 GOSUB 99\n", 10, 10,
       "line 10 (input line 1) names line 99, which the program does not have"},
      {"a number written over a continued line", "1\\\n20 END\n", 10, 10,
       "line 120 (input line 1): a line number is written over a continued line, which renumbering cannot follow"},
      {"lintora's own refusal", "10 END\n10 GOTO 10\n", 10, 10, "line 2: line no. not greater than previous one\n"},
      {"lines that end in CR alone", "10 GOTO 20\r20 END\r", 10, 10,
       "line 1: the file's lines end in CR alone: save it with LF or CR LF line ends\n"},
      {"past the last line", "10 END\n20 END\n", 9990, 10,
       "numbering from 9990 by 10 would number line 20 10000, past lintora's last line, 9999"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      const ProgramLines program = ReadProgramLines(c.source, Machine::kLaser);
      Renumbered(c.source, Machine::kLaser, program, NumberFrom(program, c.first, c.step), false);
      ADD_FAILURE() << "renumbered";
    } catch (const FatalError& error) {
      EXPECT_EQ(std::string(error.what()), c.why);
    }
  }
  // Asked to, it leaves a computed line as it stands.
  const std::string source = "10 END\n20 GOTO A*10:GOTO 10\n";
  const ProgramLines program = ReadProgramLines(source, Machine::kLaser);
  EXPECT_EQ(Renumbered(source, Machine::kLaser, program, NumberFrom(program, 100, 5), true),
            "100 END\n105 GOTO A*10:GOTO 100\n");
}

// From a descriptor the source is kept as it is read, every byte of it (a
// Ctrl-Z and what follows included), and a line lintora refuses stops the
// reading there.
TEST(Renumber, ReadsADescriptorAsTheConversionDoesKeepingEveryByte) {
  const std::string input = "10 END\n#" + std::string(100000, 'x') + "\n20 GOTO 10\n\x1A junk 10\n";
  int fd = testing::OpenBytes(input);
  std::string source;
  const ProgramLines program = ReadProgramLinesFrom(fd, Machine::kLaser, source);
  platform::Close(fd);
  EXPECT_EQ(source, input);
  ASSERT_EQ(program.lines.size(), 2u);
  EXPECT_EQ(Renumbered(source, Machine::kLaser, program, NumberFrom(program, 100, 10), false),
            "100 END\n#" + std::string(100000, 'x') + "\n110 GOTO 100\n\x1A junk 10\n");

  fd = testing::OpenBytes("10 END\n20 REM " + std::string(3000000, 'x') + "\n");
  EXPECT_EQ(testing::FatalMessage([&] { ReadProgramLinesFrom(fd, Machine::kLaser, source); }),
            "line 2: line too big for input buffer\n");
  platform::Close(fd);
  EXPECT_LE(source.size(), 2 * static_cast<std::size_t>(kIoBlockSize)) << "the rest of the line is not read";
}

struct Ran {
  int status = -1;
  std::string out, err;
};

Ran Renumber(HeldFiles& files, std::vector<std::string> words) {
  words.insert(words.begin(), "lintora-renumber");
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  Ran r;
  std::FILE* out = testing::TempStream();
  std::FILE* err = testing::TempStream();
  try {
    r.status = RunLintoraRenumber(static_cast<int>(words.size()), argv.data(), out, err, files);
  } catch (const FatalError& error) {
    r.status = error.status();
    std::fputs(error.what(), err);
  }
  r.out = testing::Drain(out);
  r.err = testing::Drain(err);
  return r;
}

// GO TO is GOTO typed in, but lintora stores the name GO and TO: no jump, so
// its number stays, and renumbering says so where it stands.
TEST(Renumber, WarnsOfAGoToThatIsNoJumpInLintorasFile) {
  HeldFiles files;
  files.files["p.bas"] = "10 END\n20 GO TO 10:PRINT \"GO TO 10\"\n30 IF A THEN GO TO 20 ELSE GOTO 10\n40 XGO TO 5\n";
  const Ran r = Renumber(files, {"-s", "100", "p.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "100 END\n110 GO TO 10:PRINT \"GO TO 10\"\n120 IF A THEN GO TO 20 ELSE GOTO 100\n130 XGO TO 5\n");
  EXPECT_EQ(r.err,
            "p.bas:2:4: warning: GO TO 10 is no jump in lintora's file (it stores the name GO and TO; typed in, it is "
            "GOTO): its number is left as it is; write GOTO\n"
            "p.bas:3:14: warning: GO TO 20 is no jump in lintora's file (it stores the name GO and TO; typed in, it is "
            "GOTO): its number is left as it is; write GOTO\n");
}

TEST(Renumber, CommandLineWritesTheOutputOnlyWhenItIsRenumbered) {
  HeldFiles files;
  files.files["p.bas"] = "5 PRINT \"HI\"\r\n7 GOTO 5\r\n";
  Ran r = Renumber(files, {"-s", "100", "-i", "20", "p.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "100 PRINT \"HI\"\r\n120 GOTO 100\r\n");
  r = Renumber(files, {"-o", "p.bas", "p.bas"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(files.files["p.bas"], "10 PRINT \"HI\"\r\n20 GOTO 10\r\n") << "in place";
  files.files["q.bas"] = "10 GOTO 30\n";
  r = Renumber(files, {"-o", "q.bas", "q.bas"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lintora-renumber: q.bas: line 10 (input line 1) names line 30, which the program does not have\n");
  EXPECT_EQ(files.files["q.bas"], "10 GOTO 30\n") << "left as it was";
  files.files["r.bas"] = "PRINT 1\n";
  r = Renumber(files, {"r.bas"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("lintora-renumber: r.bas: ", 0), 0u) << r.err;
  EXPECT_EQ(Renumber(files, {"-t", "3", "p.bas"}).err,
            "lintora-renumber: machine type must be 1 (Laser) or 2 (Colour Genie)\n");
  EXPECT_EQ(Renumber(files, {"-i", "0", "p.bas"}).err, "lintora-renumber: -i must be a number from 1 to 9999, not '0'\n");
  // A number the conversion reads across a blank is renumbered whole.
  files.files["b.bas"] = "10 END\n20 GOTO 1 0\n";
  EXPECT_EQ(Renumber(files, {"-s", "100", "b.bas"}).out, "100 END\n110 GOTO 100\n");
  r = Renumber(files, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: lintora-renumber", 0), 0u);
}

// Standard input is a file of the store the program is given, as every other:
// held files give it under the name "", and never the process's own.
TEST(Renumber, ReadsStandardInputFromTheFilesItIsGiven) {
  HeldFiles files;
  files.files[""] = "5 GOTO 5\n";
  const Ran r = Renumber(files, {"-"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "10 GOTO 10\n");
}

}  // namespace
}  // namespace lintora
