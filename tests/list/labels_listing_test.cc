// Listing a program as labels-mode source and converting it back: every
// reference names the line it named before, renumbered.
#include "list/list_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/platform.h"
#include "files/vz_file.h"
#include "files/vz_reader.h"
#include "lintora/driver.h"
#include "support/support.h"
#include "tokenizer/line_references.h"

namespace lintora {
namespace {

// A program's lines: number and body.
struct Line {
  int number;
  std::vector<unsigned char> body;
};

// The reader gives each body as an offset and a size within the file; the bytes are copied out, so
// the lines do not depend on the file's buffer afterwards.
std::vector<Line> LinesOf(const std::vector<unsigned char>& file) {
  const VzProgram program = ReadVzProgram(file);
  EXPECT_EQ(program.error, "");
  std::vector<Line> lines;
  for (const VzLine& line : program.lines) {
    lines.push_back({line.number, std::vector<unsigned char>(file.begin() + static_cast<long>(line.body),
                                                             file.begin() + static_cast<long>(line.body + line.body_size))});
  }
  return lines;
}

// Converts a source in-process; empty when lintora refuses it.
std::vector<unsigned char> Converted(const std::string& source, int machine_tag, bool labels, bool as_typed) {
  auto run = std::make_unique<Run>();
  run->settings.rules.machine = MachineOfTag(machine_tag);
  run->settings.rules.labels = labels;
  run->settings.rules.as_typed = as_typed;
  // Opened on the first call and shared by all later ones, since the random rounds alone convert
  // hundreds of sources.
  static std::FILE* silent = std::fopen(testing::kNullDevice, "w");
  run->conversion.warnings = silent;
  Announce(*run, silent);
  const int fd = testing::OpenBytes(source);
  run->conversion.source.in.Attach(fd);
  std::vector<unsigned char> file;
  // A refusal shows as any other message; the file then stays empty, which is what callers assert
  // on.
  if (testing::FatalMessage([&] { Convert(*run); }) == "(no error)") {
    std::FILE* out = testing::TempStream();
    WriteVzFile(out, run->conversion.image, "out.vz");
    const std::string bytes = testing::Drain(out);
    file.assign(bytes.begin(), bytes.end());
  }
  // Convert reads through this descriptor, so it is closed only now, whether the source was
  // accepted or refused.
  platform::Close(fd);
  return file;
}

// Random programs that jump in every way, to lines that are there, to lines
// that are not, and to computed ones.
std::string JumpingProgram(std::mt19937& rng, bool as_typed, int* lines_out) {
  const int lines = 2 + static_cast<int>(rng() % 20);
  std::vector<int> numbers;
  int number = static_cast<int>(rng() % 3) + (as_typed ? 0 : 1);  // typed in, line 0 is a line
  for (int i = 0; i < lines; ++i) {
    numbers.push_back(number);
    // Steps of at least 1 keep the numbers ascending and distinct, so a target names one line at
    // most. With 21 lines the last number is at most 2 + 20 * 3000 = 60002 as typed, and 3 + 20 *
    // 400 = 8003 otherwise.
    number += 1 + static_cast<int>(rng() % (as_typed ? 3000 : 400));
  }
  // About one target in eight is 7, which is seldom a line of the program; the others are picked
  // from its numbers.
  auto target = [&] { return std::to_string(rng() % 8 == 0 ? 7 : numbers[rng() % numbers.size()]); };
  std::string source;
  for (int i = 0; i < lines; ++i) {
    std::string statement;
    // Cases 1, 7 and 8 also put GOTO inside a string, a REM and DATA, where the number after it is
    // no reference and must come back unchanged. Case 7 jumps to a computed line, which has no
    // single number to relabel.
    switch (rng() % 12) {
      case 0: statement = "GOTO " + target(); break;
      case 1: statement = "gosub" + target() + ":PRINT \"GOTO 5\""; break;
      case 2: statement = "IF A THEN " + target() + " ELSE " + target(); break;
      case 3: statement = "IFA=1THEN" + target() + "ELSEPRINT\"X\""; break;
      case 4: statement = "ON A GOTO " + target() + "," + target() + ", " + target(); break;
      case 5: statement = "RESTORE " + target() + ":RUN " + target(); break;
      case 6: statement = "LIST " + target() + "-" + target(); break;
      case 7: statement = "GOTO A*10:REM GOTO 10"; break;
      case 8: statement = "DATA 10,GOTO 20:PRINT @"; break;
      // The comma inside A(1,2) must not be taken for the one that stands for THEN.
      case 10: statement = "IF A(1,2)," + target() + " ELSE DELETE " + target() + "-" + target(); break;
      // The added digit 0 gives 86031829700000, the constant of the fixed cases below, whose
      // digits look like another reference.
      case 9: statement = "PRINT 8603182970000" + std::to_string(rng() % 3) + ":GOTO " + target(); break;
      default: statement = "PRINT \"HI @ THERE\";A"; break;
    }
    source += std::to_string(numbers[static_cast<std::size_t>(i)]) + " " + statement + "\n";
  }
  *lines_out = lines;
  return source;
}

// Lists the program of `source` as labels-mode source, converts that back,
// and checks line by line that each reference names the line with the same
// body as before, renumbered, and that nothing else changed.
void CheckRelabelled(const std::string& source, int machine_tag, bool as_typed) {
  const Machine machine = machine_tag == 1 ? Machine::kLaser : Machine::kGenie;
  SCOPED_TRACE(source);
  // Converted with labels off, so the numbers in the source are the line numbers that the
  // references are checked against.
  const auto before = Converted(source, machine_tag, false, as_typed);
  ASSERT_FALSE(before.empty());
  std::FILE* out = testing::TempStream();
  std::FILE* err = testing::TempStream();
  ListForm form;
  form.as_typed = as_typed;
  form.labels = true;
  ListFile(before, "p.vz", form, out, err);
  const std::string labelled = testing::Drain(out);
  testing::Drain(err);
  SCOPED_TRACE(labelled);
  const auto after = Converted(labelled, machine_tag, true, as_typed);
  ASSERT_FALSE(after.empty());
  const std::vector<Line> old_lines = LinesOf(before), new_lines = LinesOf(after);
  // From here on index i means the same line in both programs, so the counts must agree before
  // either is indexed.
  ASSERT_EQ(old_lines.size(), new_lines.size());
  // A body without the digits of its references.
  auto rest = [](const Line& line, const std::vector<LineReference>& refs) {
    std::string kept;
    // Copies the stretches between references, which must come in ascending order. For GOTO 10,
    // stored as 8D 31 30, the reference is at 1 with length 2, and only 8D is kept.
    std::size_t from = 0;
    for (const auto& r : refs) {
      kept.append(line.body.begin() + static_cast<long>(from), line.body.begin() + static_cast<long>(r.at));
      from = r.at + r.length;
    }
    kept.append(line.body.begin() + static_cast<long>(from), line.body.end());
    return testing::Hex(kept);
  };
  for (std::size_t i = 0; i < old_lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(old_lines[i].number));
    // LineReferences needs somewhere to put computed targets such as A*10; they are not looked at
    // here, as the comparison of the remaining bytes covers them.
    std::vector<ComputedReference> computed;
    const auto old_refs = LineReferences(old_lines[i].body.data(), old_lines[i].body.size(), machine, computed);
    const auto new_refs = LineReferences(new_lines[i].body.data(), new_lines[i].body.size(), machine, computed);
    ASSERT_EQ(old_refs.size(), new_refs.size());
    for (std::size_t k = 0; k < old_refs.size(); ++k) {
      std::size_t j = 0;
      while (j < old_lines.size() && old_lines[j].number != old_refs[k].target) ++j;
      // A label needs a line to stand on, so a number without one is listed as a plain number.
      if (j == old_lines.size()) {
        EXPECT_EQ(new_refs[k].target, old_refs[k].target) << "a line that is not there stays as it is";
      } else {
        EXPECT_EQ(new_refs[k].target, new_lines[j].number) << "the reference names the same line";
      }
    }
    // Digits are taken out first because a renumbered target may be longer or shorter; all other
    // bytes must match exactly.
    EXPECT_EQ(rest(new_lines[i], new_refs), rest(old_lines[i], old_refs));
  }
}

// The fixed seed makes a failing round repeatable. Four rounds in a row cover Laser and Genie as
// plain source, then both as typed, which makes 100 programs of each kind.
TEST(ListWithLabels, GivesAProgramWhoseReferencesNameTheSameLinesRenumbered) {
  std::mt19937 rng(1985);
  for (int round = 0; round < 400; ++round) {
    int count = 0;
    const bool as_typed = round % 4 >= 2;
    CheckRelabelled(JumpingProgram(rng, as_typed, &count), round % 2 == 0 ? 1 : 2, as_typed);
  }
}

TEST(ListWithLabels, PutsEachLabelWhereItsReferenceStandsWhateverTheLineHolds) {
  const struct {
    const char* name;
    const char* source;
    bool as_typed;
    const char* listed;
  } kCases[] = {
      {"digits that look like another reference", "10 PRINT 86031829700000:GOTO 10\n", false,
       "@l10: PRINT 86031829700000:GOTO @l10\n"},
      {"the same as typed", "10 PRINT 86031829700000:GOTO 10\n", true, "@l10: PRINT 86031829700000:GOTO @l10\n"},
      {"a reference before a keyword", "10 IF A THEN 10 ELSE 20\n20 END\n", false,
       "@l10: IF A THEN @l10 ELSE @l20\n@l20: END\n"},
      {"an @ before the reference", "10 PRINT @ 10:GOTO 10\n", false, "@l10: PRINT \\@10:GOTO @l10\n"},
      {"IF's comma for THEN", "10 IF A = 1, 11\n11 END\n", false, "IF A=1,@l11\n@l11: END\n"},
      {"IF's comma after a function's", "10 IF MID$(A$,1,1)=\"A\",10\n", false,
       "@l10: IF MID$(A$,1,1)=\"A\",@l10\n"},
      {"DELETE and RESUME, which the Laser runs", "10 DELETE 50-60\n20 RESUME 50\n50 END\n60 END\n", false,
       "DELETE @l50 -@l60\nRESUME @l50\n@l50: END\n@l60: END\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::FILE* out = testing::TempStream();
    std::FILE* err = testing::TempStream();
    ListForm form;
    form.as_typed = c.as_typed;
    form.labels = true;
    ListFile(Converted(c.source, 1, false, c.as_typed), "p.vz", form, out, err);
    EXPECT_EQ(testing::Drain(out), c.listed);
    testing::Drain(err);
  }
}

TEST(ListWithLabels, RelabelsTheExamplesAndTheTypedPrograms) {
  // guess.bas is not asked for: the listing tests convert it with labels on, while CheckRelabelled
  // starts with labels off.
  const auto sources = testing::ExamplesAndTypedFixtures({"hello.bas", "genie.bas"});
  for (const auto& [path, machine_tag] : sources) {
    for (bool as_typed : {false, true}) {
      SCOPED_TRACE(path + (as_typed ? " as typed" : ""));
      CheckRelabelled(testing::ReadFile(path), machine_tag, as_typed);
    }
  }
}

}  // namespace
}  // namespace lintora
