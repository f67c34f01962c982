// Fuzz target: lintora-check with --fix on arbitrary source text. The first
// byte chooses the machine and the modes (labels, as typed); the rest is the
// input. Whenever the input converts, the fixed text must convert too, and
// one --fix is enough: a second one changes nothing and finds nothing more to
// fix. With the first byte's bit 3 set the rest instead chooses valid
// statements of the forms the grammar reads, and no syntax finding may come
// of them, in lintora's own mode or as typed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/platform.h"
#include "check/check_command.h"
#include "convert/conversion.h"

namespace {

// An input file of these bytes, as a path.
struct MemoryFile {
  explicit MemoryFile(const std::string& bytes) : fd(::memfd_create("fuzz-input", 0)) {
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~MemoryFile() { ::close(fd); }
  int fd;
  std::string path;
};

// The exit status of lintora-check on the file, and what it wrote to `out` and `err`.
int Check(const std::vector<std::string>& options, const std::string& path, std::string& out, std::string& err) {
  std::vector<std::string> words = {"lintora-check"};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back(path);
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  lintora::platform::MemoryStream o, e;
  int status;
  err.clear();
  try {
    status = lintora::RunLintoraCheck(static_cast<int>(words.size()), argv.data(), o.stream(), e.stream());
  } catch (const lintora::FatalError& error) {
    if (error.what()[0] == '\0') std::abort();  // every error has its message
    status = error.status();
    err = error.what();
  }
  out = o.Bytes();
  err = e.Bytes() + err;
  return status;
}

// Valid statements of the forms the grammar reads, chosen by the bytes.
class Statements {
 public:
  Statements(const std::uint8_t* data, std::size_t size, bool laser) : data_(data), size_(size), laser_(laser) {}

  // A program of numbered lines, one statement each.
  std::string Program() {
    std::string program;
    for (int line = 10; at_ < size_ && line < 2000; line += 10) program += std::to_string(line) + " " + Statement() + "\n";
    return program + "2000 END\n";
  }

 private:
  unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
  unsigned Pick(unsigned n) { return Byte() % n; }

