// Messages of the language server protocol on a byte stream: a header with
// the body's Content-Length, a blank line, and the body.
#pragma once

#include <cstdio>
#include <string>

namespace lintora {

/// The largest body taken; a longer one is read past and told of.
inline constexpr long long kLargestMessage = 1LL << 30;

/// Reads the next message's body from `in`; false at the end of the stream.
/// A header without a valid length, or a body over `largest` bytes, is told
/// of on `err` and passed over: the stream reads on from the next header.
bool ReadMessage(std::FILE* in, std::string& body, std::FILE* err = nullptr, long long largest = kLargestMessage);

/// Writes `body` as a message on `out`, and flushes it; a failed write ends
/// the run.
void WriteMessage(std::FILE* out, const std::string& body);

}  // namespace lintora
