// What lintora-check writes of its findings: the summary's count, and the
// findings' lines in blocks.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace lintora {

/// "3 warnings (else 1, glued 2)", "1 error and 2 warnings (glued 2, syntax 1)".
std::string WarningCount(const std::map<std::string_view, long long>& by_kind);

/// Text for a stream, written in blocks.
class BlockWriter {
 public:
  explicit BlockWriter(std::FILE* stream) : stream_(stream) { text_.reserve(kBlockBytes + 4096); }
  // The pieces' text, one after another.
  template <typename... Pieces>
  void Add(const Pieces&... pieces) {
    (text_.append(pieces), ...);
    if (text_.size() >= kBlockBytes) Flush();
  }
  void Flush() {
    if (!text_.empty() && stream_ != nullptr) std::fwrite(text_.data(), 1, text_.size(), stream_);
    text_.clear();
  }

 private:
  static constexpr std::size_t kBlockBytes = 1 << 16;
  std::FILE* stream_;
  std::string text_;
};

}  // namespace lintora
