// Fatal errors: every input or run error leaves through one exception that
// carries the program's exact message, caught only by the program's runner.
#pragma once

#include <stdexcept>
#include <string>

namespace lintora {

/// An error that ends the run; what() is the whole message, line feed
/// included, and status() the exit status the program then gives.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message, int status = 1)
      : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

/// Formats the message as printf does, of any length, and throws it as a
/// FatalError with exit status 1.
#if defined(__MINGW32__)
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

/// Where a conversion that is only asked whether it would succeed puts its
/// refusal: a function given one keeps the message there and returns its
/// failure value, instead of ending the run.
struct Refusal {
  std::string message;  ///< empty while nothing was refused
  bool refused() const { return !message.empty(); }
};

/// Formats the message as Fatal does; with `refusal` keeps it there and
/// returns, else throws it as Fatal does.
#if defined(__MINGW32__)
void Refuse(Refusal* refusal, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
void Refuse(Refusal* refusal, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif

}  // namespace lintora
