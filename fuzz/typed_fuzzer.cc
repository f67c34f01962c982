// Fuzz target: the as-typed listing and conversion, on arbitrary bytes as a
// .vz file. Every line listed as exact, with its numbers in order, must
// convert back with --as-typed to the same line records.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/limits.h"
#include "files/vz_reader.h"
#include "lintora/driver.h"
#include "list/listing.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> file(data, data + size);
  const lintora::VzProgram program = lintora::ReadVzProgram(file);
  const lintora::Machine machine =
      program.header.machine == lintora::Machine::kGenie ? lintora::Machine::kGenie : lintora::Machine::kLaser;
  std::string listing;
  bool all_exact = program.error.empty();
  int previous = -1;
  for (const lintora::VzLine& line : program.lines) {
    const std::string number = std::to_string(line.number);
    const lintora::ListedLine listed = lintora::ListBody(file.data() + line.body, line.body_size, machine,
                                                         lintora::kMaxLineLength - number.size() - 1,
                                                         {.as_typed = true});
    for (const char c : listed.text) {
      if (c == '\n' || c == '\0' || c == 0x1A) std::abort();  // never a raw byte no line holds
    }
    all_exact = all_exact && listed.exact && line.number > previous && line.number <= lintora::kMaxTypedLineNumber;
    previous = line.number;
    listing += number + " " + listed.text + "\n";
  }
  if (!all_exact) return 0;

  auto run = std::make_unique<lintora::Run>();
  run->settings.rules.machine = machine;
  run->settings.rules.as_typed = true;
  run->conversion.warnings = fuzz::Sink();
  lintora::Announce(*run, fuzz::Sink());
  const int fd = ::memfd_create("fuzz-listing", 0);
  if (fd < 0) std::abort();
  if (::write(fd, listing.data(), listing.size()) != static_cast<ssize_t>(listing.size())) std::abort();
  ::lseek(fd, 0, SEEK_SET);
  run->conversion.source.in.Attach(fd);
  try {
    lintora::Convert(*run);
  } catch (const lintora::FatalError&) {
    // Only a program too big for lintora's image may be refused.
    ::close(fd);
    return 0;
  }
  ::close(fd);
  // The same records: line numbers and bodies, in order.
  const auto& image = run->conversion.image;
  int offset = 0;
  for (const lintora::VzLine& line : program.lines) {
    if (offset + 4 > image.length) std::abort();
    const int number = image.bytes[offset + 2] | image.bytes[offset + 3] << 8;
    const int next = (image.bytes[offset] | image.bytes[offset + 1] << 8) - image.load_address;
    const int body_size = next - offset - 5;
    if (number != line.number || body_size != static_cast<int>(line.body_size)) std::abort();
    for (int i = 0; i < body_size; ++i) {
      if (image.bytes[offset + 4 + i] != file[line.body + static_cast<std::size_t>(i)]) std::abort();
    }
    offset = next;
  }
  if (offset != image.length) std::abort();
  return 0;
}
