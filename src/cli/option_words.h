// The words of a command line, read an option letter at a time: what the
// option scanners of lintora and of the companion programs are built on.
#pragma once

#include <cstring>
#include <string>

namespace lintora {

/// A place in the command line: a word and a letter of it, from argv[1] and
/// its letter after the dash.
class OptionWords {
 public:
  OptionWords(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  /// True once every word is read.
  bool Done() const { return word_ >= argc_; }
  /// True when the word in hand is the last one.
  bool AtLastWord() const { return word_ == argc_ - 1; }
  /// The word in hand, and its place in argv.
  const char* Word() const { return argv_[word_]; }
  int WordIndex() const { return word_; }
  /// True while no letter of the word in hand is taken.
  bool AtWordStart() const { return letter_ == 1; }
  /// The letter in hand (0x00 past the word's end).
  unsigned char Letter() const { return static_cast<unsigned char>(Word()[letter_]); }
  /// What follows the letter in hand in its word.
  const char* Rest() const { return Word() + letter_ + 1; }

  /// Passes the letter in hand: to the next letter of the word, or after
  /// its last to the next word.
  void PassLetter() {
    if (++letter_ >= static_cast<int>(std::strlen(Word()))) PassWord();
  }
  /// Passes the word in hand, whatever letters of it are left.
  void PassWord() {
    ++word_;
    letter_ = 1;
  }
  /// The word after the one in hand, which is passed with it.
  const char* TakeNextWord() {
    const char* next = argv_[word_ + 1];
    word_ += 2;
    letter_ = 1;
    return next;
  }

 private:
  int argc_;
  const char* const* argv_;
  int word_ = 1;
  int letter_ = 1;
};

}  // namespace lintora
