#include "frontend/fatal.h"

#include <cstdarg>
#include <cstdio>

namespace lintora {

void Fatal(const char* format, ...) {
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  throw FatalError(message);
}

}  // namespace lintora
