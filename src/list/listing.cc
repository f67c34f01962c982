#include "list/listing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "frontend/fatal.h"
#include "source/lines.h"
#include "tokenizer/encoder.h"
#include "tokenizer/keywords.h"
#include "tokenizer/marking.h"

namespace lintora {
namespace {

bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsExtendedPair(const unsigned char* body, std::size_t size, std::size_t i) {
  return body[i] == kExtendedPrefix && i + 1 < size && body[i + 1] >= 0x80 &&
         body[i + 1] < 0x80 + kExtendedNames;
}

// The upper-case main spelling of a sequence number: a keyword code, or
// 0x100 + n for extended name n.
std::string Spelling(int sequence) {
  std::string word = tokens[2 * (sequence - kFirstCode)];
  for (char& c : word) c = static_cast<char>(IsLower(static_cast<unsigned char>(c)) ? c - 'a' + 'A' : c);
  return word;
}

// The operators that the encoder codes by itself when marking leaves them.
bool IsSelfCodingOperator(unsigned char code) {
  return (code >= 0xCD && code <= 0xD0) || (code >= 0xD4 && code <= 0xD6);
}

// Builds source text chunk by chunk, with a blank between a keyword and a
// letter or keyword next to it, which would otherwise keep it from being
// recognised.
class Writer {
 public:
  explicit Writer(bool tight) : tight_(tight) {}
  void Plain(const std::string& chunk) { Put(chunk, kOther, kOther); }
  void Char(unsigned char c) { Put(std::string(1, static_cast<char>(c)), kOther, kOther); }
  void Letter(unsigned char c) { Put(std::string(1, static_cast<char>(c)), kLetter, kLetter); }
  void Word(const std::string& word) { Put(word, kKeyword, kKeyword); }
  void Escaped(unsigned char c) { Put(std::string("\\") + static_cast<char>(c), kOther, kOther); }
  void Raw(unsigned char c) { Char(c); }  // a byte that stands for itself, whatever it is
  /// Inside the encoder's strings a blank would stay: a tab, dropped everywhere, stands in.
  void InString(bool in_string) { blank_ = in_string ? '\t' : ' '; }
  const std::string& text() const { return text_; }

 private:
  enum Kind { kOther, kLetter, kKeyword };
  void Put(const std::string& chunk, Kind first, Kind last) {
    if (!text_.empty() && !chunk.empty() && NeedsBlank(static_cast<unsigned char>(text_.back()), first,
                                                      static_cast<unsigned char>(chunk[0]))) {
      text_ += blank_;
    }
    text_ += chunk;
    last_ = last;
  }
  // A blank is required between a keyword and a letter or keyword beside it;
  // elsewhere around keywords it is added for the reader, except before
  // punctuation that reads better without.
  bool NeedsBlank(unsigned char before, Kind first, unsigned char next) const {
    if (tight_) return (last_ == kKeyword && first != kOther) || (last_ == kLetter && first == kKeyword);
    if (last_ == kKeyword) return std::strchr(":;,)(+-*/^=<> \t", next) == nullptr;
    if (first == kKeyword) return std::isalnum(before) || before == '"' || before == ')' || before == '$';
    return false;
  }
  bool tight_;  // only the blanks that recognition needs
  char blank_ = ' ';
  std::string text_;
  Kind last_ = kOther;
};

// The character c for which "%c" inside a string gives `code` (0xC0 to 0xFF).
unsigned char PercentOperand(unsigned char code) {
  const unsigned char low = code & 0x3F;
  return low >= 0x20 ? low : static_cast<unsigned char>(0x40 + low);
}

// How a line is spelled out.
struct Form {
  bool readable;  // keywords by name, else as raw codes
  bool tight;     // only the blanks that recognition needs
  // Body positions written the other way: 0xC0 as \" and 0xE2 as %" (which the
  // masked copy takes for a quote), a keyword code from 0xC0 up as its percent
  // escape (whose letter a neighbouring keyword sees).
  const std::vector<bool>* other_way;
};

// Writes the source text for a body byte by byte, following the string state
// of the encoder and that of the masked copy, which a quote inside an escape
// sets apart.
class Detokenizer {
 public:
  Detokenizer(const unsigned char* body, std::size_t size, Machine machine, Form form)
      : body_(body), size_(size), machine_(machine), form_(form), out_(form.tight) {}

