#include "source/labels.h"

#include <cstring>

#include "base/fatal.h"

namespace lintora {
namespace {

constexpr std::uint32_t kHashStart = 2166136261u;  // FNV-1a

std::uint32_t HashStep(std::uint32_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 16777619u;
}

std::uint32_t HashName(const char* name, std::size_t length) {
  std::uint32_t hash = kHashStart;
  for (std::size_t i = 0; i < length; ++i) hash = HashStep(hash, name[i]);
  return hash;
}

// Where the index looks first for a name of this hash: its top bits once
// mixed, so that names alike (label1, label2, ...) spread over the index.
std::uint32_t FirstIndexSlot(std::uint32_t hash) {
  static_assert((kLabelIndexSize & (kLabelIndexSize - 1)) == 0 && kLabelIndexSize == 1 << 12);
  return (hash * 0x9E3779B1u) >> (32 - 12);
}

// The slot of the label with exactly this name and hash, or -1.
int FindName(const LabelTable& table, const char* name, std::size_t length, std::uint32_t hash) {
  for (std::uint32_t h = FirstIndexSlot(hash);; ++h) {
    int slot = table.index[h & (kLabelIndexSize - 1)];
    if (slot < 0) return -1;
    const auto at = static_cast<std::size_t>(slot);
    if (table.label_hashes[at] == hash && table.label_lengths[at] == length &&
        std::memcmp(table.labels[at].data(), name, length) == 0) {
      return slot;
    }
  }
}

void IndexName(LabelTable& table, int slot, std::uint32_t hash) {
  std::uint32_t h = FirstIndexSlot(hash);
  while (table.index[h & (kLabelIndexSize - 1)] >= 0) ++h;
  table.index[h & (kLabelIndexSize - 1)] = static_cast<std::int16_t>(slot);
}

// The bytes that may follow a label name in a reference.
constexpr bool EndsName(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == ':'; }
constexpr std::array<bool, 256> kEndsName = [] {
  std::array<bool, 256> ends{};
  for (int c = 0; c < 256; ++c) ends[static_cast<std::size_t>(c)] = EndsName(static_cast<unsigned char>(c));
  return ends;
}();

void DefineLabel(LabelTable& table, const Source& src, const char* name, std::size_t length) {
  const int slot = table.defined;
  std::memcpy(table.labels[static_cast<std::size_t>(slot)].data(), name, length);
  table.labels[static_cast<std::size_t>(slot)][length] = '\0';
  table.label_lines[static_cast<std::size_t>(slot)] = src.line_number;
  table.label_input_lines[static_cast<std::size_t>(slot)] =
      PositionOf(src, static_cast<int>(name - 1 - src.line_text.data())).input_line;
  table.label_lengths[static_cast<std::size_t>(slot)] = static_cast<unsigned char>(length);
  const std::uint32_t hash = HashName(name, length);
  table.label_hashes[static_cast<std::size_t>(slot)] = hash;
  ++table.defined;
  if (table.defined > kMaxLabels) Fatal({"too-many-labels", src.input_line, "", 0, kMaxLabels}, "line %lld: too many labels\n", src.input_line);
  if (FindName(table, name, length, hash) >= 0) {
    // The message names the input line counter, the last physical line of a
    // continued line; what it is about names the line the label stands on.
    const SourcePosition at = PositionOf(src, static_cast<int>(name - 1 - src.line_text.data()));
    Problem problem{"label-defined-twice", at.input_line, std::string(name, length)};
    problem.column = at.column;
    Fatal(problem, "line %lld: attempt to redefine label\n", src.input_line);
  }
  IndexName(table, slot, hash);
}

// Writes 0 to 9999 in decimal, without leading zeros; returns the end.
char* WriteDecimal(char* out, int value) {
  char digits[4];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 4);
  while (n > 0) *out++ = digits[--n];
  return out;
}

}  // namespace

char* TakeLabelDefinition(LabelTable& table, Source& src, int line_step, char* text, int pass) {
  if (IsDigit(static_cast<unsigned char>(*text))) {
    Fatal({"line-number-in-labels-mode", src.input_line}, "line %lld: line number used in labels mode\n", src.input_line);
  }
  if (*text == '@') {
    char* name = text + 1;
    char* colon = std::strchr(name, ':');
    if (colon == nullptr) {
      Fatal({"label-without-colon", src.input_line}, "line %lld: incomplete label definition\n", src.input_line);
    }
    const auto length = static_cast<std::size_t>(colon - name);
    if (length > kMaxLabelLength) {
      Fatal({"label-too-long", src.input_line, std::string(name, length), static_cast<long long>(length), kMaxLabelLength},
            "line %lld: label too long\n", src.input_line);
    }
    if (pass == 1) DefineLabel(table, src, name, length);
    text = colon + 1;
    while (IsBlank(static_cast<unsigned char>(*text))) ++text;
    if (*text == '\0') {
      GiveBackLineNumber(src, line_step);
      return nullptr;
    }
  }
  return pass == 1 ? nullptr : text;
}

