#include "tokenizer/marking.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/chars.h"
#include "base/limits.h"
#include "tokenizer/keywords.h"
#include "tokenizer/word_starts.h"

namespace lintora {
namespace {

// Both neighbours of lower[p, p + n) are non-letters; before the start counts as one.
bool StandsAlone(const unsigned char* lower, int p, int n) {
  return (p == 0 || !IsLetter(lower[p - 1])) && !IsLetter(lower[p + n]);
}

// Only the first "rem" of the copy is examined; returns its position or -1.
int FindComment(unsigned char* text, unsigned char* lower) {
  const char* hit = std::strstr(reinterpret_cast<char*>(lower), "rem");
  if (hit == nullptr) return -1;
  int p = static_cast<int>(hit - reinterpret_cast<char*>(lower));
  if (!StandsAlone(lower, p, 3)) return -1;
  text[p] = lower[p] = 0;
  text[p + 1] = lower[p + 1] = kPlaceholder;
  text[p + 2] = lower[p + 2] = kPlaceholder;
  if (text[p + 3] == ' ') text[p + 3] = lower[p + 3] = kPlaceholder;
  return p;
}

// Fills p[0, count) with placeholders. Keywords are short: up to sixteen
// bytes are written as two stores that may overlap, not through a call.
void FillPlaceholders(unsigned char* p, int count) {
  const auto fill = [p](int at, auto word) {
    std::memset(&word, kPlaceholder, sizeof word);
    std::memcpy(p + at, &word, sizeof word);
  };
  if (count >= 8 && count <= 16) {
    fill(0, std::uint64_t{});
    fill(count - 8, std::uint64_t{});
  } else if (count >= 4 && count < 8) {
    fill(0, std::uint32_t{});
    fill(count - 4, std::uint32_t{});
  } else if (count >= 2 && count < 4) {
    fill(0, std::uint16_t{});
    fill(count - 2, std::uint16_t{});
  } else if (count == 1) {
    p[0] = kPlaceholder;
  } else if (count > 16) {
    std::memset(p, kPlaceholder, static_cast<std::size_t>(count));
  }
}

void MarkOccurrence(unsigned char* text, unsigned char* lower, int p, int n, int sequence) {
  int first = p + 1;
  if (sequence >= kFirstExtended) {
    text[p] = lower[p] = kExtendedPrefix;
    text[p + 1] = lower[p + 1] = ExtendedSecond(sequence);
    first = p + 2;
  } else {
    text[p] = lower[p] = static_cast<unsigned char>(sequence);
  }
  FillPlaceholders(text + first, p + n - first);
  FillPlaceholders(lower + first, p + n - first);
  // The copy keeps the spaces: to the boundary test they are alike.
  for (int i = p + n; text[i] == ' '; ++i) text[i] = kPlaceholder;
}

constexpr int kPairBuckets = 1024;

int PairBucket(unsigned char first, unsigned char second) { return (first * 31 + second) & (kPairBuckets - 1); }

// Where the words of the copy begin, by their first two bytes before marking:
// the first position of a chain and, for each position, the next one; -1 ends
// a chain. Pairs share buckets, so a chain may hold other pairs too.
struct PairIndex {
  std::array<std::int16_t, kPairBuckets> first;
  std::array<std::int16_t, kBufSize> next;
};

// The keyword table's non-empty entries in table order, with what marking
// needs of each, and the buckets that hold the first two bytes of some
// spelling (no other position is worth a place in the index).
struct Vocabulary {
  struct Entry {
    const unsigned char* spelling;
    int length;
    int bucket;  // -1 for a single character
    int sequence;
    bool laser_only;  // not matched for the Colour Genie
  };
  std::array<Entry, 2 * kKeywordRowCount> entries{};
  int count = 0;
  std::array<bool, kPairBuckets> used{};

