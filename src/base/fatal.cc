#include "base/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace lintora {

void Fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, again);
  va_end(again);
  throw FatalError(message);
}

}  // namespace lintora
