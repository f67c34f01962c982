#include "files/vz_file.h"

#include <cstring>

#include "base/fatal.h"
#include "files/little_endian.h"

namespace lintora {
void StartImage(ProgramImage& image, int load_address) {
  image.length = 0;
  image.load_address = load_address;
  image.running_address = load_address;
}

void AppendLineRecord(ProgramImage& image, int line_number, const unsigned char* body, int size) {
  if (image.length + size + 4 >= kFileBufSize) {
    Fatal({"program-too-big", 0, "", image.length + size + 4, kFileBufSize - 1}, "program too big!\n");
  }
  image.running_address += size + 4;
  unsigned char* record = image.bytes.data() + image.length;
  PutWord(record, image.running_address);
  PutWord(record + 2, line_number);
  std::memcpy(record + 4, body, static_cast<std::size_t>(size));
  image.length += size + 4;
}

std::array<unsigned char, kVzHeaderSize> MakeVzHeader(const char* vz_name, int load_address) {
  std::array<unsigned char, kVzHeaderSize> header{};
  std::memcpy(header.data() + kVzMagicOffset, kVzMagic, sizeof kVzMagic);
  for (int i = 0; i < kVzNameLength && vz_name[i] != '\0'; ++i) {
    header[kVzNameOffset + static_cast<std::size_t>(i)] = static_cast<unsigned char>(vz_name[i]);
  }
  header[kVzNameOffset + kVzNameField - 1] = 0x00;
  header[kVzTypeOffset] = kVzBasicType;
  PutWord(header.data() + kVzStartOffset, load_address);
  return header;
}

bool WriteVzFile(std::FILE* out, const ProgramImage& image, const char* vz_name) {
  const std::vector<unsigned char> bytes = VzFileBytes(image, vz_name);
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

std::vector<unsigned char> VzFileBytes(const ProgramImage& image, const char* vz_name) {
  constexpr std::size_t kEndMarkerBytes = 3;  // zeros: the end link and one more
  const auto header = MakeVzHeader(vz_name, image.load_address);
  const auto length = static_cast<std::size_t>(image.length);
  std::vector<unsigned char> bytes(header.size() + length + kEndMarkerBytes, 0);
  std::memcpy(bytes.data(), header.data(), header.size());
  if (length > 0) std::memcpy(bytes.data() + header.size(), image.bytes.data(), length);
  return bytes;
}

}  // namespace lintora
