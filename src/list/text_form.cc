#include "list/text_form.h"

#include <cstring>

#include "base/chars.h"
#include "tokenizer/encoder.h"
#include "source/reader.h"
#include "tokenizer/keywords.h"

namespace lintora {

bool CannotBeWritten(unsigned char c) { return c == '\n' || c == '\0' || c == kEndOfText; }

bool IsExtendedPair(const unsigned char* body, std::size_t size, std::size_t i) {
  return body[i] == kExtendedPrefix && i + 1 < size && IsExtendedSecond(body[i + 1]);
}

namespace {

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
  // A byte no line can hold gets no backslash: it is shown by a stand-in.
  void Escaped(unsigned char c) {
    if (CannotBeWritten(c)) return Char(c);
    Put(std::string("\\") + static_cast<char>(c), kOther, kOther);
  }
  void Raw(unsigned char c) { Char(c); }  // a byte that stands for itself, whatever it is
  /// The next chunk written begins body byte `at`'s text, which goes in `positions`.
  void Begin(std::vector<std::size_t>* positions, std::size_t at) {
    positions_ = positions;
    pending_ = at;
  }
  /// Inside the encoder's strings a blank would stay: a tab, dropped everywhere, stands in.
  void InString(bool in_string) { blank_ = in_string ? '\t' : ' '; }
  const std::string& text() const { return text_; }

 private:
  enum Piece { kOther, kLetter, kKeyword };
  void Put(const std::string& chunk, Piece first, Piece last) {
    if (!text_.empty() && !chunk.empty() && NeedsBlank(static_cast<unsigned char>(text_.back()), first,
                                                      static_cast<unsigned char>(chunk[0]))) {
      text_ += blank_;
    }
    if (positions_ != nullptr && pending_ != kNone) {
      (*positions_)[pending_] = text_.size();
      pending_ = kNone;
    }
    text_ += chunk;
    last_ = last;
  }
  // A blank is required between a keyword and a letter or keyword beside it;
  // elsewhere around keywords it is added for the reader, except before
  // punctuation that reads better without.
  bool NeedsBlank(unsigned char before, Piece first, unsigned char next) const {
    if (tight_) return (last_ == kKeyword && first != kOther) || (last_ == kLetter && first == kKeyword);
    if (last_ == kKeyword) return std::strchr(":;,)(+-*/^=<> \t", next) == nullptr;
    if (first == kKeyword) return std::isalnum(before) || before == '"' || before == ')' || before == '$';
    return false;
  }
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  bool tight_;  // only the blanks that recognition needs
  std::vector<std::size_t>* positions_ = nullptr;
  std::size_t pending_ = kNone;  // the body byte whose text the next chunk begins
  char blank_ = ' ';
  std::string text_;
  Piece last_ = kOther;
};

// The character c for which "%c" inside a string gives `code` (0xC0 to 0xFF).
unsigned char PercentOperand(unsigned char code) {
  const auto low = static_cast<unsigned char>(code & ~kInverseBits);
  return low >= ' ' ? low : static_cast<unsigned char>(low | '@');
}

// The lower-case letter that gives an inverse letter's code in a string.
unsigned char LowerOfInverse(unsigned char code) {
  return static_cast<unsigned char>('a' + (code - InverseLetter('A')));
}

bool IsBlockGraphic(unsigned char b) { return b >= kFirstBlockGraphic && b < kFirstBlockGraphic + 16; }

// Writes the source text for a body byte by byte, following where the
// encoder stands and the string state of the masked copy, which a quote
// inside an escape sets apart.
class Detokenizer {
 public:
  Detokenizer(const unsigned char* body, std::size_t size, Machine machine, Form form)
      : body_(body), size_(size), machine_(machine), form_(form), out_(form.tight) {}

  std::string Text(std::vector<std::size_t>* text_at) {
    if (text_at != nullptr) text_at->assign(size_ + 1, static_cast<std::size_t>(-1));
    for (i_ = 0; i_ < size_; ++i_) {
      const unsigned char b = body_[i_];
      if (text_at != nullptr) out_.Begin(text_at, i_);
      out_.InString(region_.string || region_.comment);
      if (region_.comment) {
        region_.Stored(b);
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
        region_.Stored(b);
      } else if (b == '"') {
        out_.Char(b);
        region_.Stored(b);
        copy_string_ = !copy_string_;
        out_.Plain("");
      } else if ((b == kInverseAt || b == kInverseQuote) && OtherWay()) {
        out_.Plain(b == kInverseAt ? "\\\"" : "%\"");
        copy_string_ = !copy_string_;
      } else if (region_.string) {
        StringByte(b);
      } else {
        OutsideByte(b);
      }
    }
    std::string text = out_.text();
    // A last backslash would join the next line; a tab after it is dropped
    // everywhere. (A last CR is kept by the listing's continuation line.)
    if (!text.empty() && text.back() == '\\') text += '\t';
    if (text_at != nullptr) FillTextPositions(*text_at, text.size());
    return text;
  }