  // A numeric variable: one letter, none that a number or keyword would take.
  std::string Name() {
    static const char kLetters[] = "ABCGHJKLMNPQRSUVWXYZ";
    return std::string(1, kLetters[Pick(sizeof kLetters - 1)]);
  }
  std::string Small() { return std::to_string(Pick(8) + 1); }
  std::string Term(int depth) {
    switch (depth > 1 ? Pick(2) : Pick(7)) {
      case 0:
        return std::to_string(Pick(200));
      case 1:
        return Name();
      case 2:
        return "(" + Expression(depth + 1) + ")";
      case 3:
        return "ABS(" + Expression(depth + 1) + ")";
      case 4:
        return "INT(" + Expression(depth + 1) + ")";
      case 5:
        return "-" + Term(depth + 1);
      default:
        return "LEN(" + String() + ")";
    }
  }
  std::string Expression(int depth = 0) {
    static const char* const kOperators[] = {" + ", " - ", " * ", " / ", " AND ", " OR ", " = ", " < ", " > ", " <> "};
    std::string text = Term(depth);
    for (unsigned n = Pick(3); n > 0; --n) text += kOperators[Pick(10)] + Term(depth);
    return text;
  }
  std::string String() {
    switch (Pick(3)) {
      case 0:
        return "\"AB\"";
      case 1:
        return "A$";
      default:
        return "CHR$(" + std::to_string(Pick(90) + 32) + ")";
    }
  }
  std::string Statement() {
    switch (Pick(18)) {
      case 0:
        return "PRINT " + Expression() + ";" + String() + "," + Expression();
      case 1:
        return Name() + "=" + Expression();
      case 2:
        return "FOR " + Name() + "=" + Expression() + " TO " + Expression() + " STEP " + Small();
      case 3:
        return "INPUT \"N\";" + Name() + "," + Name();
      case 4:
        return "IF " + Expression() + " THEN " + Name() + "=1 ELSE PRINT " + Expression();
      case 5:
        return "GOSUB 2000";
      case 6:
        return "POKE " + std::to_string(Pick(30000)) + "," + std::to_string(Pick(256));
      case 7:
        return "DIM " + Name() + "(" + Small() + ")," + Name() + "$(" + Small() + ")";
      case 8:
        return "A$=" + String() + "+" + String();
      case 9:
        return "DATA " + std::to_string(Pick(100)) + ",X:READ " + Name() + "";
      case 10:
        return "PRINT@" + std::to_string(Pick(500)) + "," + String() + ";TAB(" + Small() + ");" + Expression();
      case 11:
        return laser_ ? "CLS:MODE(" + std::to_string(Pick(2)) + ")" : "CLS:ON " + Small() + " GOTO 2000,2000";
      case 12: {
        if (!laser_) return "DEFINT " + Name() + ":RANDOM";
        std::string sound = "SOUND " + std::to_string(Pick(32)) + "," + std::to_string(Pick(9) + 1);
        for (unsigned n = Pick(4); n > 0; --n) sound += ";" + std::to_string(Pick(32)) + "," + std::to_string(Pick(9) + 1);
        return sound;
      }
      case 13:
        return "FOR " + Name() + "=1 TO " + Small() + ":NEXT";
      case 14:
        return "CLEAR " + std::to_string(Pick(500)) + ":OUT " + std::to_string(Pick(256)) + "," + std::to_string(Pick(256));
      case 15:
        return "RESTORE:" + Name() + "=PEEK(" + std::to_string(Pick(30000)) + ")+RND(" + Small() + ")";
      case 16:
        return laser_ ? "RESET(" + std::to_string(Pick(128)) + "," + std::to_string(Pick(64)) + ")"
                      : "COLOUR " + std::to_string(Pick(16) + 1) + ":PLOT " + Small() + "," + Small() + " TO " + Small() +
                            "," + Small() + ":CIRCLE 50,50," + Small() + ":CHAR " + std::to_string(Pick(4) + 1);
      default:
        return laser_ ? "COLOR " + std::to_string(Pick(8) + 1) + "," + std::to_string(Pick(2)) + ":SET(" +
                            std::to_string(Pick(128)) + "," + std::to_string(Pick(64)) + ")"
                      : "SOUND " + std::to_string(Pick(16)) + "," + std::to_string(Pick(256)) + ":SCALE " +
                            std::to_string(Pick(256)) + ":PAINT 10,10," + std::to_string(Pick(4) + 1);
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool laser_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool laser = (data[0] & 1) == 0;
  if (data[0] & 8) {
    const MemoryFile program(Statements(data + 1, size - 1, laser).Program());
    for (const bool as_typed : {false, true}) {
      std::vector<std::string> options = {"-t", laser ? "1" : "2"};
      if (as_typed) options.push_back("--as-typed");
      std::string out, err;
      if (Check(options, program.path, out, err) == 2 || err.find("[syntax]") != std::string::npos) {
        std::fputs(err.c_str(), stderr);
        std::abort();
      }
    }
    return 0;
  }
  std::vector<std::string> options = {"-t", laser ? "1" : "2", "--fix"};
  if (data[0] & 2) options.push_back("-l");
  if (data[0] & 4) options.push_back("--as-typed");
  const MemoryFile input(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  std::string fixed, findings;
  const int status = Check(options, input.path, fixed, findings);
  if (status != 0 && status != 1 && status != 2) std::abort();
  if (status == 2) return 0;
  const MemoryFile again(fixed);
  std::string twice, second_findings;
  if (Check(options, again.path, twice, second_findings) == 2) std::abort();  // the fixed text converts as the input did
  if (twice != fixed) std::abort();                                          // one --fix reaches what a second gives
  if (second_findings.find(": 0 fixed; ") == std::string::npos) std::abort();
  return 0;
}
