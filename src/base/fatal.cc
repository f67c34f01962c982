#include "base/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lintora {

namespace {

std::string Formatted(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, again);
  va_end(again);
  return message;
}

}  // namespace

MessageParts PartsOf(const std::string& message) {
  MessageParts parts{message, 0};
  std::string& text = parts.text;
  if (text.rfind("line ", 0) == 0) {
    const std::size_t colon = text.find(": ");
    if (colon != std::string::npos && colon > 5 && text.find_first_not_of("0123456789", 5) == colon) {
      parts.line = std::atoll(text.substr(5, colon - 5).c_str());
      text = text.substr(colon + 2);
    }
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return parts;
}

void Fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = Formatted(format, args);
  va_end(args);
  throw FatalError(message);
}

void Fatal(Problem problem, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = Formatted(format, args);
  va_end(args);
  throw FatalError(message, 1, std::move(problem));
}

}  // namespace lintora
