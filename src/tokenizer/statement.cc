#include "tokenizer/statement.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "tokenizer/encoder.h"
#include "tokenizer/marking.h"
#include "tokenizer/typing.h"

namespace lintora {

namespace {

// The statement as typed: label references before the comment replaced,
// then what the machine stores for the text. Only the typing is ever asked
// whether it converts (a listing typing its text back); an undefined label
// always ends the run.
int TypedStatement(char* text, Machine machine, const LabelTable* labels, LineCount input_line,
                   StatementBuffers& buffers, const Warnings& warnings, Refusal* refusal) {
  if (labels != nullptr) {
    // Nothing is marked in the text: a name ends where typing finds a
    // keyword, or at a character no name of BASIC holds.
    const TypedLabelPlaces places = TypedLabels(text, machine);
    const std::unique_ptr<bool[]> ends_at(new bool[places.name_ends.size()]);
    std::copy(places.name_ends.begin(), places.name_ends.end(), ends_at.get());
    // The comment's first byte stands in for its keyword while the references are replaced.
    char* comment = places.comment >= 0 ? text + places.comment : nullptr;
    const char first = comment != nullptr ? *comment : '\0';
    if (comment != nullptr) *comment = '\0';
    char* moved = ResolveLabels(*labels, input_line, text, comment, buffers.resolved, ends_at.get(), nullptr);
    if (comment != nullptr) *comment = *moved = first;
    text = buffers.resolved.data();
  }
  return TypeStatement(text, machine, input_line, buffers.body_bytes, warnings, refusal,
                       buffers.map_text ? buffers.text_at.data() : nullptr);
}

}  // namespace

int ConvertStatement(char* text, Machine machine, const LabelTable* labels, LineCount input_line,
                     StatementBuffers& buffers, const Warnings& warnings, bool as_typed, Refusal* refusal) {
  if (as_typed) return TypedStatement(text, machine, labels, input_line, buffers, warnings, refusal);
  char* comment = MarkKeywords(text, machine);
  if (labels != nullptr) {
    comment = ResolveLabels(*labels, input_line, text, comment, buffers.resolved, nullptr, refusal);
    if (refusal != nullptr && refusal->refused()) return -1;
    text = buffers.resolved.data();
  }
  RestoreComment(comment);
  return EncodeStatement(text, input_line, buffers.body_bytes, warnings, refusal,
                         buffers.map_text ? buffers.text_at.data() : nullptr);
}

}  // namespace lintora
