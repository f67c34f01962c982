/*
 * Runs the lintora and lintora-check programs in-process, from whole command lines down to a
 * single conversion. The upper tests hand an argv to RunLintora or RunLintoraCheck, or file paths
 * to RunLintoraDropped; the lower ones fill in a Run or Conversion and call Announce, Convert or
 * RunPasses. Machine and label rules must be set and the source attached before the passes run.
 * Messages go to temporary streams that Drain reads back, and FatalMessage turns a fatal error
 * into text to compare.
 */
#include "lintora/driver.h"

#include <gtest/gtest.h>

#include "base/platform.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "check/check_command.h"

#include "support/support.h"

namespace lintora {
namespace {

using testing::FatalMessage;

using testing::Convert;
using testing::Drain;

// The descriptors the process holds open.
int OpenDescriptors() {
  int count = 0;
  // The iterator itself holds a descriptor on this directory and so counts it too. That adds the
  // same one to each call, so two counts can be compared, but a single count is not exact.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(RunLintora, LeavesNoDescriptorOpenWhenItRefusesAnInput) {
  if (testing::kWindows || !std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "needs /proc/self/fd";
  testing::TempDir dir;
  // The first line is well formed, so the refusal comes at the second, with the input already
  // open.
  testing::WriteFile(dir.File("bad.bas"), "10 END\nPRINT\n");
  testing::WriteFile(dir.File("labels.bas"), "GOTO @nowhere\n");
  testing::WriteFile(dir.File("good.bas"), "10 END\n");
  const std::string out = dir.File("out.vz");
  const auto lintora = [](int argc, const char* const* argv, std::FILE* o, std::FILE* e) { return RunLintora(argc, argv, o, e); };
  const auto check = [](int argc, const char* const* argv, std::FILE* o, std::FILE* e) {
    return RunLintoraCheck(argc, argv, o, e);
  };
  const struct {
    const char* name;
    std::vector<std::string> args;
    // A plain function pointer, so the lambdas above must stay without captures to convert to it.
    int (*program)(int, const char* const*, std::FILE*, std::FILE*);
  } kCases[] = {
      {"lintora, a missing line number", {"lintora", "-o", out, dir.File("bad.bas")}, lintora},
      {"lintora, an undefined label", {"lintora", "-l", "-o", out, dir.File("labels.bas")}, lintora},
      {"lintora, an output that cannot be made", {"lintora", "-o", dir.File("none/x.vz"), dir.File("good.bas")},
       lintora},
      {"lintora-check, a missing line number", {"lintora-check", dir.File("bad.bas")}, check},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Laid out as main receives it: a null pointer ends the array but is left out of argc. The
    // pointers borrow from c.args, which must stay unchanged during the run.
    std::vector<const char*> argv;
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::FILE* sink = testing::TempStream();
    // Counted after the sink is opened and compared before it is drained, so the sink weighs the
    // same on both sides.
    const int before = OpenDescriptors();
    // A case that ran without a fatal error would prove nothing about descriptors, so the refusal
    // itself is checked first.
    EXPECT_NE(FatalMessage([&] { c.program(static_cast<int>(c.args.size()), argv.data(), sink, sink); }), "(no error)");
    EXPECT_EQ(OpenDescriptors(), before);
    Drain(sink);
  }
}

TEST(Announce, NamesTheMachine) {
  const struct {
    // Tag 1 selects the Laser; 2, 0 and -7 all give the Colour Genie, so unknown tags fall to it.
    // The messages show the load address in decimal: 0x7AE9 is 31465 and 0x5801 is 22529.
    int machine_tag;
    const char* messages;
    int load_address;
  } kCases[] = {
      {1, "Started.\n\nLaser 100-200: @31465\nLaser VZ name set to out.vz\n\n", 0x7AE9},
      {2, "Started.\n\nColour Genie: @22529\nColour Genie name set to out.vz\n\n", 0x5801},
      {0, "Started.\n\nColour Genie: @22529\nColour Genie name set to out.vz\n\n", 0x5801},
      {-7, "Started.\n\nColour Genie: @22529\nColour Genie name set to out.vz\n\n", 0x5801},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.machine_tag);
    auto run = std::make_unique<lintora::Run>();
    run->settings.rules.machine = MachineOfTag(c.machine_tag);
    std::FILE* err = testing::TempStream();
    Announce(*run, err);
    EXPECT_EQ(Drain(err), c.messages);
    // The conversion starts the image at that machine's load address.
    static const unsigned char kNothing = 0;
    // A valid pointer with a length of zero is an empty source, so no record moves the running
    // address off its start.
    run->conversion.source.in.AttachBytes(&kNothing, 0);
    Convert(*run);
    EXPECT_EQ(run->conversion.image.running_address, c.load_address);
    EXPECT_EQ(run->conversion.image.length, 0);
  }
}

// A conversion alone, as every program that converts runs it, starts the
// image at the load address of the machine its rules name.
TEST(RunPasses, StartsTheImageAtTheMachinesLoadAddress) {
  for (const Machine machine : {Machine::kLaser, Machine::kGenie}) {
    SCOPED_TRACE(MachineName(machine));
    auto conversion = std::make_unique<Conversion>();
    conversion->rules.machine = machine;
    conversion->warnings = nullptr;
    const std::string text = "10 END\n";
    conversion->source.in.AttachBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    RunPasses(*conversion);
    // One record of six bytes: its link names the address after it.
    const int next = LoadAddress(machine) + 6;
    // Stops the test before the next line reads two bytes that may not be there.
    ASSERT_GE(conversion->image.length, 2);
    // The link is stored low byte first. For the Laser, 0x7AE9 + 6 is 0x7AEF, so the bytes are EF
    // 7A.
    EXPECT_EQ(conversion->image.bytes[0] | conversion->image.bytes[1] << 8, next);
    EXPECT_EQ(conversion->image.running_address, next);
  }
}

TEST(PrintBanner, DrawsTheBoxInCodePage437OrUtf8) {
  std::FILE* err = testing::TempStream();
  PrintBanner(err, false);
  EXPECT_EQ(Drain(err), testing::Banner());

  err = testing::TempStream();
  PrintBanner(err, true);
  const std::string utf8 = Drain(err);
  // Each of these two characters takes three bytes in UTF-8, hence six.
  EXPECT_EQ(utf8.substr(0, 6), "\u2554\u2550");
  EXPECT_NE(utf8.find("\u2551\u2588 \u2588"), std::string::npos);
  EXPECT_NE(utf8.find("\u255A"), std::string::npos);
  // 0xC9 is the top left corner in code page 437. UTF-8 box characters start with 0xE2 and go on
  // with bytes below 0xC0, so it could only be a leftover.
  EXPECT_EQ(utf8.find('\xC9'), std::string::npos) << "no code page 437 byte is left";
  EXPECT_NE(utf8.find("Laser100/200 and  Colour Genie text converter\n\n"), std::string::npos);
}

TEST(LocaleNamesUtf8, RecognisesTheUsualSpellings) {
  for (const char* yes : {"en_US.UTF-8", "de_DE.utf8", "C.UTF-8", "UTF-8"}) {
    EXPECT_TRUE(platform::LocaleNamesUtf8(yes)) << yes;
  }
  for (const char* no : {"C", "POSIX", "en_US.ISO-8859-1", "en_US", "utf"}) {
    EXPECT_FALSE(platform::LocaleNamesUtf8(no)) << no;
  }
}

TEST(RunPasses, ConvertsNumberedLinesForBothMachines) {
  // Convert gives each record as its line number, its bytes in hex and a bar. Keywords become
  // tokens, as print becomes B2, and the space after goto is dropped. Inside quotes a lower-case h
  // becomes C8, the capital's 48 with the top bit set.
  EXPECT_EQ(Convert("10 print \"hi\":goto 10\n"), "10: B2 22 C8 C9 22 3A 8D 31 30|");
  ConversionRules genie;
  genie.machine = Machine::kGenie;
  EXPECT_EQ(Convert("10\n20 colour 3\n", genie), "10:|20: FF 80 33|");
  // Under the default rules colour is no keyword and is stored as capital letters.
  EXPECT_EQ(Convert("10 colour 3\n"), "10: 43 4F 4C 4F 55 52 33|");
  EXPECT_EQ(Convert("# only a comment\n\n"), "");
}

TEST(RunPasses, ConvertsLabelsModeInTwoPasses) {
  ConversionRules labels;
  labels.labels = true;
  // The label's own line makes no record. It stands for the record after it, 10, so the goto ends
  // in the digits 31 30.
  EXPECT_EQ(Convert("@loop:\nprint 1\ngoto @loop\n", labels), "10: B2 31|12: 8D 31 30|");
}

TEST(RunPasses, RefusesToRewindAPipeAfterTheFirstPass) {
  auto run = std::make_unique<lintora::Run>();
  run->settings.rules.labels = true;
  int fds[2];
  ASSERT_TRUE(testing::MakePipe(fds));
  ASSERT_EQ(::write(fds[1], "@x:\nprint\n", 10), 10);
  // Without this the first pass would wait for more input instead of reaching the end.
  platform::Close(fds[1]);
  run->conversion.source.in.Attach(fds[0]);
  EXPECT_EQ(FatalMessage([&] { Convert(*run); }), "Need seekable input for label support\n");
  EXPECT_EQ(run->conversion.labels.defined, 1) << "the first pass ran to its end";
  platform::Close(fds[0]);
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

// Runs lintora on a command line, in-process; its status.
int RunCommandLine(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::FILE* sink = testing::TempStream();
  const int status = RunLintora(static_cast<int>(args.size()), argv.data(), sink, sink);
  Drain(sink);
  return status;
}

TEST(RunLintoraDropped, ConvertsEachFileBesideItselfWithItsOwnOptionsNamedAfterIt) {
  testing::TempDir dir;
  testing::WriteFile(dir.File("my game.bas"), "# lintora -t 2\n10 COLOUR 2:PRINT \"HI\"\n");
  testing::WriteFile(dir.File("guess.bas"), "# lintora -l -n GUESS -o x.vz guess.bas\n@top: PRINT:GOTO @top\n");
  testing::WriteFile(dir.File("a-very-long-name-indeed.bas"), "10 END\n");
  // Dropped second, so the files after it show that a refusal does not end the batch.
  testing::WriteFile(dir.File("bad.bas"), "PRINT\n");
  DiskFiles disk;
  std::FILE* sink = testing::TempStream();
  const int status = RunLintoraDropped({dir.File("my game.bas"), dir.File("bad.bas"), dir.File("guess.bas"),
                                        dir.File("a-very-long-name-indeed.bas")},
                                       sink, sink, disk);
  const std::string messages = Drain(sink);
  EXPECT_EQ(status, 1) << "the worst status";
  EXPECT_NE(messages.find("with the options of its line # lintora -t 2\n"), std::string::npos) << messages;
  // Each as lintora makes it from a command line with those options.
  const struct {
    const char* name;
    // Without -n in the file, the name is the file's stem in capitals, cut to 16 characters:
    // A-VERY-LONG-NAME. The -n GUESS in guess.bas is kept.
    std::vector<std::string> options;
  } kCases[] = {
      {"my game", {"-t", "2", "-n", "MY GAME"}},
      {"guess", {"-l", "-n", "GUESS"}},
      {"a-very-long-name-indeed", {"-n", "A-VERY-LONG-NAME"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"lintora"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-o", dir.File("expected.vz"), dir.File(std::string(c.name) + ".bas")});
    // expected.vz is reused by each case, so going on after a failure could compare against the
    // previous case's output.
    ASSERT_EQ(RunCommandLine(args), 0);
    EXPECT_EQ(testing::ReadFile(dir.File(std::string(c.name) + ".vz")), testing::ReadFile(dir.File("expected.vz")));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("bad.vz")));
  // The -o x.vz in guess.bas is overridden: the output goes beside the source, under its stem.
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.vz")));
}

}  // namespace
}  // namespace lintora
