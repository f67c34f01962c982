// Warnings of a conversion: each told as "line N: warning: ..." on a stream,
// and kept as data too for a caller that words them itself (the page).
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace lintora {

/// One warning: the physical line it is about, what it says, and, for a
/// caller that words it itself, its id and what it is about: for
/// "unknown-escape", the character after the backslash, as text shows it;
/// for "typed-deletes-line", "typed-deletes-no-line" and "typed-replaces-line"
/// the line's number; for "typed-out-of-order" its number and the number of
/// the last line before it, with a blank between.
struct Warning {
  long long line;
  std::string text;
  std::string id;
  std::string detail;
};

/// Where warnings go: a stream (nullptr: none) and, when set, a list that
/// keeps them.
class Warnings {
 public:
  Warnings(std::FILE* file = nullptr, std::vector<Warning>* kept = nullptr)  // NOLINT: a stream is a sink
      : file_(file), kept_(kept) {}

  /// Tells "line `line`: warning: `text`" on the stream, `shown` standing
  /// for `text` there when given, and keeps it.
  void Say(long long line, const std::string& text, const std::string* shown = nullptr, std::string id = {},
           std::string detail = {}) const {
    if (file_ != nullptr) {
      std::fprintf(file_, "line %lld: warning: %s\n", line, (shown != nullptr ? *shown : text).c_str());
    }
    if (kept_ != nullptr) kept_->push_back({line, text, std::move(id), std::move(detail)});
  }

  /// True when a warning goes anywhere.
  bool Heard() const { return file_ != nullptr || kept_ != nullptr; }

  std::FILE* file() const { return file_; }

 private:
  std::FILE* file_;
  std::vector<Warning>* kept_;
};

}  // namespace lintora
