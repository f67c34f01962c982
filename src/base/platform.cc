#include "base/platform.h"

#include <cstring>

namespace lintora::platform {

std::string ErrorText(int error) {
  if (error == kInUse) return "another program is using it";
  if (error == kDevice) return "a device, not a file";
  return std::strerror(error);
}

bool LocaleNamesUtf8(const char* locale) {
  for (const char* p = locale; *p != '\0'; ++p) {
    if ((p[0] | 0x20) == 'u' && (p[1] | 0x20) == 't' && (p[2] | 0x20) == 'f') {
      const char* q = p + 3;
      if (*q == '-' || *q == '_') ++q;
      if (q[0] == '8') return true;
    }
  }
  return false;
}

}  // namespace lintora::platform