 private:
  // The copy masks what the encoder takes for text outside strings.
  bool Masked() const { return copy_string_; }
  bool OtherWay() const { return form_.other_way != nullptr && (*form_.other_way)[i_]; }

  void OutsideByte(unsigned char b) {
    if (IsExtendedPair(body_, size_, i_) && !OtherWay()) {
      const unsigned char second = body_[++i_];
      if (machine_ == Machine::kGenie && form_.readable && !Masked() && IsExtendedSecond(second)) {
        out_.Word(Spelling(ExtendedSequence(second), machine_));
      } else {
        out_.Raw(b);  // passes unchanged, and so does the byte after it
        out_.Raw(second);
      }
    } else if (b >= kInverseBits && b <= kLastCode && OtherWay()) {
      out_.Plain(std::string("%") + static_cast<char>(PercentOperand(b)));
    } else if (b >= kFirstCode && b <= kLastCode) {
      if (!form_.readable || Masked()) {
        out_.Raw(b);
      } else if (IsSelfCodingOperator(b)) {
        out_.Plain(Spelling(b, machine_));
      } else {
        out_.Word(Spelling(b, machine_));
      }
    } else if (b == kExtendedPrefix) {
      // A raw 0xFF would make a comment keyword right after it an ordinary byte.
      out_.Plain("%?");
    } else if (b >= kFirstCode) {
      out_.Raw(b);
    } else if (IsUpper(b)) {
      if (form_.readable || Masked()) {
        out_.Letter(b);
      } else {
        out_.Escaped(b);
      }
    } else if (IsLower(b) || b == '%' || b == '\\' || b < 0x20 || SelfCodedOperator(b) != 0) {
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
      if (IsInverseLetter(b) && OtherWay()) {
        out_.Letter(LowerOfInverse(b));  // a letter beside a keyword keeps it apart
      } else if (b >= kInverseBits && std::strchr("\"'[^", PercentOperand(b)) == nullptr) {
        out_.Plain(std::string("%") + static_cast<char>(PercentOperand(b)));
      } else if (b >= kFirstCode) {
        out_.Raw(b);
      } else if (IsUpper(b) || IsLower(b) || b == '%' || b == '\\' || b < 0x20 ||
                 std::strchr("+-*/>=<^[", b) != nullptr) {
        out_.Escaped(b);
      } else {
        out_.Char(b);
      }
    } else if (IsInverseLetter(b)) {
      out_.Char(LowerOfInverse(b));
    } else if (IsBlockGraphic(b)) {
      out_.Plain(std::string("\\") + kBlockEscapes[b - kFirstBlockGraphic]);
    } else if (b >= kInverseBits && PercentOperand(b) != '"') {
      out_.Plain(std::string("%") + static_cast<char>(PercentOperand(b)));
    } else if (b >= kFirstCode) {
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
    if (region_.string && IsInverseLetter(b)) {
      out_.Char(LowerOfInverse(b));
    } else if (!region_.string && IsSelfCodingOperator(b)) {
      out_.Char(static_cast<unsigned char>(Spelling(b, machine_)[0]));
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
  EncoderRegion region_;      // where the encoder stands as it stores the bytes so far
  bool copy_string_ = false;  // the masked copy's string state
};

}  // namespace

std::string SourceText(const unsigned char* body, std::size_t size, Machine machine, const Form& form,
                       std::vector<std::size_t>* text_at) {
  return Detokenizer(body, size, machine, form).Text(text_at);
}

void FillTextPositions(std::vector<std::size_t>& text_at, std::size_t length) {
  std::size_t next = length;
  for (std::size_t k = text_at.size(); k-- > 0;) {
    if (k + 1 == text_at.size() || text_at[k] == static_cast<std::size_t>(-1)) text_at[k] = next;
    next = text_at[k];
  }
}

}  // namespace lintora
