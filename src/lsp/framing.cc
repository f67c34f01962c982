#include "lsp/framing.h"

#include <algorithm>
#include <cstdlib>

#include "base/chars.h"
#include "base/fatal.h"

namespace lintora {
namespace {

constexpr char kLength[] = "content-length:";
constexpr std::size_t kLengthSize = sizeof kLength - 1;

bool Named(const std::string& line) {
  if (line.size() < kLengthSize) return false;
  for (std::size_t i = 0; i < kLengthSize; ++i) {
    if (ToLower(static_cast<unsigned char>(line[i])) != kLength[i]) return false;
  }
  return true;
}

// The length a Content-Length line gives: its digits, blanks around them; -1 for anything else.
long long LengthOf(const std::string& line) {
  std::size_t at = kLengthSize;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  long long length = 0;
  std::size_t digits = 0;
  for (; at < line.size() && IsDigit(static_cast<unsigned char>(line[at])); ++at, ++digits) {
    if (length <= kLargestMessage) length = length * 10 + (line[at] - '0');
  }
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return digits == 0 || at != line.size() ? -1 : length;
}

void Tell(std::FILE* err, const std::string& what) {
  if (err != nullptr) std::fprintf(err, "lintora-lsp: %s\n", what.c_str());
}

// Reads on to the next header's Content-Length, whatever stands before it
// (the body of a message whose length was not given); false at the end.
bool SkipToHeader(std::FILE* in) {
  std::string window;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    window += static_cast<char>(ToLower(static_cast<unsigned char>(c)));
    if (window.size() > kLengthSize) window.erase(0, 1);
    if (window == kLength) return true;
  }
  return false;
}

}  // namespace

bool ReadMessage(std::FILE* in, std::string& body, std::FILE* err, long long largest) {
  for (;;) {
    long long length = -1;
    bool bad = false;
    std::string line, bad_line;
    bool started = false;
    for (;;) {
      const int c = std::fgetc(in);
      if (c == EOF) {
        if (!started) return false;
        throw FatalError("lintora-lsp: standard input ends inside a message\n", 2);
      }
      if (c != '\n') {
        line += static_cast<char>(c);
        started = true;
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) {
        if (started) break;
        continue;  // blank lines between messages
      }
      if (Named(line)) {
        length = LengthOf(line);
        if (length < 0) {
          bad = true;
          bad_line = line;
        }
      }
      line.clear();
    }
    if (length < 0) {
      // The body's end is not known: read on to the next header.
      Tell(err, bad ? "a message header with a bad length (" + bad_line + "): passed over"
                    : "a message header without a Content-Length: passed over");
      if (!SkipToHeader(in)) return false;
      std::string rest;
      for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) rest += static_cast<char>(c);
      if (!rest.empty() && rest.back() == '\r') rest.pop_back();
      const long long next = LengthOf(kLength + rest);
      std::string more;
      for (;;) {
        more.clear();
        int c;
        while ((c = std::fgetc(in)) != EOF && c != '\n') more += static_cast<char>(c);
        if (c == EOF) throw FatalError("lintora-lsp: standard input ends inside a message\n", 2);
        if (!more.empty() && more.back() == '\r') more.pop_back();
        if (more.empty()) break;
      }
      if (next < 0) {
        Tell(err, "a message header with a bad length: passed over");
        continue;
      }
      length = next;
    }
    if (length > largest) {
      Tell(err, "a message of " + std::to_string(length) + " bytes, more than lintora-lsp takes (" +
                    (largest == kLargestMessage ? std::string("1 GiB") : std::to_string(largest) + " bytes") + "): passed over");
      char skip[4096];
      for (long long left = length; left > 0;) {
        const std::size_t n = std::fread(skip, 1, static_cast<std::size_t>(std::min<long long>(left, sizeof skip)), in);
        if (n == 0) throw FatalError("lintora-lsp: standard input ends inside a message\n", 2);
        left -= static_cast<long long>(n);
      }
      continue;
    }
    body.assign(static_cast<std::size_t>(length), '\0');
    if (length > 0 && std::fread(body.data(), 1, body.size(), in) != body.size()) {
      throw FatalError("lintora-lsp: standard input ends inside a message\n", 2);
    }
    return true;
  }
}

void WriteMessage(std::FILE* out, const std::string& body) {
  const bool written = std::fprintf(out, "Content-Length: %zu\r\n\r\n", body.size()) > 0 &&
                       std::fwrite(body.data(), 1, body.size(), out) == body.size() && std::fflush(out) == 0;
  if (!written) throw FatalError("lintora-lsp: standard output: the editor's end cannot be written to\n", 2);
}

}  // namespace lintora
