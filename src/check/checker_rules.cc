// The checker's rules for one line: bytes, strings, escapes, keyword marks,
// DATA, what the machine's tokenizer finds, the Colour Genie's names on the
// Laser.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "check/checker_reading.h"
#include "tokenizer/encoder.h"
#include "tokenizer/machine_tokenizer.h"
#include "tokenizer/typing.h"

namespace lintora {

using namespace checking;  // NOLINT: the checker's own shared names

void Checker::CheckBytes(const Line& line) {
  bool told_cr = false;
  for (int i = 0; (i = NextByteOf(line.orig, i, line.length, '\r', '\r', true)) < line.length; ++i) {
    const unsigned char c = line.orig[i];
    if (c < 0x80 && c != '\r') continue;
    if (c == '\r' && !told_cr) {
      told_cr = true;
      Report(Kind::kBytes, i,
             "a CR that is not part of a CR LF line end: lintora keeps it in this line as the byte 0x0D, and what "
             "follows it with it; typed in, it is RETURN and ends the line (save the file with LF or CR LF line "
             "ends)");
    }
    if (c < 0x80 || (i > 0 && line.orig[i - 1] >= 0x80) || line.zone[static_cast<std::size_t>(i)] == kComment) continue;
    const std::string byte = ByteName(c);
    std::string what;
    const TextZone zone = line.zone[static_cast<std::size_t>(i)];
    if (zone == kString || zone == kDataText) {
      what = std::string("byte ") + byte + (zone == kString ? " in a string" : " in DATA text") +
             " is stored as it stands: the " +
             (machine_ == Machine::kGenie ? "Colour Genie shows it as a graphics or user-defined character"
              : c >= 0xC0                 ? "Laser shows it as an inverse character"
                                          : "Laser shows it as a block graphics cell") +
             ", not as the character a UTF-8 editor shows";
    } else {
      what = std::string("byte ") + byte + " is stored as it stands, and the machine reads it as ";
      if (c <= kLastCode && MainSpelling(c)[0] != '\0') {
        what += "the keyword code of " + Spelling(c, machine_);
      } else if (c == kExtendedPrefix && machine_ == Machine::kGenie) {
        what += "the first byte of an extended keyword";
      } else {
        what += "no keyword: " + ErrorText(MachineError::kSyntax);
      }
    }
    Report(Kind::kBytes, i, what);
  }
}

void Checker::CheckStrings(const Line& line) {
  if (machine_ != Machine::kGenie) return;
  bool told = false;
  bool quoted = false;  // in quotes in DATA text, as the stored line's quotes stand
  int next = 0;         // the first body byte whose text begins after this one
  for (int i = 0; i < line.end; ++i) {
    const TextZone zone = line.zone[static_cast<std::size_t>(i)];
    bool quote = false;  // this character is stored as a quote (not one of an escape)
    for (; next < line.body_size && line.text_at[next] <= i; ++next) {
      if (line.body[next] != '"') continue;
      quote = line.text_at[next] == i;
      if (line.stored.zones[static_cast<std::size_t>(next)] == Zone::kDataText) quoted = !quoted;
    }
    quoted = zone == kDataText && quoted;
    const bool in_string = zone == kString || quoted;
    if (quote && (zone == kString || zone == kDataText)) {
      told = false;  // a string's quote: each string is told of once
    } else if (in_string && line.orig[i] == '^') {
      Report(Kind::kExponent, i,
             "^ in a string is stored as 0x5E; the Colour Genie's up-arrow key, which ^ stands for, types 0x5B, "
             "which [ stores",
             {line.Change(i, 1, "[")});
    } else if (in_string && !told && IsLower(line.orig[i])) {
      told = true;
      Report(Kind::kLowercase, i,
             "lower-case letters in a string become the Colour Genie's graphics characters (C1 to DA), not lower "
             "case");
    }
  }
}

void Checker::CheckEscapes(const Line& line) {
  for (int i = 0; (i = NextByteOf(line.orig, i, line.end, '%', '\\')) < line.end; ++i) {
    const unsigned char c = line.orig[i];
    if (c != '%' && c != '\\') continue;
    const TextZone zone = line.zone[static_cast<std::size_t>(i)];
    if (zone == kComment || zone == kLabel) continue;
    const unsigned char next = line.orig[i + 1];
    if (c == '%') {
      // A program repeats its escapes: the message of the last pair like this one is kept.
      const unsigned key = next | (zone == kString ? 0x100u : 0u);
      if (key != percent_key_) {
        const std::string stored = ByteName(next == 0 ? kInverseBits : MachineCharacter(next, zone == kString) | kInverseBits);
        const std::string pair = next == 0 ? "%" : std::string("%") + static_cast<char>(next);
        percent_message_ = pair + " is one escape in lintora's text, stored as the one byte " + stored +
                           "; typed in, % is a character of its own; \\% stores it so (lintora warns about that "
                           "escape), and in --as-typed % is a plain character";
        percent_key_ = key;
      }
      // With room for the reason, should the fix be refused.
      std::string message;
      message.reserve(percent_message_.size() + kRoomForReason);
      message = percent_message_;
      // %% is two plain %s once each is \\%: fixing only the first would
      // leave the second to pair with what follows it.
      std::vector<TextEdit> edits = {line.Change(i, 0, "\\")};
      if (next == '%') edits.push_back(line.Change(i + 1, 0, "\\"));
      Report(Kind::kPercent, i, std::move(message), std::move(edits));
      ++i;
      continue;
    }
    if (c == '\\' && next == '"') {
      const std::string stored = ByteName(kInverseAt);
      Report(Kind::kBackslash, i,
             std::string("\\\" is one escape in lintora's text, stored as the one byte ") + stored +
                 ", but its quote ends a string for lintora's keyword marking: what follows is stored as neither "
                 "reading gives it, keywords as letters and text as codes; typed in, the backslash is a character "
                 "and the quote ends the string (CHR$(34) gives a quote in a string)");
      ++i;
      continue;
    }
    if (c == '\\' && zone == kString && next != 0 && next != '"' && next != '\\' && next != '%' &&
        !StartsBlockGraphic(next)) {
      Report(Kind::kBackslash, i,
             std::string("\\") + static_cast<char>(next) + " in a string is an escape in lintora's text, stored as " +
                 static_cast<char>(next) + " alone; typed in, the backslash is a character of its own; \\\\ "
                 "stores it so (lintora warns about that escape)",
             {line.Change(i, 0, "\\")});
    }
    // The escape's own characters, as the encoder takes them: a block
    // graphic's two, any other's one (\\%A is \\ and then the escape %A).
    if (next != 0) i += StartsBlockGraphic(next) ? 2 : 1;
  }
}

namespace {

// The codes in `marks` that CheckMarks has something to tell of, for each machine:
// ELSE, and the codes of words that one machine spells its own way or that
// the Laser leaves blank.
struct MarksWorthALook {
  // Indexed by the byte in `marks`, and false by default, so that CheckMarks can drop most
  // positions with one lookup.
  std::array<bool, 256> laser{}, genie{};
};
const MarksWorthALook kMarksWorthALook = [] {
  MarksWorthALook look;
  look.laser[kElseCode] = look.genie[kElseCode] = true;
  for (int m = kFirstCode; m <= kLastCode; ++m) {
    // The exponent is told of from its characters ^ and [ in CheckMarks, not from its code.
    if (m == kExponentCode) continue;
    const bool spelt_apart = SecondSpelling(m)[0] != '\0';
    // The |= keeps the entry for ELSE set above; a plain assignment could clear it. Blanked codes
    // count for the Laser table only, as only CheckMarks' Laser branch tells of them.
    look.laser[static_cast<std::size_t>(m)] |= spelt_apart || LaserBlanked(m) != nullptr;
    look.genie[static_cast<std::size_t>(m)] |= spelt_apart;
  }
  return look;
}();

}  // namespace

void Checker::CheckMarks(const Line& line) {
  const bool laser = machine_ == Machine::kLaser;
  const bool* worth_a_look = laser ? kMarksWorthALook.laser.data() : kMarksWorthALook.genie.data();
  Line::ForEachPosition(line.CodesOr(line.end, '?', '^', '['), [&](int i) {
    const unsigned char m = line.marks[i];
    const unsigned char o = line.orig[i];
    if (!worth_a_look[m] && o != '?' && o != '^' && o != '[') return;
    if (line.zone[static_cast<std::size_t>(i)] != kCode) return;
    if (m == kElseCode) {
      const int before = line.Before(i);
      if (before < 0 || line.marks[before] != ':') {
        ReportStop(Kind::kElse, i, MachineError::kSyntax,
                   "ELSE is stored without its ':'; the machine runs the THEN part and then stops with " +
                       ErrorText(MachineError::kSyntax),
               {line.Change(i, 0, ":")});
      }
    }
    if (o == '?') {
      // A ? beside this one becomes PRINT too: PRINTPRINT would be a name.
      const bool glued_after = line.Letter(i + 1) || (i + 1 < line.end && line.orig[i + 1] == '?');
      const std::string word = std::string(line.Letter(i - 1) ? " " : "") + "PRINT" + (glued_after ? " " : "");
      ReportStop(Kind::kQuestion, i, MachineError::kSyntax,
                 "? is stored as a character, not as PRINT as typing stores it; the machine stops with " +
                     ErrorText(MachineError::kSyntax) + " here",
             {line.Change(i, 1, word)});
    }
    // The Colour Genie's up-arrow key is written ^ as well as [: both stay characters there.
    if (m == o && (o == '^' || (!laser && o == '['))) {
      std::vector<TextEdit> blanks;
      if (line.Letter(i - 1)) blanks.push_back(line.Change(i, 0, " "));
      if (line.Letter(i + 1)) blanks.push_back(line.Change(i + 1, 0, " "));
      ReportStop(Kind::kExponent, i, MachineError::kSyntax,
                 std::string(1, static_cast<char>(o)) +
                     " next to a letter stays a character, not the exponent; the machine stops with " +
                     ErrorText(MachineError::kSyntax) + " here",
             std::move(blanks));
    }
    // A byte above 0x7F that marking left is no word (the bytes finding tells of it).
    if (m < kFirstCode || m > kLastCode || m == kExponentCode || o >= kFirstCode) return;
    const char* main = MainSpelling(m);
    const char* second = SecondSpelling(m);
    if (laser && second[0] != '\0' && SpellsAt(line.orig + i, main)) {
      Report(Kind::kGenieWord, i,
             UpperCased(line.orig + i, static_cast<int>(std::strlen(main))) +
                 " is a Colour Genie word: the Laser runs its code as " + Spelling(m, Machine::kLaser));
    }
    if (!laser && second[0] != '\0' && SpellsAt(line.orig + i, second) && !SpellsAt(line.orig + i, main)) {
      Report(Kind::kLaserWord, i,
             UpperCased(line.orig + i, static_cast<int>(std::strlen(second))) +
                 " is a Laser word: the Colour Genie runs its code as " + Spelling(m, Machine::kGenie));
    }
    if (laser) {
      if (const BlankedCode* blanked = LaserBlanked(m)) {
        std::string what = Spelling(m, machine_) + " is a code the Laser's own keyword table leaves blank: ";
        for (const BlankedBehaviour& row : kBlankedBehaviour) {
          if (row.use == blanked->use) what += row.in_lintoras_file;
        }
        // Typing never gives the code: the word stays letters, which the
        // reading as typed tells of (--as-typed).
        what += "; typed in, " + Spelling(m, machine_) + " stays letters, which the machine reads as a name";
        Report(Kind::kBlanked, i, what);
      }
    }
  });
}

void Checker::CheckData(const Line& line) {
  // The items as READ takes them from the stored line, each where its text stands.
  for (const DataItem& data_item : line.grammar.facts.data_items) {
    if (data_item.length == 0) continue;
    int s = line.text_at[data_item.at];
    if (s >= line.end) break;
    int e = std::min(line.text_at[data_item.at + data_item.length], line.end);
    while (s < e && IsBlank(line.orig[s])) ++s;
    while (e > s && IsBlank(line.orig[e - 1])) --e;
    const unsigned char* item = line.orig + s;
    const int n = e - s;
    const std::string shown(reinterpret_cast<const char*>(item), static_cast<std::size_t>(n));
    if (n > 0 && item[0] != '"') {
      if (IsSignedNumber(item, n)) {
        ReportStop(Kind::kDataSign, s, MachineError::kSyntax,
                   "DATA item " + shown + ": its sign is stored as a code, and READ stops with " +
                       ErrorText(MachineError::kSyntax) +
                       ", quoted or not; read a string and take VAL of it (READ A$:A=VAL(A$))");
      } else {
        std::string why;
        bool writable = true;  // quotes give READ the same string
        for (int k = s; k < e && why.empty(); ++k) {
          const unsigned char m = line.marks[k];
          if (IsBlank(line.orig[k])) why = "loses its blanks: READ gets it without them";
          if (m >= kFirstCode && m <= kLastCode) {
            why = "holds " + Spelling(m, machine_) + ", stored as a code: READ gets a character for it";
          } else if (const int extended = line.ExtendedAt(k); extended >= 0) {
            why = "holds " + Spelling(extended, machine_) +
                  ", stored as a code: READ gets characters for it";
          }
          if (SelfCodedOperator(line.orig[k]) != 0) {
            why = std::string("holds ") + static_cast<char>(line.orig[k]) + ", stored as a code: READ gets a character for it";
          }
        }
        for (int k = s; k < e; ++k) {
          const unsigned char c = line.orig[k];
          if (IsLower(c) || c == '"' || c == '%' || c == '\\') writable = false;
        }
        if (!why.empty()) {
          std::vector<TextEdit> edits;
          if (writable && line.At(s).input_line == line.At(e).input_line) {
            edits.push_back(line.Change(s, static_cast<std::size_t>(n), "\"" + shown + "\""));
          }
          Report(Kind::kData, s, "DATA item " + shown + " " + why, std::move(edits));
        }
      }
    }
  }
}

const LineGrammar& Checker::TypedGrammar(const Line& line) {
  if (typed_made_) return typed_grammar_;
  typed_made_ = true;
  // In labels mode a reference becomes a number before the line is typed:
  // typing sees its digits, never its name.
  std::string text(reinterpret_cast<const char*>(line.orig), static_cast<std::size_t>(line.length));
  for (int i = 0; i < line.length; ++i) {
    if (line.zone[static_cast<std::size_t>(i)] == kLabel) text[static_cast<std::size_t>(i)] = line.orig[i] == '@' ? '1' : ' ';
  }
  int size = 0;
  const Refusal refused =
      RefusalOf([&] { size = TypeStatement(text.c_str(), machine_, 0, typed_->body_bytes, Warnings(), typed_->text_at.data()); });
  if (refused.refused()) {
    typed_grammar_ = LineGrammar();
    typed_text_at_.assign(1, 0);
    return typed_grammar_;
  }
  typed_text_at_.assign(typed_->text_at.begin(), typed_->text_at.begin() + size);
  ReadStored(typed_->body_bytes.data(), static_cast<std::size_t>(size - 1), machine_, typed_stored_);
  ReadGrammar(typed_->body_bytes.data(), static_cast<std::size_t>(size - 1), typed_stored_, machine_, typed_grammar_);
  return typed_grammar_;
}

void Checker::CheckGrammar(const Line& line) {
  const std::size_t before = spots_.size();
  for (const Stop& stop : line.grammar.stops) {
    if (!DecidedByLine(stop)) continue;
    const int at = line.TextOf(stop.at);
    // The text the stop's bytes came from, an escape's whole text with them.
    const int to = std::max(at + 1, line.TextOf(std::min(stop.at + std::max(stop.length, 1), line.body_size)));
    const auto within = [&](int p) { return p >= at && p < to; };
    const bool told = std::any_of(spots_.begin(), spots_.begin() + static_cast<long>(before),
                                  [&](const Spot& s) {
                                    if (s.through > s.at) return s.at < to && at < s.through;
                                    return within(s.at) && SaysTheMachineStops(s.kind);
                                  }) ||
                      std::any_of(silenced_.begin(), silenced_.end(), within);
    if (!told) ReportStop(StopKind(stop), at, stop.error, StopMessage(stop, machine_));
  }
  for (const DiskCommand& command : line.grammar.disk_commands) {
    Report(Kind::kDisk, line.TextOf(command.at), DiskMessage(command));
  }
}

void Checker::CheckMachineTokens(const Line& line) {
  MachineTokens(reinterpret_cast<const char*>(line.orig), machine_, tokens_);
  int statement_from = -1, statement_to = -1;  // the statement of the token in hand: its first body byte, its text's end
  bool typed_meant = false;                    // where both readings run, whether typing's is what the statement means
  int fixed_word = -1;                         // where the last word given a fix begins
  int waiting_statement = -1;                  // the statement of the last fix that waits for the program
  int spoiled_statement = -1;                  // a statement with two such fixes, which makes neither
  // A word that lintora keeps letters and the machine's tokenizer reads as a keyword.
  auto glued = [&](const MachineToken& t) {
    return t.at < line.end && line.zone[static_cast<std::size_t>(t.at)] == kCode && IsLetter(line.orig[t.at]) &&
           IsLetter(line.marks[t.at]);
  };
  // A keyword that begins the statement it stands in, or TAB( with its parenthesis:
  // the writer meant the keyword (FORI=RTOP, TAB(X)).
  auto meant = [&](std::size_t k) {
    const MachineToken& t = tokens_[k];
    if (t.sequence == kTabCode) return true;
    const bool statement = t.sequence < kTabCode || (t.sequence >= kFirstExtended);
    if (!statement) return false;
    int b = t.at;
    while (b > 0 && line.orig[b - 1] == ' ') --b;
    if (b == 0 || line.orig[b - 1] == ':') return true;
    return k > 0 && tokens_[k - 1].at + tokens_[k - 1].length == b &&
           (tokens_[k - 1].sequence == kThen || tokens_[k - 1].sequence == kElseCode);
  };
  for (std::size_t k = 0; k < tokens_.size(); ++k) {
    const MachineToken& t = tokens_[k];
    if (t.at >= line.end) break;
    if (!glued(t)) continue;
    // The disk unit's DOS reads its command's letters itself.
    const int body_at = BodyAt(line.text_at, line.body_size, t.at);
    if (std::any_of(line.grammar.disk_commands.begin(), line.grammar.disk_commands.end(),
                    [&](const DiskCommand& c) { return body_at >= c.at && body_at < c.at + c.length; })) {
      continue;
    }
    const std::string word = UpperCased(line.orig + t.at, t.length);
    if (word.find(' ') != std::string::npos) {
      // GO TO
      std::vector<TextEdit> edits;
      if (line.At(t.at).input_line == line.At(t.at + t.length).input_line) {
        edits.push_back(line.Change(t.at, static_cast<std::size_t>(t.length),
                                    std::string(line.Letter(t.at - 1) ? " " : "") + "GOTO" +
                                        (line.Letter(t.at + t.length) ? " " : "")));
      }
      ReportStop(Kind::kGlued, t.at, MachineError::kSyntax,
                 word + " is GOTO when typed in; lintora stores GO and TO apart, and the machine stops with " +
                     ErrorText(MachineError::kSyntax),
                 std::move(edits), t.at + t.length);
      continue;
    }
    if (t.at >= statement_to) {
      // The statement as the grammar reads it: it ends at ':', THEN or ELSE.
      const std::vector<int>& ends = line.grammar.statement_ends;
      const auto next_end = std::upper_bound(ends.begin(), ends.end(), body_at);
      statement_from = next_end == ends.begin() ? 0 : *(next_end - 1) + 1;
      statement_to = next_end == ends.end() ? line.end : std::min(line.text_at[*next_end], line.end);
      typed_meant = false;
      for (std::size_t j = k; j < tokens_.size() && tokens_[j].at < statement_to; ++j) {
        typed_meant = typed_meant || (glued(tokens_[j]) && meant(j));
      }
    }
    int from = t.at, to = t.at + t.length;
    while (from > 0 && (IsLetter(line.orig[from - 1]) || IsDigit(line.orig[from - 1]))) --from;
    while (to < line.length && (IsLetter(line.orig[to]) || IsDigit(line.orig[to]) || line.orig[to] == '$')) ++to;
    const std::string name = UpperCased(line.orig + from, to - from);
    const std::string keyword = Spelling(t.sequence, machine_);
    // The statement read both ways: as lintora stores it, and as typing would.
    const bool stored_runs = line.grammar.StopNear(BodyAt(line.text_at, line.body_size, t.at)) == nullptr;
    const LineGrammar& typed = TypedGrammar(line);
    const int typed_at = BodyAt(typed_text_at_.data(), static_cast<int>(typed_text_at_.size()) - 1, t.at);
    const bool typed_runs = typed_text_at_.size() > 1 && typed.Reads(typed_at) && typed.StopNear(typed_at) == nullptr;
    if (!typed_runs) {
      // lintora's file reads a name here: making it a keyword would stop the line.
      std::string prefix = name.substr(0, std::min<std::size_t>(2, name.size()));
      if (name.back() == '$' && prefix.back() != '$') prefix += '$';
      std::vector<MachineToken> in_prefix;
      MachineTokens(prefix.c_str(), machine_, in_prefix);
      Report(Kind::kGlued, t.at,
             "typed in, the machine finds " + keyword + " in " + name +
                 ", so the line cannot be typed in as it stands; lintora's file reads " + name +
                 " as a name, and it is left so: rename it" +
                 (in_prefix.empty() ? " " + prefix + ", the same variable to the machine"
                                    : " (its first two characters, " + prefix.substr(0, 2) +
                                          ", are a keyword themselves: a name of its own)"));
      continue;
    }
    if (stored_runs && !typed_meant) {
      // Both readings run, and mean different things: the machine's, where
      // the program never gives the name a value (told once the whole
      // program is read); else the writer must say which.
      const std::string before = UpperCased(line.orig + from, t.at - from);
      const std::string after = UpperCased(line.orig + t.at + t.length, to - t.at - t.length);
      const std::string readings = "typed in, the machine reads " + name + " as " + (before.empty() ? "" : before + " ") +
                                   keyword + (after.empty() ? "" : " " + after) + "; lintora's file reads " + name +
                                   " as a name";
      // The fix waits for the whole program and is not looked at again: it
      // is offered only where its blanks leave no other keyword in the word.
      const bool alone_in_word = std::none_of(tokens_.begin(), tokens_.end(), [&](const MachineToken& other) {
        return &other != &t && other.at >= from && other.at < to && glued(other);
      });
      if (kinds_[static_cast<std::size_t>(Kind::kGlued)] && from != fixed_word && alone_in_word &&
          IsLetter(static_cast<unsigned char>(name[0]))) {
        GluedName glued{spots_.size(), {name[0], name.size() > 1 && name[1] != '$' && name[1] != '%' ? name[1] : '\0',
                                        name.back() == '$' || name.back() == '%' ? name.back() : '\0'},
                        {}, {}, {}, readings + ", which the program never gives a value: the machine's reading is "
                                              "what it means, and blanks make lintora store it"};
        if (line.Letter(t.at - 1)) glued.blanks.push_back(line.Change(t.at, 0, " "));
        if (line.Letter(t.at + t.length)) glued.blanks.push_back(line.Change(t.at + t.length, 0, " "));
        // Each waiting fix is decided alone, and the line is not read again
        // once it is made: a statement with two makes neither (one may change
        // what the other means).
        if (!glued.blanks.empty() && statement_from != spoiled_statement) {
          fixed_word = from;
          if (statement_from == waiting_statement) {
            line_glued_.pop_back();
            spoiled_statement = statement_from;
          } else {
            waiting_statement = statement_from;
            line_glued_.push_back(std::move(glued));
          }
        }
      }
      Report(Kind::kGlued, t.at,
             readings + "; both run and mean different things, so it is not fixed: write the blanks, or rename the name");
      continue;
    }
    // One fix a word at a time: what is left of the word is looked at again once it is made.
    std::vector<TextEdit> blanks;
    if (from != fixed_word) {
      if (line.Letter(t.at - 1)) blanks.push_back(line.Change(t.at, 0, " "));
      if (line.Letter(t.at + t.length)) blanks.push_back(line.Change(t.at + t.length, 0, " "));
      if (!blanks.empty()) fixed_word = from;
    }
    Report(Kind::kGlued, t.at,
           "typed in, the machine finds " + keyword + " in " + name +
               "; lintora keeps the letters, which the machine reads as a name",
           std::move(blanks));
  }
}

void Checker::CheckExtendedNamesOnLaser(const Line& line) {
  line.ForEachLetterRun(line.end, [&](int i) {
    if (line.zone[static_cast<std::size_t>(i)] != kCode) return;
    int j = i;
    while (j < line.end && IsLetter(line.marks[j])) ++j;
    static constexpr auto kLengths = [] {
      std::array<int, kExtendedNames> lengths{};
      for (int n = 0; n < kExtendedNames; ++n) {
        for (const char* p = MainSpelling(kFirstExtended + n); *p != '\0'; ++p) ++lengths[static_cast<std::size_t>(n)];
      }
      return lengths;
    }();
    // The first letters of the names of each length, one bit a letter.
    static constexpr auto kFirstLetters = [] {
      std::array<std::uint32_t, 8> letters{};
      for (int n = 0; n < kExtendedNames; ++n) {
        letters[static_cast<std::size_t>(kLengths[static_cast<std::size_t>(n)])] |=
            1u << (MainSpelling(kFirstExtended + n)[0] - 'a');
      }
      return letters;
    }();
    const int length = j - i;
    if (length >= static_cast<int>(kFirstLetters.size()) ||
        (kFirstLetters[static_cast<std::size_t>(length)] >> (ToLower(line.orig[i]) - 'a') & 1u) == 0) {
      return;
    }
    for (int n = 0; n < kExtendedNames; ++n) {
      const char* name = MainSpelling(kFirstExtended + n);
      if (kLengths[static_cast<std::size_t>(n)] == j - i && SpellsAt(line.orig + i, name)) {
        Report(Kind::kGenieWord, i,
               UpperCased(line.orig + i, j - i) + " is a Colour Genie keyword: on the Laser it stays letters, read as a name");
      }
    }
  });
}

}  // namespace lintora
