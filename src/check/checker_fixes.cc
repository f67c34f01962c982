// The checker's fixes: a line's edits made until none is left, the fixed
// line converted as the program would convert it, and the edits of the source
// that give it; dropped when together they would not fit.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "check/checker_reading.h"
#include "tokenizer/statement.h"

namespace lintora {

using namespace checking;  // NOLINT: the checker's own shared names

namespace {

// Edits in the order of `key`, none overlapping another: where two overlap,
// the first one stands; the same insertion twice is made once.
template <typename AnyEdit, typename Key>
std::vector<const AnyEdit*> Settled(std::vector<const AnyEdit*> edits, Key key) {
  const auto before = [&](const AnyEdit* a, const AnyEdit* b) { return key(*a) < key(*b); };
  if (!std::is_sorted(edits.begin(), edits.end(), before)) std::stable_sort(edits.begin(), edits.end(), before);
  std::vector<const AnyEdit*> kept;
  for (const AnyEdit* e : edits) {
    if (!kept.empty()) {
      const AnyEdit& last = *kept.back();
      if (key(*e) == key(last) && e->erase == 0 && last.erase == 0 && e->insert == last.insert) continue;
      if (key(*e) < key(last) + last.erase) continue;
    }
    kept.push_back(e);
  }
  return kept;
}

// The passes of fixing a line before its fixes are taken to be endless.
constexpr int kMaxFixRounds = 8;

}  // namespace

std::string Checker::FixLine(const LineInHand& hand, const std::vector<Spot>& first, int& fixed_size,
                             const std::string* from) {
  // The edits are of `from` where it is given (a trial from a fixed text), else of the text as written.
  if (from != nullptr) {
    fixed_text_ = *from;
  } else {
    fixed_text_.assign(hand.Text());
  }
  bool changed = false;  // once it is, `origin_` tells where each byte was written
  const std::vector<Spot>* spots = &first;
  for (int round = 0;; ++round) {
    std::vector<const TextEdit*> all;
    for (const Spot& s : *spots) {
      for (const TextEdit& e : s.edits) all.push_back(&e);
    }
    const std::vector<const TextEdit*> edits = Settled(std::move(all), [](const TextEdit& e) { return static_cast<std::uint64_t>(e.at); });
    if (edits.empty()) break;
    if (round == kMaxFixRounds) return "its fixes do not settle";
    std::size_t size = fixed_text_.size();
    for (const TextEdit* e : edits) size += e->insert.size() - e->erase;
    // The logical line keeps what stands before the statement text.
    if (hand.BytesBefore() + static_cast<int>(size) > kMaxLineLength) {
      return "the fixed line would be longer than the 989 characters lintora takes";
    }
    // The text with the edits made, each byte knowing where it was written.
    if (!changed) {
      origin_.resize(fixed_text_.size());
      std::iota(origin_.begin(), origin_.end(), 0);
      changed = true;
    }
    std::string text;
    std::vector<int> origin;
    std::size_t at = 0;
    for (const TextEdit* e : edits) {
      const auto to = static_cast<std::size_t>(e->at);
      text.append(fixed_text_, at, to - at);
      origin.insert(origin.end(), origin_.begin() + static_cast<long>(at), origin_.begin() + static_cast<long>(to));
      text += e->insert;
      origin.insert(origin.end(), e->insert.size(), -1);
      at = to + e->erase;
    }
    text.append(fixed_text_, at);
    origin.insert(origin.end(), origin_.begin() + static_cast<long>(at), origin_.end());
    fixed_text_ = std::move(text);
    origin_ = std::move(origin);
    const std::string why = ConvertFixed(hand, fixed_text_, fixed_size);
    if (!why.empty()) return why;
    Prepare(*fixed_line_, hand, fixed_text_.c_str(), scratch_->marked.data() + 1, scratch_->body_bytes.data(),
            scratch_->text_at.data(), fixed_size);
    fixed_line_->written = line_.get();
    fixed_line_->origin = &origin_;
    spots_.clear();
    Analyze(*fixed_line_, fixed_size);
    spots = &spots_;
  }
  if (hand.image_length + growth_ + fixed_size + 4 >= kFileBufSize) {
    return "with the fixes the program would be too big for lintora's 32 KB image";
  }
  return "";
}

std::string Checker::ConvertFixed(const LineInHand& hand, const std::string& text, int& fixed_size) {
  const Refusal refusal = RefusalOf([&] {
    fixed_size = ConvertStatement(text.c_str(), machine_, hand.Labels(), hand.PhysicalLine(), *scratch_, nullptr);
  });
  if (!refusal.refused()) return "";
  std::string why = refusal.message;
  while (!why.empty() && why.back() == '\n') why.pop_back();
  return "lintora would refuse the fixed line (" + why + ")";
}

bool Checker::SourceEdits(std::vector<Edit>& edits) const {
  const int length = line_->length;
  const std::size_t n = fixed_text_.size();
  int o = 0;  // position as written
  std::size_t i = 0;
  for (;;) {
    while (i < n && origin_[i] == o) ++i, ++o;
    if (i == n && o == length) return true;
    std::string insert;
    while (i < n && origin_[i] < 0) insert += fixed_text_[i++];
    const int resume = i < n ? origin_[i] : length;
    const SourcePosition from = line_->At(o);
    const SourcePosition to = line_->At(resume);
    if (resume > o && from.input_line != to.input_line) return false;
    edits.push_back({from.offset, static_cast<std::size_t>(to.offset - from.offset), std::move(insert)});
    o = resume;
  }
}

void Checker::DropFixes() {
  // The fixes together would make the program too big for lintora: none is made.
  edits_.clear();
  fixes_dropped_ = true;
  for (Finding& f : findings_) {
    if (f.fixable) f.message += kFixesTooBig;
    f.fixable = false;
  }
}

std::vector<Edit> Checker::Edits() const {
  std::vector<const Edit*> all;
  for (const Edit& e : edits_) all.push_back(&e);
  std::vector<Edit> settled;
  for (const Edit* e : Settled(std::move(all), [](const Edit& e) { return e.offset; })) settled.push_back(*e);
  return settled;
}

}  // namespace lintora