int FindReference(const LabelTable& table, const char* name, const bool* ends_at) {
  // A name may hold terminator bytes itself, so every prefix that a
  // terminator follows is a candidate; the earliest definition wins.
  const auto* bytes = reinterpret_cast<const unsigned char*>(name);
  const auto may_end_at = [&](std::size_t length) {
    return kEndsName[bytes[length]] || (ends_at != nullptr && length > 0 && ends_at[length]);
  };
  int best = -1;
  std::uint32_t hash = kHashStart;
  std::size_t length = 0;
  for (;;) {
    // The bytes up to the next place the name may end, in one run.
    if (ends_at == nullptr) {
      while (length <= kMaxLabelLength && !kEndsName[bytes[length]]) hash = HashStep(hash, static_cast<char>(bytes[length++]));
    } else {
      while (length <= kMaxLabelLength && !may_end_at(length)) hash = HashStep(hash, static_cast<char>(bytes[length++]));
    }
    if (length > kMaxLabelLength) break;
    const int slot = FindName(table, name, length, hash);
    if (slot >= 0 && (best < 0 || slot < best)) best = slot;
    if (bytes[length] == 0 || bytes[length] == ':') break;  // no name runs past these
    hash = HashStep(hash, static_cast<char>(bytes[length++]));
  }
  return best;
}

char* ResolveLabels(const LabelTable& table, LineCount input_line, const char* text, const char* comment,
                    std::array<char, kResolvedSize>& resolved, const bool* ends_at,
                    int* resolved_from) {
  char* out = resolved.data();
  const char* p = text;
  // Where the bytes of `resolved` up to `out` came from: `count` of them from `from` on, or all from `from`.
  const auto came_from = [&](const char* from, std::size_t count, bool one_place) {
    if (resolved_from == nullptr) return;
    const int first = static_cast<int>(from - text);
    int* place = resolved_from + (out - resolved.data()) - count;
    for (std::size_t k = 0; k < count; ++k) place[k] = one_place ? first : first + static_cast<int>(k);
  };
  for (;;) {
    // Copy up to the next '@' in one go.
    const char* at = std::strchr(p, '@');
    const std::size_t plain = at == nullptr ? std::strlen(p) : static_cast<std::size_t>(at - p);
    std::memcpy(out, p, plain);
    out += plain;
    came_from(p, plain, false);
    p += plain;
    if (at == nullptr) break;
    if (p[-1] == '\\') {
      *out++ = *p++;
      came_from(p - 1, 1, false);
      continue;
    }
    const int slot = FindReference(table, p + 1, ends_at != nullptr ? ends_at + (p + 1 - text) : nullptr);
    if (slot < 0) {
      std::size_t named = 0;  // the name as far as a byte that always ends one
      while (named <= kMaxLabelLength && !kEndsName[static_cast<unsigned char>(p[1 + named])]) ++named;
      Fatal({"undefined-label", input_line, std::string(p + 1, named)}, "line %lld: undefined label\n", input_line);
    }
    char* number = out;
    out = WriteDecimal(out, table.label_lines[static_cast<std::size_t>(slot)]);
    came_from(p, static_cast<std::size_t>(out - number), true);
    p += 1 + table.label_lengths[static_cast<std::size_t>(slot)];
  }
  *out = '\0';
  if (comment == nullptr) {
    if (resolved_from != nullptr) resolved_from[out - resolved.data()] = static_cast<int>(p - text);
    return nullptr;
  }
  // The comment keyword's bytes and the comment text follow the new end directly.
  char* new_comment = out;
  const std::size_t tail = 1 + std::strlen(comment + 1);
  std::memcpy(out, comment, tail + 1);
  if (resolved_from != nullptr) {
    out += tail;
    came_from(comment, tail, false);
    resolved_from[out - resolved.data()] = static_cast<int>(comment - text) + static_cast<int>(tail);
  }
  return new_comment;
}

}  // namespace lintora
