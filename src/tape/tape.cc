#include "tape/tape.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/chars.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "files/little_endian.h"
#include "files/vz_layout.h"

namespace lintora {
namespace {

// Laser: a short cycle is 12 samples high and 12 low, a long one 24 and 24.
constexpr int kShortHalf = 12;
constexpr int kLongHalf = 24;
constexpr int kLaserPauseSamples = 136;  // low, after the name's 0x00
// Colour Genie: 41 samples a bit, the middle flip of a 1 after 20, 11 more after a byte.
constexpr int kGenieBitSamples = 41;
constexpr int kGenieMiddleFlip = 20;
constexpr int kGenieByteGap = 11;

// Samples as they are made: counted, or written in blocks.
class SampleCount {
 public:
  void Hold(std::int16_t, int count) { samples += static_cast<std::uint64_t>(count); }
  std::uint64_t samples = 0;
};

// Little-endian 16-bit PCM, handed to the sink a block at a time.
class SampleBlocks {
 public:
  explicit SampleBlocks(const ByteSink& sink) : block_(kTapeBlockSize), sink_(sink) {}
  void Hold(std::int16_t level, int count) {
    const auto low = static_cast<unsigned char>(static_cast<std::uint16_t>(level) & 0xFF);
    const auto high = static_cast<unsigned char>(static_cast<std::uint16_t>(level) >> 8);
    while (count > 0) {
      if (used_ == block_.size()) Flush();
      const int n = std::min(count, static_cast<int>((block_.size() - used_) / 2));
      unsigned char* p = block_.data() + used_;
      for (int i = 0; i < n; ++i) {
        p[2 * i] = low;
        p[2 * i + 1] = high;
      }
      used_ += 2 * static_cast<std::size_t>(n);
      count -= n;
    }
  }
  void Flush() {
    if (used_ != 0) sink_(block_.data(), used_);
    used_ = 0;
  }

 private:
  std::vector<unsigned char> block_;  // on the heap: the page's stack is small
  std::size_t used_ = 0;
  const ByteSink& sink_;
};

template <typename Out>
void Cycle(Out& out, int half) {
  out.Hold(kWavLevel, half);
  out.Hold(static_cast<std::int16_t>(-kWavLevel), half);
}

template <typename Out>
void LaserByte(Out& out, unsigned char byte) {
  for (int bit = 7; bit >= 0; --bit) {
    Cycle(out, kShortHalf);
    if ((byte >> bit) & 1) {
      Cycle(out, kShortHalf);
      Cycle(out, kShortHalf);
    } else {
      Cycle(out, kLongHalf);
    }
  }
}

template <typename Out>
class GenieWave {
 public:
  explicit GenieWave(Out& out) : out_(out) {}
  void Byte(unsigned char byte) {
    for (int bit = 7; bit >= 0; --bit) {
      level_ = static_cast<std::int16_t>(-level_);  // every bit starts with a flip
      if ((byte >> bit) & 1) {
        out_.Hold(level_, kGenieMiddleFlip);
        level_ = static_cast<std::int16_t>(-level_);
        out_.Hold(level_, kGenieBitSamples - kGenieMiddleFlip);
      } else {
        out_.Hold(level_, kGenieBitSamples);
      }
    }
    out_.Hold(level_, kGenieByteGap);
  }

