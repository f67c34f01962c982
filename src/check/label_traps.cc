#include "check/label_traps.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/chars.h"
#include "base/limits.h"
#include "tokenizer/keywords.h"
#include "tokenizer/marking.h"
#include "tokenizer/typing.h"

namespace lintora {
namespace {

// A byte that always ends a label's name in a reference.
bool EndsName(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == ':'; }

// A byte a name of BASIC holds.
bool NameCharacter(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// `text` with lintora's keywords marked, a blank before it (for the
// backslash test of the first byte); the comment's keyword cuts it.
std::vector<char> Marked(const char* text, Machine machine) {
  std::vector<char> marked(kBufSize + 2, '\0');
  marked[0] = ' ';
  MarkKeywords(text, marked.data() + 1, machine);
  return marked;
}

// The keyword lintora's marking reads at `marked[i]`, a code (an
// extended one's 0xFF and its second byte) or the comment's cut (0).
std::string KeywordAt(const char* marked, std::size_t i, Machine machine) {
  const auto c = static_cast<unsigned char>(marked[i]);
  if (c == 0) return "REM";
  if (c == kExtendedPrefix) return Spelling(ExtendedSequence(static_cast<unsigned char>(marked[i + 1])), machine);
  return Spelling(c, machine);
}

// Where lintora's marking reads a keyword in the reference "@" + name
// (`length` bytes): its position in the name, or -1.
int KeywordInName(const std::string& name, Machine machine, std::vector<char>& marked) {
  marked = Marked(("@" + name).c_str(), machine);
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (marked[2 + i] != name[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::string UnnameableLabel(const char* name, std::size_t length, Machine machine) {
  const std::string written(name, length);
  std::vector<char> marked;
  const int at = KeywordInName(written, machine, marked);
  if (at < 0) return "";
  const std::string keyword = KeywordAt(marked.data(), static_cast<std::size_t>(2 + at), machine);
  std::string why = "lintora reads " + keyword + " in @" + written + " as a keyword, which ends the name there";
  // A letter joined to a keyword of letters keeps it letters: END in ENDX is no keyword.
  if (IsLetter(static_cast<unsigned char>(keyword[0]))) {
    std::string other = written;
    other.insert(static_cast<std::size_t>(at) + keyword.size(), "x");
    if (keyword.size() + static_cast<std::size_t>(at) <= written.size() && KeywordInName(other, machine, marked) < 0) {
      return why + ": rename it, as @" + other;
    }
  }
  return why + ": rename it, so that no keyword stands apart in its name";
}

UndefinedLabel FindUndefinedLabel(const LabelTable& table, const char* text, Machine machine, bool as_typed) {
  UndefinedLabel found;
  // The text as the conversion resolves its references: marked, or as typed
  // a copy with the places the machine's tokenizer ends a name.
  std::vector<char> read;
  std::vector<bool> ends;
  if (as_typed) {
    read.assign(kBufSize + 2, '\0');
    read[0] = ' ';
    std::strncpy(read.data() + 1, text, kBufSize);
    const TypedLabelPlaces places = TypedLabels(read.data() + 1, machine);
    ends = places.name_ends;
    if (places.comment >= 0) read[1 + static_cast<std::size_t>(places.comment)] = '\0';
  } else {
    read = Marked(text, machine);
  }
  const char* from = read.data() + 1;
  std::unique_ptr<bool[]> ends_at;
  if (as_typed) {
    ends_at.reset(new bool[ends.size()]);
    std::copy(ends.begin(), ends.end(), ends_at.get());
  }
  for (const char* p = std::strchr(from, '@'); p != nullptr; p = std::strchr(p + 1, '@')) {
    if (p[-1] == '\\') continue;
    const auto at = static_cast<std::size_t>(p - from);
    if (FindReference(table, p + 1, as_typed ? ends_at.get() + at + 1 : nullptr) >= 0) continue;
    found.at = static_cast<int>(at);
    break;
  }
  if (found.at < 0) return found;
  // The name as written: up to a byte that always ends one.
  const char* name = text + found.at + 1;
  std::size_t length = 0;
  while (length <= static_cast<std::size_t>(kMaxLabelLength) && !EndsName(static_cast<unsigned char>(name[length]))) {
    ++length;
  }
  const std::string written(name, length);
  const std::string reference = "@" + written;
  std::string& message = found.message;
  if (length == 0) {
    message = "undefined label: in labels mode @ begins a label's name, and this one has none; for the character "
              "@ (PRINT @ 64,\"X\") write \\@";
    return found;
  }
  // A name run on past a ',' or another sign into the next: ON X GOTO @a,@b.
  for (std::size_t k = 1; k < length; ++k) {
    if (NameCharacter(static_cast<unsigned char>(name[k]))) continue;
    const std::string prefix(name, k);
    if (FindReference(table, prefix.c_str()) < 0) continue;
    message = "undefined label " + reference + ": a label's name ends only at a blank, a ':' or a keyword, so " +
              reference + " is one name; write " + "@" + prefix + " " + written.substr(k);
    return found;
  }
  message = "undefined label " + reference + ": no line starts with " + reference + ":";
  if (IsDigit(static_cast<unsigned char>(name[0]))) {
    message += "; for the character @ (PRINT @ 64,\"X\") write \\@";
    return found;
  }
  if (!as_typed) {
    const std::string unnameable = UnnameableLabel(name, length, machine);
    if (!unnameable.empty()) message = "undefined label " + reference + ": " + unnameable;
  }
  return found;
}

}  // namespace lintora
