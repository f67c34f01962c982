// The audio read back the way each machine's cassette routine reads it. The
// decoders follow the description of the ROMs' bit readers, not the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lintora/driver.h"
#include "support/support.h"
#include "tape/tape.h"

namespace lintora {
namespace {

using testing::TempDir;

constexpr double kSamplesPerMs = kWavRate / 1000.0;
constexpr int kThreshold = 32768 * 4 / 100;  // high above 4 % of full scale

// The samples of the program's WAV file, as WriteWav writes it.
std::vector<std::int16_t> TapeSamples(const TapeProgram& program) {
  std::vector<unsigned char> wav;
  WriteWav(program, [&](const unsigned char* bytes, std::size_t size) { wav.insert(wav.end(), bytes, bytes + size); });
  std::vector<std::int16_t> samples;
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
    samples.push_back(static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8));
  }
  return samples;
}

std::vector<std::int16_t> Stretched(const std::vector<std::int16_t>& samples, double factor, bool inverted) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(samples.size() * factor));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::int16_t s = samples[static_cast<std::size_t>(i / factor)];
    out[i] = inverted ? static_cast<std::int16_t>(-s) : s;
  }
  return out;
}

// Bits to bytes, most significant first, from the first place where `head`
// stands in the bits; the bytes after `head`.
std::vector<unsigned char> BytesAfter(const std::vector<int>& bits, const std::vector<unsigned char>& head) {
  for (std::size_t start = 0; start + head.size() * 8 <= bits.size(); ++start) {
    std::vector<unsigned char> bytes;
    for (std::size_t at = start; at + 8 <= bits.size(); at += 8) {
      unsigned char b = 0;
      for (int k = 0; k < 8; ++k) b = static_cast<unsigned char>(b << 1 | bits[at + static_cast<std::size_t>(k)]);
      bytes.push_back(b);
      if (bytes.size() == head.size() && bytes != head) break;
    }
    if (bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin())) {
      return {bytes.begin() + static_cast<long>(head.size()), bytes.end()};
    }
  }
  return {};
}

// The Laser's bit reader: wait for a high; still high 0.33 ms later is a long
// high to let pass; else a bit has started, and the highs that begin from
// 0.34 to 1.40 ms after it count: two are a 1, one a 0. The next bit is looked
// for from 1.44 ms on.
std::vector<int> LaserBits(const std::vector<std::int16_t>& s) {
  auto high = [&](std::size_t i) { return i < s.size() && s[i] > kThreshold; };
  std::vector<int> bits;
  std::size_t t = 0;
  while (t < s.size()) {
    while (t < s.size() && !high(t)) ++t;
    if (t >= s.size()) break;
    const std::size_t start = t;
    if (high(start + static_cast<std::size_t>(0.33 * kSamplesPerMs))) {
      while (t < s.size() && high(t)) ++t;  // a long high
      continue;
    }
    int highs = 0;
    const auto from = start + static_cast<std::size_t>(0.34 * kSamplesPerMs);
    const auto to = start + static_cast<std::size_t>(1.40 * kSamplesPerMs);
    for (std::size_t i = from; i <= to && i < s.size(); ++i) {
      if (high(i) && !high(i - 1)) ++highs;
    }
    bits.push_back(highs % 2 == 0 ? 1 : 0);
    t = start + static_cast<std::size_t>(1.44 * kSamplesPerMs);
  }
  return bits;
}

// The Colour Genie's bit reader: wait for a flip either way; a level changed
// again 0.64 ms later is a 1. Ready for the next bit 0.70 ms after the flip.
std::vector<int> GenieBits(const std::vector<std::int16_t>& s) {
  std::vector<int> level(s.size(), 0);
  int current = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] > kThreshold) current = 1;
    if (s[i] < -kThreshold) current = -1;
    level[i] = current;
  }
  std::vector<int> bits;
  std::size_t t = 1;
  while (t < s.size()) {
    while (t < s.size() && level[t] == level[t - 1]) ++t;
    if (t >= s.size()) break;
    const std::size_t look = t + static_cast<std::size_t>(0.64 * kSamplesPerMs);
    if (look >= s.size()) break;
    bits.push_back(level[look] != level[t] ? 1 : 0);
    t += static_cast<std::size_t>(0.70 * kSamplesPerMs);
  }
  return bits;
}

