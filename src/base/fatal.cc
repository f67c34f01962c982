#include "base/fatal.h"

#include <cstdarg>
#include <cstdio>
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
