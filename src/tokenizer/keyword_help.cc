/*
 * Answers an editor's hover: which code a keyword has, how it lists and what it does, and what is
 * known of the address after a PEEK or POKE. Both functions search constant tables from the top,
 * take the first match and leave the text empty when there is none.
 */
#include "tokenizer/keyword_help.h"

#include <cstdio>

#include "base/chars.h"
#include "tokenizer/keywords.h"
#include "tokenizer/machine_rules.h"

namespace lintora {

KeywordWords WordsOfKeyword(int sequence, Machine machine) {
  KeywordWords words;
  const bool extended = sequence >= kFirstExtended;
  char bytes[16];
  if (extended) {
    std::snprintf(bytes, sizeof bytes, "FF %02X", ExtendedSecond(sequence));
  } else {
    std::snprintf(bytes, sizeof bytes, "%02X", sequence);
  }
  words.word = Spelling(sequence, machine);
  words.listed = std::string("code ") + bytes + " on the " + (machine == Machine::kGenie ? "Colour Genie" : "Laser") +
                 (machine != Machine::kGenie && LaserBlanked(sequence) != nullptr
                      ? "; its table leaves the code blank, so its LIST cuts the line there"
                      : "; its LIST shows " + words.word);
  std::string lower = words.word;
  for (char& c : lower) c = static_cast<char>(ToLower(static_cast<unsigned char>(c)));
  // Tested before the general table, whose `sound` entry describes the Laser's pitch and length.
  if (machine == Machine::kGenie && extended && lower == kGenieSoundHelp.word) {
    words.does = kGenieSoundHelp.does;
  } else {
    for (const KeywordHelp& help : kKeywordHelp) {
      if (help.word == lower) {
        words.does = help.does;
        break;
      }
    }
  }
  return words;
}

std::string AddressNote(int sequence, std::string_view after, Machine machine) {
  const bool peek = sequence == CodeOf("peek");
  if (!peek && sequence != CodeOf("poke")) return "";
  const Access access = peek ? Access::kRead : Access::kWrite;
  std::size_t at = 0;
  while (at < after.size() && (after[at] == ' ' || after[at] == '(')) ++at;
  const bool negative = at < after.size() && after[at] == '-';
  if (negative) ++at;
  long value = 0;
  std::size_t digits = 0;
  // Six digits at most keep `value` within 999999. For `(30884)` on the Laser the address is
  // 0x78A4, which finds the note on the start of BASIC.
  while (at < after.size() && IsDigit(static_cast<unsigned char>(after[at])) && digits < 6) {
    value = value * 10 + (after[at++] - '0');
    ++digits;
  }
  if (digits == 0) return "";
  // A negative address is the machine's 16-bit one: -1 is 0xFFFF.
  const long address = negative ? 65536 - value : value;
  for (const AddressFact& fact : kAddressFacts) {
    // A POKE to 26624 (0x6800) passes over the keyboard entry, which is for reading, and takes the
    // output latch.
    if (fact.access != Access::kBoth && fact.access != access) continue;
    if (fact.machine == machine && address >= fact.from && address <= fact.to) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04lX", address);
      return std::string(hex) + ": " + std::string(fact.what);
    }
  }
  return "";
}

}  // namespace lintora