  Vocabulary() {
    for (int row = 0; row < kKeywordRowCount; ++row) {
      const KeywordRow& keyword = kKeywordRows[row];
      Add(keyword.main, SequenceNumber(row), false);
      Add(keyword.laser, SequenceNumber(row), keyword.laser_only);
    }
  }

 private:
  void Add(const char* spelling, int sequence, bool laser_only) {
    const auto* word = reinterpret_cast<const unsigned char*>(spelling);
    if (word[0] == 0) return;
    const int length = static_cast<int>(std::strlen(spelling));
    const int bucket = length == 1 ? -1 : PairBucket(word[0], word[1]);
    if (bucket >= 0) used[static_cast<std::size_t>(bucket)] = true;
    entries[static_cast<std::size_t>(count++)] = {word, length, bucket, sequence, laser_only};
  }
};

const Vocabulary& KeywordVocabulary() {
  static const Vocabulary vocabulary;
  return vocabulary;
}

// Lower-cases text[from, to) into the copy.
void LowerCase(const unsigned char* text, unsigned char* lower, int from, int to) {
  for (int i = from; i < to; ++i) {
    const unsigned char c = text[i];
    lower[i] = static_cast<unsigned char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 'a' - 'A' : 0));
  }
}

// Builds the lower-case copy, in which every byte inside a string is a space;
// returns the copy's length.
int BuildMaskedCopy(const unsigned char* text, unsigned char* lower) {
  const int length = static_cast<int>(std::strlen(reinterpret_cast<const char*>(text)));
  for (int i = 0; i < length;) {
    const void* open = std::memchr(text + i, '"', static_cast<std::size_t>(length - i));
    const int quote = open == nullptr ? length : static_cast<int>(static_cast<const unsigned char*>(open) - text);
    LowerCase(text, lower, i, quote);
    if (quote == length) break;
    lower[quote] = '"';
    const void* close = std::memchr(text + quote + 1, '"', static_cast<std::size_t>(length - quote - 1));
    const int end = close == nullptr ? length : static_cast<int>(static_cast<const unsigned char*>(close) - text);
    std::memset(lower + quote + 1, ' ', static_cast<std::size_t>(end - quote - 1));
    if (end < length) lower[end] = '"';
    i = end + 1;
  }
  lower[length] = 0;
  return length;
}

// Builds the pair index over the word starts of the copy.
void IndexWordStarts(const unsigned char* lower, int length, PairIndex& pairs) {
  // Only the start of a word can hold an occurrence that passes the boundary
  // test: every longer spelling is letters with at most one other character
  // at its end, and a letter before it stays a letter unless a keyword that
  // covers this very position is marked first. An occurrence inside a word
  // can move the search on only past positions inside the same word.
  const auto& used = KeywordVocabulary().used;
  pairs.first.fill(-1);
  std::array<std::int16_t, kPairBuckets> last;  // each chain's end, valid once the chain has a start
  auto record = [&](int i) {
    const auto bucket = static_cast<std::size_t>(PairBucket(lower[i], lower[i + 1]));
    if (!used[bucket]) return;
    if (pairs.first[bucket] < 0) {
      pairs.first[bucket] = static_cast<std::int16_t>(i);
    } else {
      pairs.next[static_cast<std::size_t>(last[bucket])] = static_cast<std::int16_t>(i);
    }
    last[bucket] = static_cast<std::int16_t>(i);
    pairs.next[static_cast<std::size_t>(i)] = -1;
  };
  ForEachWordStart(lower, length, record);
}

