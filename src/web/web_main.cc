// The page's WebAssembly: a C interface over the programs, taking bytes and
// option words, giving back bytes and messages.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "web/web_api.h"

namespace {

lintora::WebResult last;

}  // namespace

extern "C" {

/// Runs program `tool` (0 lintora, 1 lintora-list, 2 lintora-tape, 3
/// lintora-check, 4 the tokens of a line, 5 lintora-renumber, 6
/// the keyword help of a line's tokens) on `input_size` bytes with `words`, option words each ended
/// by 0x00, and `name` for its messages; returns the exit status.
EMSCRIPTEN_KEEPALIVE int lintora_run(int tool, const char* words, int words_size, const unsigned char* input,
                                     int input_size, const char* name) {
  std::vector<std::string> options;
  for (int i = 0; i < words_size;) {
    const std::string word(words + i);
    options.push_back(word);
    i += static_cast<int>(word.size()) + 1;
  }
  last = lintora::RunWebTool(static_cast<lintora::WebTool>(tool), options,
                             std::string(reinterpret_cast<const char*>(input), static_cast<std::size_t>(input_size)),
                             name);
  return last.status;
}

/// The file the last run wrote, and its size.
EMSCRIPTEN_KEEPALIVE const unsigned char* lintora_file() { return last.file.data(); }
EMSCRIPTEN_KEEPALIVE int lintora_file_size() { return static_cast<int>(last.file.size()); }

/// What the last run printed on standard output, and its size.
EMSCRIPTEN_KEEPALIVE const char* lintora_out() { return last.out.data(); }
EMSCRIPTEN_KEEPALIVE int lintora_out_size() { return static_cast<int>(last.out.size()); }

/// What the last run printed on standard error, and its size.
EMSCRIPTEN_KEEPALIVE const char* lintora_messages() { return last.messages.data(); }
EMSCRIPTEN_KEEPALIVE int lintora_messages_size() { return static_cast<int>(last.messages.size()); }

/// What the last run gives as data (a JSON object), and its size.
EMSCRIPTEN_KEEPALIVE const char* lintora_data() { return last.data.data(); }
EMSCRIPTEN_KEEPALIVE int lintora_data_size() { return static_cast<int>(last.data.size()); }

}  // extern "C"