 private:
  Out& out_;
  std::int16_t level_ = static_cast<std::int16_t>(-kWavLevel);  // the first flip goes high
};

// The samples of the program's tape, in order, to `out`.
template <typename Out>
void MakeSamples(const TapeProgram& program, Out& out) {
  out.Hold(0, kWavRate);  // a second of silence
  if (program.machine == Machine::kLaser) {
    const std::vector<unsigned char> stream = LaserCas(program);
    // The pause comes after the name's 0x00: leader, sync, type, name, 0x00.
    const std::size_t head = kLaserLeaderBytes + kLaserSyncBytes + 1 + program.name.size() + 1;
    for (std::size_t i = 0; i < stream.size(); ++i) {
      if (i == head) out.Hold(static_cast<std::int16_t>(-kWavLevel), kLaserPauseSamples);
      LaserByte(out, stream[i]);
    }
  } else {
    GenieWave<Out> wave(out);
    for (int i = 0; i < kGenieLeaderBytes; ++i) wave.Byte(kGenieLeader);
    for (unsigned char b : GenieCas(program)) wave.Byte(b);
  }
  out.Hold(0, kWavRate / 2);  // half a second of silence
}

// The 44 bytes before a WAV file's samples.
std::vector<unsigned char> WavHeader(std::uint64_t samples) {
  const auto data_size = static_cast<std::uint32_t>(samples * 2);
  std::vector<unsigned char> out{'R', 'I', 'F', 'F'};
  AppendLong(out, 36 + data_size);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<unsigned char>(c));
  AppendLong(out, 16);             // format chunk size
  AppendWord(out, 1);              // PCM
  AppendWord(out, 1);              // mono
  AppendLong(out, kWavRate);
  AppendLong(out, kWavRate * 2);   // bytes a second
  AppendWord(out, 2);              // bytes a sample
  AppendWord(out, 16);             // bits a sample
  for (char c : std::string("data")) out.push_back(static_cast<unsigned char>(c));
  AppendLong(out, data_size);
  return out;
}

// The line of the record that holds file offset `at`.
int LineAt(const VzProgram& program, std::size_t at) {
  int number = program.lines.empty() ? 0 : program.lines.front().number;
  for (const VzLine& line : program.lines) {
    if (line.offset <= at) number = line.number;
  }
  return number;
}

}  // namespace

VzHeader CheckVzFile(const std::vector<unsigned char>& file, const std::string& shown) {
  VzHeader header;
  if (!ReadVzHeader(file, header)) {
    Fatal(Problem("vz-too-short", 0, "", static_cast<long long>(file.size()), kVzHeaderSize),
          "lintora-tape: %s: file too short for a .vz header\n", shown.c_str());
  }
  if (header.type != kVzBasicType && header.type != kVzMachineCodeType) {
    Fatal(Problem("vz-not-basic", 0, "", header.type), "lintora-tape: %s: neither a BASIC nor a machine-code file (type 0x%02X)\n",
          shown.c_str(), header.type);
  }
  return header;
}

