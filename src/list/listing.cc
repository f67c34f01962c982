#include "list/listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "base/chars.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "list/text_form.h"
#include "tokenizer/encoder.h"
#include "tokenizer/keywords.h"
#include "tokenizer/marking.h"
#include "tokenizer/statement.h"

namespace lintora {
namespace {

// True when lintora converts `text`, as a line's statement text, into the body.
bool ConvertsBackTo(const std::string& text, const unsigned char* body, std::size_t size,
                    Machine machine, std::size_t room) {
  if (text.size() > room) return false;
  for (unsigned char c : text) {
    if (CannotBeWritten(c)) return false;
  }
  if (!text.empty() && IsBlank(static_cast<unsigned char>(text[0]))) return false;
  std::array<char, kBufSize> buf{};
  buf[0] = ' ';
  std::memcpy(buf.data() + 1, text.data(), text.size());
  char* statement = buf.data() + 1;
  StatementBuffers buffers;
  try {
    const int n = ConvertStatement(statement, machine, nullptr, 0, buffers, nullptr);
    return static_cast<std::size_t>(n) == size + 1 && std::memcmp(buffers.outbuf.data(), body, size) == 0;
  } catch (const FatalError&) {
    return false;
  }
}

// Why no source text gives the body, when a byte shows it: a byte that no
// line can hold; a blank outside strings and comments; in comment text a
// placeholder or a tab, and letters and operator characters that the encoder
// would have coded. nullptr when only a try can tell.
const char* UnreproducibleReason(const unsigned char* body, std::size_t size) {
  bool in_string = false;
  bool in_comment = false;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = body[i];
    if (b == 0x00) return "a 0x00 byte inside the line";
    if (CannotBeWritten(b)) return "a line feed or Ctrl-Z byte, which no source line can hold";
    if (b == '"') in_string = !in_string;
    if (b == kRemCode && !in_comment) {
      if (i > 0 && body[i - 1] == kExtendedPrefix) return nullptr;  // a comment or not: only a try tells
      in_comment = true;
    }
    if (!in_comment && !in_string && b == ' ') return "blanks outside strings, which the conversion drops";
    if (in_comment) {
      if (b == kPlaceholder || b == '\t') return "a tab or 0x01 byte in the comment, which the conversion drops";
      if (!in_string && (IsLower(b) || SelfCodedOperator(b) != 0)) {
        return "lower-case letters or operator characters in the comment, which the conversion codes";
      }
      if (in_string && IsLower(b)) return "lower-case letters in a quoted comment, which the conversion codes";
    }
  }
  return nullptr;
}

// The text with a visible stand-in, {XX}, for every byte no line can hold and,
// for a terminal, for every other control byte but the tab and every byte
// above 0x7F (which a terminal may take for a control); `escaped` tells
// whether a byte that converts back was replaced. A last CR, written to a
// file, gets a backslash and an empty continuation line after it, so that
// the line end does not take it.
std::string WithStandIns(const std::string& text, bool terminal, bool& escaped) {
  std::string out;
  escaped = false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unwritable = CannotBeWritten(c);
    if (unwritable || (terminal && ((IsControl(c) && c != '\t') || c > 0x7F))) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "{%02X}", c);
      out += hex;
      escaped = escaped || !unwritable;
    } else {
      out += ch;
    }
  }
  if (!out.empty() && out.back() == '\r') out += "\\\n";
  return out;
}

// The line as printed: the text with its stand-ins.
ListedLine Listed(const std::string& text, bool exact, const char* reason, bool terminal) {
  ListedLine line;
  line.text = WithStandIns(text, terminal, line.escaped);
  line.exact = exact;
  if (!exact) line.reason = reason != nullptr ? reason : "none found";
  return line;
}

}  // namespace

ListedLine ListBody(const unsigned char* body, std::size_t size, Machine machine, std::size_t room, bool terminal) {
  const std::string readable = SourceText(body, size, machine, Form{});
  if (ConvertsBackTo(readable, body, size, machine, room)) return Listed(readable, true, nullptr, terminal);
  if (const char* reason = UnreproducibleReason(body, size)) return Listed(readable, false, reason, terminal);

  // The rare lines where the order of keyword marking or an escaped quote
  // matters: try the other forms, and each byte that can be written two ways
  // the other way, a few at a time.
  std::vector<std::size_t> choices;
  for (std::size_t i = 0; i < size; ++i) {
    if ((body[i] >= kInverseBits && body[i] <= kLastCode) || IsExtendedPair(body, size, i)) choices.push_back(i);
  }
  std::vector<bool> other_way(size, false);
  int budget = 400;  // conversions tried for one line at the most
  auto attempt = [&](std::string* found) {
    if (budget <= 0) return false;
    for (const Form form : {Form{true, false, &other_way}, Form{true, true, &other_way},
                            Form{false, false, &other_way}}) {
      std::string text = SourceText(body, size, machine, form);
      --budget;
      if (ConvertsBackTo(text, body, size, machine, room)) {
        *found = std::move(text);
        return true;
      }
    }
    return false;
  };
  std::string found;
  // Up to three bytes the other way; then the escaped quotes all the other
  // way, with up to two more.
  const std::size_t n = std::min<std::size_t>(choices.size(), 16);
  std::function<bool(std::size_t, int)> search = [&](std::size_t from, int left) {
    if (attempt(&found)) return true;
    if (left == 0 || budget <= 0) return false;
    for (std::size_t k = from; k < n; ++k) {
      other_way[choices[k]] = !other_way[choices[k]];
      if (search(k + 1, left - 1)) return true;
      other_way[choices[k]] = !other_way[choices[k]];
    }
    return false;
  };
  if (search(0, 3)) return Listed(found, true, nullptr, terminal);
  for (std::size_t i : choices) other_way[i] = body[i] == kInverseAt || body[i] == kInverseQuote;
  if (search(0, 2)) return Listed(found, true, nullptr, terminal);
  return Listed(readable, false, readable.size() > room ? "the text is longer than a line may be" : nullptr, terminal);
}

}  // namespace lintora