  std::string Text() {
    for (i_ = 0; i_ < size_; ++i_) {
      const unsigned char b = body_[i_];
      out_.InString(in_string_ || in_comment_);
      if (in_comment_) {
        CommentByte(b);
      } else if (b == kRemCode) {
        // Where the copy is not masked, the spelled keyword shields the rest
        // of the line from marking, as it did when the line was converted.
        if (Masked()) {
          out_.Raw(b);
        } else {
          out_.Word("REM");
          out_.Plain(" ");  // marking takes one blank after the comment keyword
        }
        in_comment_ = true;
        quoted_ = in_string_;
      } else if (b == '"') {
        out_.Char(b);
        in_string_ = !in_string_;
        copy_string_ = !copy_string_;
        out_.Plain("");
      } else if ((b == kInverseBits || b == 0xE2) && OtherWay()) {
        out_.Plain(b == kInverseBits ? "\\\"" : "%\"");
        copy_string_ = !copy_string_;
      } else if (in_string_) {
        StringByte(b);
      } else {
        OutsideByte(b);
      }
    }
    std::string text = out_.text();
    // A last backslash would join the next line, and a last CR would vanish
    // with the line end; a tab after them is dropped everywhere.
    if (!text.empty() && (text.back() == '\\' || text.back() == '\r')) text += '\t';
    return text;
  }

 private:
  // The copy masks what the encoder takes for text outside strings.
  bool Masked() const { return copy_string_; }
  bool OtherWay() const { return form_.other_way != nullptr && (*form_.other_way)[i_]; }

  void OutsideByte(unsigned char b) {
    if (IsExtendedPair(body_, size_, i_) && !OtherWay()) {
      const unsigned char second = body_[++i_];
      if (machine_ == Machine::kGenie && form_.readable && !Masked() && second < 0x80 + kExtendedNames) {
        out_.Word(Spelling(kFirstExtended + second - 0x80));
      } else {
        out_.Raw(b);  // passes unchanged, and so does the byte after it
        out_.Raw(second);
      }
    } else if (b >= kInverseBits && b <= 0xFB && OtherWay()) {
      out_.Plain(std::string("%") + static_cast<char>(PercentOperand(b)));
    } else if (b >= 0x80 && b <= 0xFB) {
      if (!form_.readable || Masked()) {
        out_.Raw(b);
      } else if (IsSelfCodingOperator(b)) {
        out_.Plain(Spelling(b));
      } else {
        out_.Word(Spelling(b));
      }
    } else if (b == kExtendedPrefix) {
      // A raw 0xFF would make a comment keyword right after it an ordinary byte.
      out_.Plain("%?");
    } else if (b >= 0x80) {
      out_.Raw(b);
    } else if (IsUpper(b)) {
      if (form_.readable || Masked()) {
        out_.Letter(b);
      } else {
        out_.Escaped(b);
      }
    } else if (IsLower(b) || b == '%' || b == '\\' || b < 0x20 || std::strchr("+-*/>=<", b) != nullptr) {
      out_.Escaped(b);
    } else if ((b == '^' || b == '[') && !form_.readable && !Masked()) {
      out_.Escaped(b);
    } else {
      out_.Char(b);
    }
  }

  void StringByte(unsigned char b) {
    if (IsExtendedPair(body_, size_, i_) && OtherWay()) {
      out_.Raw(b);  // a raw 0xFF passes the byte after it unchanged
      out_.Raw(body_[++i_]);
    } else if (!Masked()) {
      // The copy takes this for text outside strings: nothing may spell a keyword.
      if (b >= 0xC1 && b <= 0xDA && OtherWay()) {
        out_.Letter(static_cast<unsigned char>(b - 0xC1 + 'a'));  // a letter beside a keyword keeps it apart
      } else if (b >= kInverseBits && std::strchr("\"'[^", PercentOperand(b)) == nullptr) {
        out_.Plain(std::string("%") + static_cast<char>(PercentOperand(b)));
      } else if (b >= 0x80) {
        out_.Raw(b);
      } else if (IsUpper(b) || IsLower(b) || b == '%' || b == '\\' || b < 0x20 ||
                 std::strchr("+-*/>=<^[", b) != nullptr) {
        out_.Escaped(b);
      } else {
        out_.Char(b);
      }
    } else if (b >= 0xC1 && b <= 0xDA) {
      out_.Char(static_cast<unsigned char>(b - 0xC1 + 'a'));
    } else if (b >= 0x80 && b <= 0x8F) {
      out_.Plain(std::string("\\") + lookup[b - 0x80]);
    } else if (b >= kInverseBits && PercentOperand(b) != '"') {
      out_.Plain(std::string("%") + static_cast<char>(PercentOperand(b)));
    } else if (b >= 0x80) {
      out_.Raw(b);  // the encoder keeps these in strings as they stand
    } else if (b == '%' || b == '\\' || IsLower(b) || b < 0x20) {
      out_.Escaped(b);
    } else {
      out_.Char(b);
    }
  }