std::vector<unsigned char> ExampleFile(const char* name, int machine_tag) {
  TempDir dir;
  const std::string out = dir.File("x.vz");
  std::vector<std::string> args = {"-t", std::to_string(machine_tag), "-n", "GAME", "-o", out};
  if (std::string(name) == "guess.bas") args.insert(args.begin(), "-l");
  args.push_back(std::string(LINTORA_EXAMPLES) + "/" + name);
  EXPECT_EQ(testing::RunLintora(dir.path(), args).status, 0);
  const std::string bytes = testing::ReadFile(out);
  return {bytes.begin(), bytes.end()};
}

TEST(WriteWav, LoadsOnTheLaserAtSpeedsNearNominalAndInverted) {
  for (const char* example : {"hello.bas", "guess.bas"}) {
    const TapeProgram program = TapeProgramOf(ExampleFile(example, 1), Machine::kUnknown, nullptr, "t.vz");
    const std::vector<unsigned char> stream = LaserCas(program);
    const std::vector<unsigned char> after_sync(stream.begin() + kLaserLeaderBytes + kLaserSyncBytes, stream.end());
    const std::vector<std::int16_t> samples = TapeSamples(program);
    for (double speed : {1.0, 0.96, 1.04}) {
      for (bool inverted : {false, true}) {
        SCOPED_TRACE(std::string(example) + " speed " + std::to_string(speed) + (inverted ? " inverted" : ""));
        const auto bits = LaserBits(Stretched(samples, 1.0 / speed, inverted));
        EXPECT_EQ(BytesAfter(bits, {0x80, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}), after_sync);
      }
    }
  }
}

// A test of this file's decoder, not of the audio: the Laser's bit reader it
// follows has its limits, and a quarter too slow or too fast is no tape. A
// decoder that read anything would pass the tests above whatever the audio.
TEST(LaserTestDecoder, ReadsNothingFarFromNominalSpeed) {
  const TapeProgram program = TapeProgramOf(ExampleFile("hello.bas", 1), Machine::kUnknown, nullptr, "t.vz");
  const std::vector<unsigned char> stream = LaserCas(program);
  const std::vector<unsigned char> after_sync(stream.begin() + kLaserLeaderBytes + kLaserSyncBytes, stream.end());
  for (double speed : {0.75, 1.25}) {
    SCOPED_TRACE(speed);
    const auto bits = LaserBits(Stretched(TapeSamples(program), 1.0 / speed, false));
    EXPECT_NE(BytesAfter(bits, {0x80, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}), after_sync) << speed;
  }
}

TEST(WriteWav, LoadsOnTheColourGenieAtSpeedsNearNominal) {
  for (const char* example : {"hello.bas", "genie.bas"}) {
    const TapeProgram program = TapeProgramOf(ExampleFile(example, 2), Machine::kUnknown, nullptr, "t.vz");
    const std::vector<unsigned char> stream = GenieCas(program);
    const std::vector<std::int16_t> samples = TapeSamples(program);
    for (double speed : {1.0, 0.8, 1.2}) {
      for (bool inverted : {false, true}) {
        SCOPED_TRACE(std::string(example) + " speed " + std::to_string(speed) + (inverted ? " inverted" : ""));
        const auto bits = GenieBits(Stretched(samples, 1.0 / speed, inverted));
        std::vector<unsigned char> head(17, kGenieLeader);
        head.push_back(kGenieSync);
        const std::vector<unsigned char> decoded = BytesAfter(bits, head);
        ASSERT_GE(decoded.size(), stream.size() - 1);
        EXPECT_EQ(std::vector<unsigned char>(decoded.begin(), decoded.begin() + static_cast<long>(stream.size() - 1)),
                  std::vector<unsigned char>(stream.begin() + 1, stream.end()));
      }
    }
  }
}

}  // namespace
}  // namespace lintora
