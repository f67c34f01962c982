// Fatal errors: every input or run error leaves through one exception that
// carries the program's exact message, caught only by the program's runner.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace lintora {

/// What an error is about, as data beside its message, for a caller that
/// words it itself (the page): an identifier that never changes, the
/// physical line (0 for none), a name (a label's), and the sizes or numbers
/// it compares (what there is and what the limit is).
struct Problem {
  Problem(std::string id_ = {}, long long line_ = 0, std::string name_ = {}, long long size_ = 0, long long limit_ = 0)
      : id(std::move(id_)), line(line_), name(std::move(name_)), size(size_), limit(limit_) {}
  std::string id;
  long long line;
  std::string name;
  long long size;
  long long limit;
  long long column = 0;  ///< of the line, from 1, where the program tells it; 0 for none
};

/// An error that ends the run; what() is the whole message, line feed
/// included, status() the exit status the program then gives, and problem()
/// what it is about, where the program tells it.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message, int status = 1, Problem problem = {})
      : std::runtime_error(message), status_(status), problem_(std::move(problem)) {}
  int status() const { return status_; }
  const Problem& problem() const { return problem_; }

 private:
  int status_;
  Problem problem_;
};

/// Formats the message as printf does, of any length, and throws it as a
/// FatalError with exit status 1.
#if defined(__MINGW32__)
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

/// The same, with what the error is about.
#if defined(__MINGW32__)
[[noreturn]] void Fatal(Problem problem, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
[[noreturn]] void Fatal(Problem problem, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif

/// lintora's message in its parts: its text without the "line N: " it
/// begins with where it names its line, and without its line feed; that
/// line (0 where it names none).
struct MessageParts {
  std::string text;
  long long line = 0;
};
MessageParts PartsOf(const std::string& message);

/// lintora's refusal as an answer, for a caller that only asks whether
/// something would convert.
struct Refusal {
  std::string message;  ///< empty while nothing was refused
  Problem problem;      ///< what it is about
  bool refused() const { return !message.empty(); }
};

/// Does `work`, which ends the run with a FatalError where lintora refuses
/// what it is given, and answers with that refusal, if any.
template <typename Work>
Refusal RefusalOf(Work&& work) {
  try {
    std::forward<Work>(work)();
    return {};
  } catch (const FatalError& error) {
    return {error.what(), error.problem()};
  }
}

}  // namespace lintora
