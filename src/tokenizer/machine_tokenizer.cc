#include "tokenizer/machine_tokenizer.h"

#include <array>
#include <cstring>

#include "base/chars.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"

namespace lintora {
namespace {

constexpr int kDataCode = CodeOf("data");
constexpr int kGotoCode = CodeOf("goto");
constexpr int kPrintCode = CodeOf("print");

// One machine's table, by first character, each list in table order.
struct MachineTable {
  struct Word {
    const char* spelling;
    int length;
    int sequence;
    unsigned char second;  // the spelling's second character, or 0x00
  };
  std::array<std::vector<Word>, 256> by_first;
  // The bytes that begin nothing: no word, string, ? or GO TO.
  std::array<bool, 256> begins_nothing{};

  explicit MachineTable(Machine machine) {
    const bool genie = machine == Machine::kGenie;
    const int end = genie ? kFirstExtended + kExtendedNames : kLastCode + 1;
    for (int sequence = kFirstCode; sequence < end; ++sequence) {
      if (sequence > kLastCode && sequence < kFirstExtended) continue;
      if (TypedAsLetters(sequence, machine)) continue;
      const char* word = MachineSpelling(sequence, machine);
      if (word[0] == '\0') continue;
      by_first[static_cast<unsigned char>(word[0])].push_back(
          {word, static_cast<int>(std::strlen(word)), sequence, static_cast<unsigned char>(word[1])});
    }
    for (int c = 1; c < 256; ++c) {
      const unsigned char lower = ToLower(static_cast<unsigned char>(c));
      begins_nothing[static_cast<std::size_t>(c)] = by_first[lower].empty() && c != '"' && c != '?' && lower != 'g';
    }
  }
};

const MachineTable& TableOf(Machine machine) {
  static const MachineTable laser(Machine::kLaser);
  static const MachineTable genie(Machine::kGenie);
  return machine == Machine::kGenie ? genie : laser;
}

// GOTO with blanks inside it at t[i] (GO TO, G O T O, GOT O): the length
// of it all, or 0. While it matches GOTO, and only then, the tokenizer
// passes over blanks.
int GoTo(const unsigned char* t, int i) {
  int k = i;
  for (const char letter : {'g', 'o', 't', 'o'}) {
    if (k > i) {
      while (t[k] == ' ') ++k;
    }
    if (ToLower(t[k]) != static_cast<unsigned char>(letter)) return 0;
    ++k;
  }
  return k - i;
}

}  // namespace

void MachineTokens(const char* text, Machine machine, std::vector<MachineToken>& tokens) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const MachineTable& table = TableOf(machine);
  tokens.clear();
  for (int i = 0; t[i] != 0;) {
    const unsigned char c = t[i];
    if (table.begins_nothing[c]) {
      ++i;
      continue;
    }
    if (c == '"') {
      const void* close = std::strchr(text + i + 1, '"');
      if (close == nullptr) return;
      i = static_cast<int>(static_cast<const char*>(close) - text) + 1;
      continue;
    }
    if (c == '?') {
      tokens.push_back({i, 1, kPrintCode});
      ++i;
      continue;
    }
    const MachineTable::Word* found = nullptr;
    const unsigned char second = ToLower(t[i + 1]);
    for (const auto& word : table.by_first[ToLower(c)]) {
      // The second character first: it rules out most words.
      if (word.second != 0 && word.second != second) continue;
      if (SpellsAt(t + i, word.spelling)) {
        found = &word;
        break;
      }
    }
    if (found == nullptr) {
      const int go_to = GoTo(t, i);
      if (go_to != 0) {
        tokens.push_back({i, go_to, kGotoCode});
        i += go_to;
      } else {
        ++i;
      }
      continue;
    }
    tokens.push_back({i, found->length, found->sequence});
    i += found->length;
    if (found->sequence == kRemCode || found->sequence == kApostropheCode) return;
    if (found->sequence == kDataCode) {
      // Up to the next ':' outside quotes.
      bool quoted = false;
      while (t[i] != 0 && (quoted || t[i] != ':')) {
        if (t[i] == '"') quoted = !quoted;
        ++i;
      }
    }
  }
}

}  // namespace lintora
