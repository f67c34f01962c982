// Messages of the language server protocol on a byte stream: a header with
// the body's Content-Length, a blank line, and the body.
#pragma once

#include <cstdio>
#include <string>

namespace lintora {

/// Reads the next message's body from `in`; false at the end of the stream.
/// A header without a length ends the run.
bool ReadMessage(std::FILE* in, std::string& body);

/// Writes `body` as a message on `out`, and flushes it.
void WriteMessage(std::FILE* out, const std::string& body);

}  // namespace lintora