TapeProgram TapeProgramOf(const std::vector<unsigned char>& file, Machine machine, const std::string* name,
                          const std::string& shown) {
  const VzHeader header = CheckVzFile(file, shown);
  const char* what = shown.c_str();
  TapeProgram program;
  program.machine = machine != Machine::kUnknown ? machine : header.machine;
  if (program.machine == Machine::kUnknown) {
    Fatal(Problem("tape-no-machine", 0, "", header.load_address),
          "lintora-tape: %s: load address 0x%04X belongs to neither machine: choose one with -t 1 or -t 2\n", what,
          header.load_address);
  }
  program.type = header.type;
  program.start = header.load_address;
  // The machines' keyboards type upper case only, and CLOAD compares the name byte for byte.
  program.name = name != nullptr ? *name : header.name;
  for (char& c : program.name) c = static_cast<char>(ToUpper(static_cast<unsigned char>(c)));

  if (header.type == kVzBasicType) {
    const VzProgram chain = ReadVzProgram(file);
    if (!chain.error.empty()) Fatal(chain.problem, "lintora-tape: %s: %s\n", what, chain.error.c_str());
    program.data.assign(file.begin() + kVzHeaderSize, file.begin() + static_cast<long>(chain.end_offset));
    if (program.machine == Machine::kGenie) {
      // The loader stops at the first three 0x00 in a row, which must be the
      // last line's 0x00 and the end link.
      for (std::size_t i = 0; i + 3 < program.data.size(); ++i) {
        if (program.data[i] == 0 && program.data[i + 1] == 0 && program.data[i + 2] == 0) {
          const int line = LineAt(chain, kVzHeaderSize + i);
          Fatal(Problem("tape-three-zeros", 0, "", line),
                "lintora-tape: %s: line %d: three 0x00 bytes in a row would end the program early on a Colour "
                "Genie tape\n",
                what, line);
        }
      }
    }
  } else {
    if (program.machine == Machine::kGenie) {
      Fatal(Problem("tape-genie-machine-code"), "lintora-tape: %s: a Colour Genie tape carries BASIC programs only\n", what);
    }
    program.data.assign(file.begin() + kVzHeaderSize, file.end());
  }

  if (program.machine == Machine::kLaser && program.name.size() > kLaserNameLength) {
    Fatal(Problem("tape-name-too-long", 0, program.name, static_cast<long long>(program.name.size()), kLaserNameLength),
          "lintora-tape: %s: the Laser's tape takes names of up to 16 characters, not %zu: choose one with -n\n", what,
          program.name.size());
  }
  if (program.machine == Machine::kGenie && program.name.empty()) {
    Fatal(Problem("tape-no-name"), "lintora-tape: %s: a Colour Genie tape needs a name: give one with -n\n", what);
  }
  // The end address on a Laser tape is the byte after the last, in 16 bits.
  if (program.start + static_cast<long long>(program.data.size()) >= kAddressSpace) {
    Fatal(Problem("tape-past-ffff", 0, "", program.start + static_cast<long long>(program.data.size())),
          "lintora-tape: %s: the program does not end below 0xFFFF: a tape's end address, one past its last byte, "
          "cannot be written\n",
          what);
  }
  return program;
}

std::vector<unsigned char> LaserCas(const TapeProgram& program) {
  std::vector<unsigned char> out;
  // Room for it all at once (which also spares GCC 12 a false -Warray-bounds).
  out.reserve(kLaserLeaderBytes + kLaserSyncBytes + 1 + program.name.size() + 1 + 4 + program.data.size() + 2 +
              kLaserTrailerBytes);
  out.insert(out.end(), kLaserLeaderBytes, kLaserLeader);
  out.insert(out.end(), kLaserSyncBytes, kLaserSync);
  out.push_back(program.type);
  out.insert(out.end(), program.name.begin(), program.name.end());
  out.push_back(0x00);
  const int end = program.start + static_cast<int>(program.data.size());
  AppendWord(out, program.start);
  AppendWord(out, end);
  unsigned checksum = (program.start & 0xFF) + (program.start >> 8) + (end & 0xFF) + ((end >> 8) & 0xFF);
  for (unsigned char b : program.data) checksum += b;
  out.insert(out.end(), program.data.begin(), program.data.end());
  AppendWord(out, static_cast<int>(checksum & 0xFFFF));
  out.insert(out.end(), kLaserTrailerBytes, 0x00);
  return out;
}

std::vector<unsigned char> GenieCas(const TapeProgram& program) {
  std::vector<unsigned char> out;
  out.reserve(2 + program.data.size());
  out.push_back(kGenieSync);
  out.push_back(static_cast<unsigned char>(program.name[0]));
  out.insert(out.end(), program.data.begin(), program.data.end());
  return out;
}

void WriteWav(const TapeProgram& program, const ByteSink& sink) {
  SampleCount count;
  MakeSamples(program, count);
  const std::vector<unsigned char> header = WavHeader(count.samples);
  sink(header.data(), header.size());
  SampleBlocks blocks(sink);
  MakeSamples(program, blocks);
  blocks.Flush();
}

std::vector<unsigned char> VzWithCommonMagic(const std::vector<unsigned char>& file) {
  std::vector<unsigned char> out = file;
  for (std::size_t i = 0; i < kVzMagicSize && kVzMagicOffset + i < out.size(); ++i) {
    out[kVzMagicOffset + i] = kVzCommonMagic[i];
  }
  return out;
}

}  // namespace lintora