  // Comment text stands as it is; the encoder still codes operators outside
  // quotes and lower-case letters inside them.
  void CommentByte(unsigned char b) {
    if (b == '"') quoted_ = !quoted_;
    if (quoted_ && b >= 0xC1 && b <= 0xDA) {
      out_.Char(static_cast<unsigned char>(b - 0xC1 + 'a'));
    } else if (!quoted_ && IsSelfCodingOperator(b)) {
      out_.Char(static_cast<unsigned char>(Spelling(b)[0]));
    } else {
      out_.Raw(b);
    }
  }

  const unsigned char* body_;
  std::size_t size_;
  Machine machine_;
  Form form_;
  Writer out_;
  std::size_t i_ = 0;
  bool in_string_ = false;    // the encoder's string state
  bool copy_string_ = false;  // the masked copy's string state
  bool in_comment_ = false;
  bool quoted_ = false;       // inside quotes within the comment text
};

// True when lintora converts `text`, as a line's statement text, into the body.
bool ConvertsBackTo(const std::string& text, const unsigned char* body, std::size_t size,
                    Machine machine, std::size_t room) {
  if (text.size() > room) return false;
  for (unsigned char c : text) {
    if (c == '\n' || c == '\0' || c == 0x1A) return false;  // no line can hold these
  }
  if (!text.empty() && IsBlank(static_cast<unsigned char>(text[0]))) return false;
  std::array<char, kBufSize> buf{};
  buf[0] = ' ';
  std::memcpy(buf.data() + 1, text.data(), text.size());
  char* statement = buf.data() + 1;
  static std::FILE* silent = std::fopen("/dev/null", "w");
  std::array<unsigned char, kOutBufSize> outbuf;
  try {
    char* comment = MarkKeywords(statement, machine == Machine::kGenie);
    RestoreComment(comment);
    const int n = EncodeStatement(statement, 0, outbuf, silent);
    return static_cast<std::size_t>(n) == size + 1 && std::memcmp(outbuf.data(), body, size) == 0;
  } catch (const FatalError&) {
    return false;
  }
}

// The six 2x2 block characters of the Laser as Unicode, by their low four bits.
const char* const kQuadrants[16] = {
    " ", "\u2597", "\u2596", "\u2584", "\u259D", "\u2590", "\u259E", "\u259F",
    "\u2598", "\u259A", "\u258C", "\u2599", "\u2580", "\u259C", "\u259B", "\u2588",
};

// The character an inverse code shows, in the order of the video chip.
std::string InverseCharacter(unsigned char code) {
  const unsigned char low = code & 0x3F;
  if (low == 0x1E) return "\u2191";
  if (low == 0x1F) return "\u2190";
  return std::string(1, static_cast<char>(low < 0x20 ? 0x40 + low : low));
}

// False when the body holds a byte that no source text gives: 0x00, a line
// feed or a Ctrl-Z anywhere; a blank outside strings and comments; in comment
// text a placeholder or a tab, and letters and operator characters that the
// encoder would have coded.
bool MayBeReproducible(const unsigned char* body, std::size_t size) {
  bool in_string = false;
  bool in_comment = false;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = body[i];
    if (b == 0x00 || b == '\n' || b == 0x1A) return false;
    if (b == '"') in_string = !in_string;
    if (b == kRemCode && !in_comment) {
      if (i > 0 && body[i - 1] == kExtendedPrefix) return true;  // a comment or not: only a try tells
      in_comment = true;
    }
    if (!in_comment && !in_string && b == ' ') return false;
    if (in_comment) {
      if (b == kPlaceholder || b == '\t') return false;
      if (!in_string && (IsLower(b) || std::strchr("+-*/>=<", b) != nullptr)) return false;
      if (in_string && IsLower(b)) return false;
    }
  }
  return true;
}

}  // namespace

