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
  };
  std::array<std::vector<Word>, 256> by_first;

  explicit MachineTable(Machine machine) {
    const bool genie = machine == Machine::kGenie;
    const int end = genie ? kFirstExtended + kExtendedNames : kLastCode + 1;
    for (int sequence = kFirstCode; sequence < end; ++sequence) {
      if (sequence > kLastCode && sequence < kFirstExtended) continue;
      if (!genie && LaserBlanked(sequence) != nullptr) continue;
      const char* word = MachineSpelling(sequence, machine);
      if (word[0] == '\0') continue;
      by_first[static_cast<unsigned char>(word[0])].push_back(
          {word, static_cast<int>(std::strlen(word)), sequence});
    }
  }
};

const MachineTable& TableOf(Machine machine) {
  static const MachineTable laser(Machine::kLaser);
  static const MachineTable genie(Machine::kGenie);
  return machine == Machine::kGenie ? genie : laser;
}

// GO, blanks, TO at t[i]: the length of it all, or 0.
int GoTo(const unsigned char* t, int i) {
  if (!SpellsAt(t + i, "go") || t[i + 2] != ' ') return 0;
  int k = i + 2;
  while (t[k] == ' ') ++k;
  return SpellsAt(t + k, "to") ? k + 2 - i : 0;
}

}  // namespace

void MachineTokens(const char* text, Machine machine, std::vector<MachineToken>& tokens) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const MachineTable& table = TableOf(machine);
  tokens.clear();
  for (int i = 0; t[i] != 0;) {
    const unsigned char c = t[i];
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
    for (const auto& word : table.by_first[ToLower(c)]) {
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
