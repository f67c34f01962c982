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
#include <utility>
#include <vector>

#include "lintora/driver.h"
#include "base/fatal.h"
#include "fuzz_support.h"

namespace {

// Keeps, for each line the last pass stores, its physical line and the number
// it receives.
class NumberedLines : public lintora::LineObserver {
 public:
  void Before(const lintora::LineInHand& line) override { lines.emplace_back(line.PhysicalLine(), line.Number()); }
  void After(const lintora::LineInHand&) override {}
  std::vector<std::pair<lintora::LineCount, int>> lines;
};

// The label oracle: a label names the number that the first line stored at
// or after its definition receives, or, after the last such line, a number
// above every stored one.
void CheckLabels(const lintora::LabelTable& table, const NumberedLines& numbered) {
  for (int slot = 0; slot < table.defined; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    bool found = false;
    for (const auto& [input_line, number] : numbered.lines) {
      if (input_line < table.label_input_lines[at]) continue;
      if (number != table.label_lines[at]) std::abort();
      found = true;
      break;
    }
    if (!found && !numbered.lines.empty() && table.label_lines[at] <= numbered.lines.back().second) std::abort();
  }
}

}  // namespace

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
  NumberedLines numbered;
  if (run->settings.rules.labels) run->conversion.observer = &numbered;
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
    if (run->settings.rules.labels) CheckLabels(run->conversion.labels, numbered);
    if (!lintora::WriteVzFile(fuzz::Sink(), image, run->settings.output.vz_name.data())) std::abort();
  } catch (const lintora::FatalError& error) {
    if (error.what()[0] == '\0') std::abort();  // every error has its message
  }
  ::close(fd);
  return 0;
}
