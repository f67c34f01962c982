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

}  // namespace lintora
