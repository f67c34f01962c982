// Tapes: the byte streams that the Laser's and the Colour Genie's cassette
// routines read, and PCM audio of them that the machines load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/limits.h"
#include "base/machine.h"
#include "files/vz_reader.h"

namespace lintora {

inline constexpr int kWavRate = 44100;              ///< samples per second
inline constexpr std::int16_t kWavLevel = 26214;    ///< 80 % of full scale
inline constexpr int kLaserLeaderBytes = 255;
inline constexpr int kLaserSyncBytes = 5;
inline constexpr int kLaserTrailerBytes = 20;
inline constexpr int kLaserNameLength = 16;
inline constexpr int kGenieLeaderBytes = 255;
inline constexpr unsigned char kLaserLeader = 0x80;
inline constexpr unsigned char kLaserSync = 0xFE;
inline constexpr unsigned char kGenieLeader = 0xAA;
inline constexpr unsigned char kGenieSync = 0x66;
inline constexpr std::size_t kTapeBlockSize = kIoBlockSize;  ///< bytes of audio handed on at a time

/// Takes the bytes of a file as they are made, a block at a time.
using ByteSink = std::function<void(const unsigned char* bytes, std::size_t size)>;

/// What goes on a tape: the program's bytes and how the loader names them.
struct TapeProgram {
  Machine machine = Machine::kLaser;
  unsigned char type = 0xF0;        ///< 0xF0 BASIC, 0xF1 machine code
  std::string name;
  int start = 0;                    ///< load address of the first byte
  std::vector<unsigned char> data;  ///< BASIC: up to and including the 00 00 end link
};

/// The header of a .vz file that holds a BASIC or machine-code program; ends
/// the run, naming the file as `shown`, when it holds neither.
VzHeader CheckVzFile(const std::vector<unsigned char>& file, const std::string& shown);

/// Takes the program out of a .vz file. `machine` is the machine to write for
/// (kUnknown: the one the load address names); `name` replaces the header's
/// name when not null, and lower-case letters go on the tape as upper case.
/// Ends the run with a message naming the file as `shown` when the file is no
/// program for the tape: a broken line chain, an unknown load address with no
/// machine given, a name the tape cannot carry, three 0x00 in a row in a
/// Colour Genie program.
TapeProgram TapeProgramOf(const std::vector<unsigned char>& file, Machine machine, const std::string* name,
                          const std::string& shown);

/// The Laser's cassette stream: leader, sync, type, name, addresses, data,
/// checksum and trailer.
std::vector<unsigned char> LaserCas(const TapeProgram& program);

/// The Colour Genie's cassette stream from the sync byte on: 0x66, the name's
/// first character, the program bytes.
std::vector<unsigned char> GenieCas(const TapeProgram& program);

/// The WAV file of the program's tape for its machine (mono 16-bit PCM), to
/// `sink` as it is made, in blocks of at most kTapeBlockSize bytes.
void WriteWav(const TapeProgram& program, const ByteSink& sink);

/// The .vz file with the common magic "VZF0"; every other byte unchanged.
std::vector<unsigned char> VzWithCommonMagic(const std::vector<unsigned char>& file);

}  // namespace lintora
