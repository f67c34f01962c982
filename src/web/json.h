// A small JSON writer for the results the page reads: objects, arrays,
// numbers, booleans and strings, written as they are added.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lintora {

/// Builds one JSON text. Keys and values are added in order; the caller
/// opens and closes objects and arrays in pairs.
class Json {
 public:
  Json& Open(char bracket) {
    Separate();
    text_ += bracket;
    first_ = true;
    return *this;
  }
  Json& Close(char bracket) {
    text_ += bracket;
    first_ = false;
    return *this;
  }
  /// A key of the object in hand; its value comes next.
  Json& Key(std::string_view key) {
    Separate();
    String(key);
    text_ += ':';
    first_ = true;  // the value needs no comma before it
    return *this;
  }
  Json& Value(std::string_view text) {
    Separate();
    String(text);
    return *this;
  }
  Json& Value(const char* text) { return Value(std::string_view(text)); }
  Json& Value(long long number) {
    Separate();
    text_ += std::to_string(number);
    return *this;
  }
  Json& Value(int number) { return Value(static_cast<long long>(number)); }
  Json& Value(std::size_t number) { return Value(static_cast<long long>(number)); }
  Json& Value(bool truth) {
    Separate();
    text_ += truth ? "true" : "false";
    return *this;
  }
  Json& Null() {
    Separate();
    text_ += "null";
    return *this;
  }
  const std::string& Text() const { return text_; }

 private:
  void Separate() {
    if (!first_) text_ += ',';
    first_ = false;
  }

  // The bytes of a whole UTF-8 sequence at text[i], or 0 when none starts there.
  static std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    }
    return length;
  }

  // A string: UTF-8 sequences as they are, every other byte above 0x7F as the
  // character of its value, as ISO 8859-1 has it, and control bytes escaped.
  void String(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    text_ += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80) {
        const std::size_t length = Utf8Length(text, i);
        if (length != 0) {
          text_.append(text.substr(i, length));
          i += length - 1;
        } else {
          text_ += static_cast<char>(0xC0 | (c >> 6));
          text_ += static_cast<char>(0x80 | (c & 0x3F));
        }
      } else if (c == '"' || c == '\\') {
        text_ += '\\';
        text_ += static_cast<char>(c);
      } else if (c == '\n') {
        text_ += "\\n";
      } else if (c < 0x20 || c == 0x7F) {
        text_ += "\\u00";
        text_ += kHex[c >> 4];
        text_ += kHex[c & 15];
      } else {
        text_ += static_cast<char>(c);
      }
    }
    text_ += '"';
  }

  std::string text_;
  bool first_ = true;
};

}  // namespace lintora
