/*
 * Picks the line numbers out of the tokens that ReadStored finds in a stored body, and names the
 * keywords whose target is computed.
 */
#include "tokenizer/line_references.h"

#include "tokenizer/reading.h"

namespace lintora {

std::vector<LineReference> LineReferences(const unsigned char* body, std::size_t size, Machine machine,
                                          std::vector<ComputedReference>& computed) {
  const StoredReading reading = ReadStored(body, size, machine);
  std::vector<LineReference> found;
  for (const Token& t : reading.tokens) {
    // A number beyond 65535 is more than any line number the machines take.
    if (t.kind == TokenKind::kLineNumber && t.value <= 65535) {
      found.push_back({static_cast<std::size_t>(t.at), static_cast<std::size_t>(t.length), t.value});
    }
  }
  for (const int keyword : reading.computed) {
    // `keyword` is an offset into the body, so the code 0x8D there gives "GOTO". Entries are
    // appended to what `computed` already holds.
    computed.push_back({static_cast<std::size_t>(keyword), Spelling(body[keyword], machine)});
  }
  return found;
}

}  // namespace lintora