// Marks every occurrence of one spelling in copy[0, end), searching from the
// start and going on after each occurrence found. Bytes only ever change into
// codes, placeholders or the comment's 0x00, so an occurrence in the current
// copy always starts where the copy held the spelling's first bytes at first.
void MarkEntry(unsigned char* text, unsigned char* lower, int end, const PairIndex& pairs,
               const Vocabulary::Entry& entry) {
  const unsigned char* word = entry.spelling;
  const int n = entry.length;
  const int sequence = entry.sequence;
  if (entry.bucket < 0) {
    const bool anywhere = word[0] == '<';
    for (const void* hit = std::memchr(lower, word[0], static_cast<std::size_t>(end)); hit != nullptr;) {
      const int p = static_cast<int>(static_cast<const unsigned char*>(hit) - lower);
      if (anywhere || StandsAlone(lower, p, 1)) MarkOccurrence(text, lower, p, 1, sequence);
      hit = std::memchr(lower + p + 1, word[0], static_cast<std::size_t>(end - p - 1));
    }
    return;
  }
  int resume = 0;
  for (int p = pairs.first[static_cast<std::size_t>(entry.bucket)]; p >= 0 && p < end;
       p = pairs.next[static_cast<std::size_t>(p)]) {
    if (p < resume) continue;
    int k = 0;  // compared byte by byte: the copy's NUL stops it, nothing past it is read
    while (k < n && lower[p + k] == word[k]) ++k;
    if (k < n) continue;
    if (StandsAlone(lower, p, n)) MarkOccurrence(text, lower, p, n, sequence);
    resume = p + n;
  }
}

}  // namespace

char* MarkKeywords(const char* text, char* marked, Machine machine) {
  const bool genie = machine == Machine::kGenie;
  auto* t = reinterpret_cast<unsigned char*>(marked);
  std::array<unsigned char, kBufSize> lower;
  PairIndex pairs;
  const int length = BuildMaskedCopy(reinterpret_cast<const unsigned char*>(text), lower.data());
  std::memcpy(t, text, static_cast<std::size_t>(length) + 1);
  IndexWordStarts(lower.data(), length, pairs);
  const int comment = FindComment(t, lower.data());
  const int end = comment < 0 ? length : comment;
  const Vocabulary& words = KeywordVocabulary();
  for (int i = 0; i < words.count; ++i) {
    const auto& entry = words.entries[static_cast<std::size_t>(i)];
    if (entry.sequence >= kFirstExtended && !genie) break;  // the extended names come last
    if (entry.laser_only && genie) continue;
    if (entry.bucket >= 0 && pairs.first[static_cast<std::size_t>(entry.bucket)] < 0) continue;
    MarkEntry(t, lower.data(), end, pairs, entry);
  }
  return comment < 0 ? nullptr : marked + comment;
}

void RestoreComment(char* comment) {
  if (comment != nullptr) *comment = static_cast<char>(kRemCode);
}

void MarkedCodes(const char* text, const char* marked, int length, unsigned char* codes) {
  // Marking changes a text only where it marks a keyword: into its codes,
  // the comment's cut, and placeholders after. Sixteen bytes at a time
  // where the processor allows.
  int i = 0;
#if defined(__SSE2__)
  const __m128i placeholder = _mm_set1_epi8(static_cast<char>(kPlaceholder));
  const __m128i zero = _mm_setzero_si128();
  const __m128i rem = _mm_set1_epi8(static_cast<char>(kRemCode));
  for (; i + 16 <= length; i += 16) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marked + i));
    const __m128i same = _mm_cmpeq_epi8(t, m);
    __m128i out = t;
    if (_mm_movemask_epi8(same) != 0xFFFF) {
      const __m128i cut = _mm_cmpeq_epi8(m, zero);
      __m128i changed = _mm_andnot_si128(_mm_cmpeq_epi8(m, placeholder), m);
      changed = _mm_or_si128(_mm_andnot_si128(cut, changed), _mm_and_si128(cut, rem));
      out = _mm_or_si128(_mm_and_si128(same, t), _mm_andnot_si128(same, changed));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + i), out);
  }
#endif
  for (; i < length; ++i) {
    const auto t = static_cast<unsigned char>(text[i]);
    const auto m = static_cast<unsigned char>(marked[i]);
    codes[i] = m == t ? t : m == kPlaceholder ? 0 : m == 0 ? kRemCode : m;
  }
  codes[length] = 0;
}

}  // namespace lintora