ListedLine ListBody(const unsigned char* body, std::size_t size, Machine machine, std::size_t room) {
  const std::string readable = Detokenizer(body, size, machine, {true, false, nullptr}).Text();
  if (ConvertsBackTo(readable, body, size, machine, room)) return {readable, true};
  if (!MayBeReproducible(body, size)) return {readable, false};

  // The rare lines where the order of keyword marking or an escaped quote
  // matters: try the other forms, and each byte that can be written two ways
  // the other way, a few at a time.
  std::vector<std::size_t> choices;
  for (std::size_t i = 0; i < size; ++i) {
    if ((body[i] >= kInverseBits && body[i] <= 0xFB) || IsExtendedPair(body, size, i)) choices.push_back(i);
  }
  std::vector<bool> other_way(size, false);
  int budget = 400;  // conversions tried for one line at the most
  auto attempt = [&](std::string* found) {
    if (budget <= 0) return false;
    for (const Form form : {Form{true, false, &other_way}, Form{true, true, &other_way},
                            Form{false, false, &other_way}}) {
      std::string text = Detokenizer(body, size, machine, form).Text();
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
  if (search(0, 3)) return {found, true};
  for (std::size_t i : choices) other_way[i] = body[i] == kInverseBits || body[i] == 0xE2;
  if (search(0, 2)) return {found, true};
  return {readable, false};
}

std::string ShowBody(const unsigned char* body, std::size_t size, Machine machine, PersonStyle style) {
  std::string out;
  bool in_string = false;
  bool in_comment = false;
  auto word = [&](const std::string& w) {
    if (!out.empty() && (IsUpper(static_cast<unsigned char>(out.back())) ||
                         (out.back() >= '0' && out.back() <= '9'))) {
      out += ' ';
    }
    out += w;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = body[i];
    if (in_comment || (in_string && b != '"')) {
      if (machine != Machine::kGenie && in_string && b >= 0x80 && b <= 0xBF) {
        out += kQuadrants[b & 0x0F];
      } else if (machine != Machine::kGenie && in_string && b >= 0xC0) {
        const std::string c = InverseCharacter(b);
        out += style.reverse_video ? "\x1b[7m" + c + "\x1b[27m" : "{" + c + "}";
      } else if (b >= 0x80 || b < 0x20) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "{%02X}", b);
        out += hex;
      } else {
        out += static_cast<char>(b);
      }
      continue;
    }
    if (b == '"') {
      in_string = !in_string;
      out += '"';
    } else if (b == ':' && i + 2 < size && body[i + 1] == kRemCode && body[i + 2] == 0xFB) {
      out += '\'';  // the machines store ' as :REM'
      in_comment = true;
      i += 2;
    } else if (b == ':' && i + 1 < size && body[i + 1] == 0x95) {
      word("ELSE");
      out += ' ';
      ++i;
    } else if (b == kRemCode) {
      word("REM");
      out += ' ';
      in_comment = true;
    } else if (machine == Machine::kGenie && IsExtendedPair(body, size, i)) {
      word(Spelling(kFirstExtended + body[i + 1] - 0x80));
      ++i;
    } else if (b >= 0x80 && b <= 0xFB) {
      if (b == 0xD1) {
        out += '^';  // the exponent, as a person writes it today
      } else if (IsSelfCodingOperator(b)) {
        out += Spelling(b);
      } else {
        word(Spelling(b));
        if (b != 0xBC && b != 0xFB) out += ' ';
      }
    } else if (b >= 0x80 || b < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "{%02X}", b);
      out += hex;
    } else {
      if (!out.empty() && out.back() == ' ' && (b == ':' || b == ',' || b == ';' || b == ')')) out.pop_back();
      out += static_cast<char>(b);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace lintora
