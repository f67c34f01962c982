// Fuzz target: the whole conversion, in-process, on arbitrary bytes. The
// first four bytes choose the mode (labels, as typed), the machine, the start
// line and the step; the rest is the input text.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "lintora/driver.h"
#include "base/fatal.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  auto run = std::make_unique<lintora::Run>();
  run->settings.rules.labels = (data[0] & 1) != 0;
  run->settings.rules.machine = (data[0] & 2) ? lintora::Machine::kGenie : lintora::Machine::kLaser;
  run->settings.rules.as_typed = (data[0] & 4) != 0;
  run->settings.rules.first_line = (data[1] | data[2] << 8) % 10000;
  run->settings.rules.step = 1 + data[3] % 9990;
  if (data[3] >= 250) run->settings.rules.step = 9990 - data[3] % 5;
  run->conversion.warnings = fuzz::Sink();
  lintora::Announce(*run, fuzz::Sink());

  const int fd = ::memfd_create("fuzz-input", 0);
  if (fd < 0) std::abort();
  if (::write(fd, data + 4, size - 4) != static_cast<ssize_t>(size - 4)) std::abort();
  ::lseek(fd, 0, SEEK_SET);
  run->conversion.source.in.Attach(fd);
  try {
    lintora::Convert(*run);
    // A converted image always has links that chain to its end.
    const auto& image = run->conversion.image;
    int offset = 0;
    while (offset < image.length) {
      const int link = image.bytes[offset] | image.bytes[offset + 1] << 8;
      const int next = link - image.load_address;
      if (next <= offset + 4 || next > image.length || image.bytes[next - 1] != 0) std::abort();
      offset = next;
    }
    if (!lintora::WriteVzFile(fuzz::Sink(), image, run->settings.output.vz_name.data())) std::abort();
  } catch (const lintora::FatalError& error) {
    if (error.what()[0] == '\0') std::abort();  // every error has its message
  }
  ::close(fd);
  return 0;
}
