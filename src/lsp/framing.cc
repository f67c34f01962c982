#include "lsp/framing.h"

#include <cstdlib>

#include "base/fatal.h"

namespace lintora {

bool ReadMessage(std::FILE* in, std::string& body) {
  long long length = -1;
  std::string line;
  for (;;) {
    const int c = std::fgetc(in);
    if (c == EOF) {
      if (line.empty() && length < 0) return false;
      throw FatalError("lintora-lsp: standard input ends inside a message\n", 2);
    }
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      if (length >= 0) break;
      continue;  // blank lines between messages
    }
    static constexpr char kLength[] = "content-length:";
    bool named = line.size() > sizeof kLength - 1;
    for (std::size_t i = 0; named && i < sizeof kLength - 1; ++i) {
      named = (line[i] | 0x20) == kLength[i] || line[i] == kLength[i];
    }
    if (named) {
      length = std::strtoll(line.c_str() + sizeof kLength - 1, nullptr, 10);
    }
    line.clear();
  }
  if (length < 0 || length > (1 << 30)) throw FatalError("lintora-lsp: a message without a Content-Length\n", 2);
  body.assign(static_cast<std::size_t>(length), '\0');
  if (length > 0 && std::fread(body.data(), 1, body.size(), in) != body.size()) {
    throw FatalError("lintora-lsp: standard input ends inside a message\n", 2);
  }
  return true;
}

void WriteMessage(std::FILE* out, const std::string& body) {
  std::fprintf(out, "Content-Length: %zu\r\n\r\n", body.size());
  std::fwrite(body.data(), 1, body.size(), out);
  std::fflush(out);
}

}  // namespace lintora
