// Fatal errors: every input or run error leaves through one exception that
// carries the program's exact message, caught only by `main`.
#pragma once

#include <stdexcept>

namespace lintora {

/// An error that ends the run; what() is the whole message, line feed included.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Formats the message as printf does and throws it as a FatalError.
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace lintora
