// The findings store of lintora-check: the findings of the lines as they
// come, kept in order, in memory or in a temporary file past a megabyte.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/limits.h"
#include "base/platform.h"
#include "check/finding.h"
#include "grammar/grammar.h"

namespace lintora {
namespace finding_store {
// Ends the run as lintora-check does for a failure of its own.
[[noreturn]] inline void Bad(const std::string& message) { throw FatalError("lintora-check: " + message + "\n", 2); }
}  // namespace finding_store

// The findings of the lines as they come, in the order of the source: in
// memory up to a megabyte, the rest in a temporary file (in the folder
// TMPDIR names, or the system's; removed however the program ends), or in
// memory where no such file can be made. A failure to write that file ends
// the run. A message the same as the one before it is held once.
class LineFindings {
 public:
  LineFindings() { held_.reserve(kHeldBytes); }
  LineFindings(const LineFindings&) = delete;
  LineFindings& operator=(const LineFindings&) = delete;
  ~LineFindings() {
    if (spill_ >= 0) platform::Close(spill_);
  }

  void Add(const Finding& f) {
    const bool same = f.message == last_message_;
    const std::size_t size = same ? 0 : f.message.size();
    if (held_.size() + kRecordBytes + size > kHeldBytes && spillable_) Spill();
    AppendRecord(held_, f, same);
    if (same) return;
    held_ += f.message;
    last_message_ = f.message;
  }

  // Calls `visit` with each finding, in the order they came.
  template <typename Visit>
  void ForEach(Visit visit) {
    Finding f;
    std::string block;
    std::uint64_t at = 0;  // of the spill's bytes in `block`
    std::size_t used = 0;  // of them taken
    // The next `size` bytes of the spill.
    auto take = [&](void* into, std::size_t size) {
      auto* out = static_cast<char*>(into);
      while (size > 0) {
        if (used == block.size()) {
          at += used;
          used = 0;
          block.resize(kIoBlockSize);
          const long long n = platform::ReadAt(spill_, block.data(), block.size(), at);
          if (n <= 0) finding_store::Bad(std::string("cannot read back the temporary file of findings: ") + std::strerror(n < 0 ? errno : EIO));
          block.resize(static_cast<std::size_t>(n));
        }
        const std::size_t n = std::min(size, block.size() - used);
        std::memcpy(out, block.data() + used, n);
        out += n;
        used += n;
        size -= n;
      }
    };
    for (std::uint64_t spilled = 0; spilled < spilled_;) {
      char bytes[kRecordBytes];
      take(bytes, kRecordBytes);
      const Record record = ReadRecord(bytes);
      if (!record.same_message) {
        f.message.resize(record.size);
        take(f.message.data(), record.size);
      }
      spilled += kRecordBytes + (record.same_message ? 0 : record.size);
      visit(Fill(f, record));
    }
    for (std::size_t k = 0; k + kRecordBytes <= held_.size();) {
      const Record record = ReadRecord(held_.data() + k);
      if (!record.same_message) f.message.assign(held_, k + kRecordBytes, record.size);
      k += kRecordBytes + record.size;
      visit(Fill(f, record));
    }
  }

  /// The bytes of one finding's record, its message not included: its
  /// fields one after another, each in the machine's own order, and
  /// nothing between them. `same` when its message is the one before's.
  static constexpr std::size_t kRecordBytes = sizeof(LineCount) + 4 + 4 + 1 + 1 + 1 + sizeof(std::uint64_t);
  static void AppendRecord(std::string& to, const Finding& f, bool same) {
    char bytes[kRecordBytes];
    char* p = bytes;
    const auto put = [&p](const auto& field) {
      std::memcpy(p, &field, sizeof field);
      p += sizeof field;
    };
    put(f.input_line);
    put(static_cast<std::int32_t>(f.column));
    put(static_cast<std::int32_t>(f.kind));
    put(static_cast<std::uint8_t>(f.fixable));
    put(ErrorCode(f.machine_error));
    put(static_cast<std::uint8_t>(same));
    put(static_cast<std::uint64_t>(same ? 0 : f.message.size()));
    to.append(bytes, kRecordBytes);
  }

 private:
  struct Record {
    LineCount input_line;
    int column;
    int kind;
    bool fixable;
    std::uint8_t error;  ///< the machine's error, as ErrorCode gives it
    bool same_message;  ///< the message is that of the finding before, and not held again
    std::size_t size;   ///< of the message that follows
  };
  static constexpr std::size_t kHeldBytes = 1 << 20;

  static Record ReadRecord(const char* bytes) {
    Record record;
    const char* p = bytes;
    const auto get = [&p](auto& field) {
      std::memcpy(&field, p, sizeof field);
      p += sizeof field;
    };
    std::int32_t column, kind;
    std::uint8_t fixable, same;
    std::uint64_t size;
    get(record.input_line);
    get(column);
    get(kind);
    get(fixable);
    get(record.error);
    get(same);
    get(size);
    record.column = column;
    record.kind = kind;
    record.fixable = fixable != 0;
    record.same_message = same != 0;
    record.size = static_cast<std::size_t>(size);
    return record;
  }

  // Moves what is held to the temporary file, made the first time.
  void Spill() {
    if (spill_ < 0) spill_ = platform::TemporaryFile();
    if (spill_ < 0) {
      spillable_ = false;  // kept in memory, then
      return;
    }
    errno = 0;
    if (!platform::WriteAll(spill_, held_.data(), held_.size())) {
      const int error = errno;
      finding_store::Bad(std::string("cannot write the temporary file of findings: ") + std::strerror(error != 0 ? error : EIO));
    }
    spilled_ += held_.size();
    held_.clear();
  }

  static const Finding& Fill(Finding& f, const Record& record) {
    f.kind = static_cast<Kind>(record.kind);
    f.input_line = record.input_line;
    f.column = record.column;
    f.fixable = record.fixable;
    f.machine_error = record.error == 0 ? std::string() : ErrorTexts()[record.error - 1];
    return f;
  }

  // Every error as either machine prints it, in one table; a finding's is
  // held as its place there, from 1 (0 for none).
  static const std::vector<std::string>& ErrorTexts() {
    static const std::vector<std::string> texts = [] {
      std::vector<std::string> all;
      for (int e = 0; e <= static_cast<int>(MachineError::kUndefinedLine); ++e) {
        for (const Machine machine : {Machine::kLaser, Machine::kGenie}) {
          all.push_back(MachineErrorText(static_cast<MachineError>(e), machine));
        }
      }
      return all;
    }();
    return texts;
  }
  static std::uint8_t ErrorCode(const std::string& error) {
    if (error.empty()) return 0;
    const std::vector<std::string>& texts = ErrorTexts();
    const auto at = std::find(texts.begin(), texts.end(), error);
    return at == texts.end() ? 0 : static_cast<std::uint8_t>(at - texts.begin() + 1);
  }

  std::string held_;
  std::string last_message_;  ///< of the last finding added (none held yet: empty, as is the message read back)
  int spill_ = -1;
  std::uint64_t spilled_ = 0;  ///< bytes written to it
  bool spillable_ = true;
};

}  // namespace lintora
