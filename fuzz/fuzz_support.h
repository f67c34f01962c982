// What the fuzz targets share.
#pragma once

#include <cstdio>

namespace fuzz {

/// A stream that takes everything and keeps nothing.
inline std::FILE* Sink() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  return sink;
}

}  // namespace fuzz
