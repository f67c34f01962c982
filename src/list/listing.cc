#include "list/listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/chars.h"
#include "base/escape.h"
#include "base/fatal.h"
#include "base/limits.h"
#include "list/text_form.h"
#include "tokenizer/encoder.h"
#include "tokenizer/keywords.h"
#include "tokenizer/statement.h"
#include "tokenizer/machine_rules.h"
#include "tokenizer/typing.h"

namespace lintora {
namespace {

// The as-typed text's escape for any byte by its value: \{0A}.
std::string ByteEscape(unsigned char byte) { return "\\" + StandIn(byte); }

// The search for text that converts back: conversions tried for one line at
// the most, and the bytes that can be written two ways that it turns.
constexpr int kMaxTries = 400;
constexpr std::size_t kMaxChoices = 16;

// True when lintora converts `text`, as a line's statement text, into the body.
bool ConvertsBackTo(const std::string& text, const unsigned char* body, std::size_t size,
                    Machine machine, std::size_t room) {
  if (text.size() > room || text.size() > kBufSize - 2) return false;  // the guard byte, the text, its NUL
  for (unsigned char c : text) {
    if (CannotBeWritten(c)) return false;
  }
  if (!text.empty() && IsBlank(static_cast<unsigned char>(text[0]))) return false;
  StatementBuffers buffers;
  int n = 0;
  const Refusal refusal = RefusalOf([&] { n = ConvertStatement(text.c_str(), machine, nullptr, 0, buffers, nullptr); });
  return !refusal.refused() && static_cast<std::size_t>(n) == size + 1 &&
         std::memcmp(buffers.body_bytes.data(), body, size) == 0;
}

// Why no source text gives the body, when a byte shows it: a byte that no
// line can hold; a blank outside strings and comments; in comment text a
// character the encoder drops (a tab, 0x01), and letters and operator
// characters that it would have coded. nullptr when only a try can tell.
const char* UnreproducibleReason(const unsigned char* body, std::size_t size) {
  EncoderRegion region;  // where the encoder stood when it stored each byte
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = body[i];
    if (b == 0x00) return "a 0x00 byte inside the line";
    if (CannotBeWritten(b)) return "a line feed or Ctrl-Z byte, which no source line can hold";
    if (b == kRemCode && !region.comment && i > 0 && body[i - 1] == kExtendedPrefix) {
      return nullptr;  // a comment or not: only a try tells
    }
    region.Stored(b);
    const bool in_string = region.string, in_comment = region.comment;
    if (!in_comment && !in_string && b == ' ') return "blanks outside strings, which the conversion drops";
    if (in_comment) {
      if (IsDroppedCharacter(b)) return "a tab or 0x01 byte in the comment, which the conversion drops";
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
std::string WithStandIns(const std::string& text, bool terminal, bool& escaped, std::vector<std::size_t>* text_at) {
  std::string out;
  escaped = false;
  std::vector<std::size_t> moved;
  if (text_at != nullptr) moved.reserve(text.size() + 1);
  for (const char ch : text) {
    if (text_at != nullptr) moved.push_back(out.size());
    const auto c = static_cast<unsigned char>(ch);
    const bool unwritable = CannotBeWritten(c);
    if (unwritable || (terminal && ((IsControl(c) && c != '\t') || c > 0x7F))) {
      out += StandIn(c);
      escaped = escaped || !unwritable;
    } else {
      out += ch;
    }
  }
  if (text_at != nullptr) {
    moved.push_back(out.size());
    for (std::size_t& at : *text_at) at = moved[at];
  }
  if (!out.empty() && out.back() == '\r') out += "\\\n";
  return out;
}

// The line as printed: the text with its stand-ins; `text_at`, where each
// body byte's text begins in `text`, then gives where it begins in the line's.
ListedLine Listed(const std::string& text, bool exact, const char* reason, bool terminal,
                  std::vector<std::size_t>* text_at) {
  ListedLine line;
  line.text = WithStandIns(text, terminal, line.escaped, text_at);
  line.exact = exact;
  if (!exact) line.reason = reason != nullptr ? reason : "none found";
  return line;
}

// Text for lintora's own rules.
ListedLine ListLintorasBody(const unsigned char* body, std::size_t size, Machine machine, std::size_t room,
                            bool terminal, std::vector<std::size_t>* text_at) {
  // No statement text longer than lintora's line buffer holds converts, whatever the caller allows.
  room = std::min<std::size_t>(room, kBufSize - 2);
  const std::string readable = SourceText(body, size, machine, Form{}, text_at);
  if (ConvertsBackTo(readable, body, size, machine, room)) return Listed(readable, true, nullptr, terminal, text_at);
  if (const char* reason = UnreproducibleReason(body, size)) return Listed(readable, false, reason, terminal, text_at);

  // The rare lines where the order of keyword marking or an escaped quote
  // matters: try the other forms, and each byte that can be written two ways
  // the other way, a few at a time.
  std::vector<std::size_t> choices;
  for (std::size_t i = 0; i < size; ++i) {
    if ((body[i] >= kInverseBits && body[i] <= kLastCode) || IsExtendedPair(body, size, i)) choices.push_back(i);
  }
  std::vector<bool> other_way(size, false);
  int budget = kMaxTries;
  std::vector<std::size_t> found_at;  // where each byte's text begins in the text found
  auto attempt = [&](std::string* found) {
    if (budget <= 0) return false;
    for (const Form form : {Form{.readable = true, .tight = false, .other_way = &other_way},
                            Form{.readable = true, .tight = true, .other_way = &other_way},
                            Form{.readable = false, .tight = false, .other_way = &other_way}}) {
      std::string text = SourceText(body, size, machine, form, text_at != nullptr ? &found_at : nullptr);
      --budget;
      if (ConvertsBackTo(text, body, size, machine, room)) {
        *found = std::move(text);
        return true;
      }
    }
    return false;
  };
  // The text found, its positions then the caller's.
  auto listed_found = [&](const std::string& found) {
    if (text_at != nullptr) *text_at = found_at;
    return Listed(found, true, nullptr, terminal, text_at);
  };
  std::string found;
  // Up to three bytes the other way; then the escaped quotes all the other
  // way, with up to two more.
  const std::size_t n = std::min<std::size_t>(choices.size(), kMaxChoices);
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
  if (search(0, 3)) return listed_found(found);
  for (std::size_t i : choices) other_way[i] = body[i] == kInverseAt || body[i] == kInverseQuote;
  if (search(0, 2)) return listed_found(found);
  return Listed(readable, false, readable.size() > room ? "the text is longer than a line may be" : nullptr, terminal,
                text_at);
}

// One body byte's, or one keyword's, piece of the typed text.
struct TypedSpelling {
  std::size_t body_at;  // the first body byte it gives
  std::string text;
  bool escapable;       // a single character that an escape can take literally
  bool keyword = false;  // a keyword spelled out
};

// True when lintora --as-typed stores `text` as the body; else the first
// body position where it differs.
bool TypesBackTo(const std::string& text, const unsigned char* body, std::size_t size, Machine machine,
                 std::size_t room, std::size_t* differs) {
  *differs = 0;
  if (text.size() > room) return false;
  for (unsigned char c : text) {
    if (CannotBeWritten(c)) return false;
  }
  std::array<unsigned char, kOutBufSize> body_bytes;
  int n = 0;
  if (RefusalOf([&] { n = TypeStatement(text.c_str(), machine, 0, body_bytes, nullptr); }).refused()) return false;
  const std::size_t got = static_cast<std::size_t>(n - 1);
  std::size_t k = 0;
  while (k < got && k < size && body_bytes[k] == body[k]) ++k;
  *differs = k;
  return got == size && k == size;
}

// The bytes a typist cannot give as themselves at this place, which an
// escape gives: outside strings, comments and DATA text every character the
// tokenizer would take for a keyword or change.
bool NeedsEscapeOutside(unsigned char b, Machine machine) {
  if (IsLower(b) || b == '?' || b == '\\' || SelfCodedOperator(b) != 0) return true;
  if (b == '^') return true;
  return b == '[' && machine == Machine::kGenie;
}

// True for a byte that is no character of a text file (a control byte but
// the tab, or a byte above 0x7F): the typed text gives it by its value, so
// that the text stays readable and converts back alike.
constexpr bool HasNoCharacter(unsigned char b) { return b > 0x7F || (IsControl(b) && b != '\t'); }

// The typed text of a body, piece by piece, following what typing does at
// each place.
std::vector<TypedSpelling> TypedPieces(const unsigned char* body, std::size_t size, Machine machine, TextStart start) {
  std::vector<TypedSpelling> pieces;
  TypedRegion region;  // where the text written so far leaves typing
  const bool genie = machine == Machine::kGenie;
  auto plain = [&](std::size_t at, unsigned char b, bool escapable) {
    pieces.push_back({at, std::string(1, static_cast<char>(b)), escapable});
  };
  auto escaped = [&](std::size_t at, unsigned char b) {
    pieces.push_back({at, std::string("\\") + static_cast<char>(b), false});
  };
  // A byte no line can hold as itself, or that typing would change whatever
  // stands around it, by its value.
  auto by_value = [&](std::size_t at, unsigned char b) { pieces.push_back({at, ByteEscape(b), false}); };
  // After a label every blank first is passed over. After the number and
  // its one blank, blanks stay, but a digit after them would join the
  // number, which is read across blanks, and blanks alone would be the
  // number alone.
  std::size_t first_not_space = 0, first_not_blank = 0;
  while (first_not_space < size && body[first_not_space] == ' ') ++first_not_space;
  while (first_not_blank < size && IsBlank(body[first_not_blank])) ++first_not_blank;
  auto unwritable = [&](std::size_t at, unsigned char b) {
    const bool lost_at_start =
        start == TextStart::kAfterLabel
            ? at == 0 && IsBlank(b)
            : (at == first_not_space && IsDigit(b)) || (at == 0 && first_not_blank == size);
    // A CR or backslash last would go with the line end.
    return CannotBeWritten(b) || lost_at_start || (at + 1 == size && (b == '\r' || b == '\\'));
  };
  // A character inside quotes, a comment or DATA text: what gives it typed.
  auto literal_text = [&](std::size_t at, unsigned char b, bool quotes) {
    if (b == '\\') return escaped(at, b);
    if (!genie && quotes && IsInverseLetter(b)) {
      return plain(at, static_cast<unsigned char>('a' + (b - InverseLetter('A'))), false);
    }
    if (!genie && quotes && b >= kFirstBlockGraphic && b < kFirstBlockGraphic + 16) {
      return pieces.push_back({at, std::string("\\") + kBlockEscapes[b - kFirstBlockGraphic], false});
    }
    if (b == kInverseAt) return pieces.push_back({at, "\\\"", false});
    // Lower case is a capital (Laser) or, in quotes, an inverse one; the up arrow is '['.
    if ((!genie && IsLower(b)) || (genie && b == '^')) return escaped(at, b);
    if (HasNoCharacter(b)) return by_value(at, b);
    plain(at, b, false);  // nothing is made of it here
  };
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = body[i];
    if (unwritable(i, b)) {
      by_value(i, b);
      continue;
    }
    if (region.Literal()) {
      region.Character(b);
      literal_text(i, b, region.string || region.quoted);
      continue;
    }
    if (b == ':' && i + 1 < size && body[i + 1] == kElseCode) {
      pieces.push_back({i, "ELSE", false});  // typing puts the colon before it
      region.Keyword(kElseCode);
      ++i;
      continue;
    }
    if (b == ':' && i + 2 < size && body[i + 1] == kRemCode && body[i + 2] == kApostropheCode) {
      pieces.push_back({i, "'", false});
      i += 2;
      region.Keyword(kApostropheCode);
      continue;
    }
    if (genie && IsExtendedPair(body, size, i)) {
      pieces.push_back({i, Spelling(ExtendedSequence(body[i + 1]), machine), false, true});
      region.Keyword(ExtendedSequence(body[i + 1]));
      ++i;
      continue;
    }
    const bool keyword = b >= kFirstCode && b <= kLastCode && b != kElseCode && b != kApostropheCode &&
                         MachineSpelling(b, machine)[0] != '\0' &&
                         !TypedAsLetters(b, machine);
    if (keyword) {
      pieces.push_back({i, Spelling(b, machine), false, true});
      region.Keyword(b);
      continue;
    }
    if (b == '"') {
      region.Character(b);
      plain(i, b, false);
    } else if (b == '\'') {
      by_value(i, b);  // typed, it would begin a comment
    } else if (b < kFirstCode && NeedsEscapeOutside(b, machine)) {
      escaped(i, b);
    } else if (HasNoCharacter(b)) {
      by_value(i, b);
    } else {
      plain(i, b, IsUpper(b));  // a letter may be taken into a keyword typed
    }
  }
  return pieces;
}

// The pieces' text; with `text_at`, where each body byte's text begins in it.
std::string Joined(const std::vector<TypedSpelling>& pieces, std::size_t size = 0,
                   std::vector<std::size_t>* text_at = nullptr) {
  std::string text;
  if (text_at != nullptr) text_at->assign(size + 1, static_cast<std::size_t>(-1));
  for (const TypedSpelling& p : pieces) {
    if (text_at != nullptr) (*text_at)[p.body_at] = text.size();
    text += p.text;
  }
  if (text_at != nullptr) FillTextPositions(*text_at, text.size());
  return text;
}

// Why no typed text gives the body, when it shows; nullptr when only a try tells.
const char* UntypableReason(std::size_t size) {
  return size == 0 ? "an empty line: a line number alone deletes the line typed in" : nullptr;
}

// Text for typing's rules.
ListedLine ListTypedBody(const unsigned char* body, std::size_t size, Machine machine, std::size_t room,
                         bool terminal, TextStart start, std::vector<std::size_t>* text_at) {
  std::vector<TypedSpelling> pieces = TypedPieces(body, size, machine, start);
  // The line as these pieces give it.
  auto listed = [&](bool exact, const char* reason) {
    return Listed(Joined(pieces, size, text_at), exact, reason, terminal, text_at);
  };
  if (const char* reason = UntypableReason(size)) return listed(false, reason);
  // Typing may read a keyword where letters are stored (TOP as TO P): the
  // letter that starts it is then taken literally by an escape. Or it reads
  // a stored keyword longer (INP and U as INPUT, DEF and INT as DEFINT): the
  // letter after it is taken literally, or else the keyword written as its
  // code's value.
  for (int tries = 0; tries < 64; ++tries) {
    const std::string text = Joined(pieces);
    std::size_t differs = 0;
    if (TypesBackTo(text, body, size, machine, room, &differs)) return listed(true, nullptr);
    if (text.size() > room) return listed(false, "the text is longer than a line may be");
    std::size_t k = 0;  // the piece that gives the first wrong byte
    while (k + 1 < pieces.size() && pieces[k + 1].body_at <= differs) ++k;
    TypedSpelling* change = nullptr;
    if (pieces[k].keyword) {
      if (k + 1 < pieces.size() && pieces[k + 1].escapable) {
        change = &pieces[k + 1];
      } else {
        const std::size_t end = k + 1 < pieces.size() ? pieces[k + 1].body_at : size;
        pieces[k].text.clear();
        for (std::size_t at = pieces[k].body_at; at < end; ++at) pieces[k].text += ByteEscape(body[at]);
        pieces[k].keyword = false;
        continue;
      }
    }
    for (std::size_t back = 0; change == nullptr && back < 8 && back <= k; ++back) {
      if (pieces[k - back].escapable) change = &pieces[k - back];
    }
    if (change == nullptr) return listed(false, nullptr);
    change->text = "\\" + change->text;
    change->escapable = false;
  }
  return listed(false, nullptr);
}

}  // namespace

ListedLine ListBody(const unsigned char* body, std::size_t size, Machine machine, std::size_t room,
                    const ListOptions& options, std::vector<std::size_t>* text_at) {
  return options.as_typed ? ListTypedBody(body, size, machine, room, options.terminal, options.start, text_at)
                          : ListLintorasBody(body, size, machine, room, options.terminal, text_at);
}

}  // namespace lintora
