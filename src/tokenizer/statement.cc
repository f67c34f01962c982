#include "tokenizer/statement.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "tokenizer/encoder.h"
#include "tokenizer/marking.h"
#include "tokenizer/typing.h"

namespace lintora {

namespace {

// Where the bytes of the text after label substitution are to be told they
// came from, when the caller asks where each body byte's text stands.
int* ResolvedFrom(StatementBuffers& buffers) {
  if (!buffers.map_text) return nullptr;
  buffers.resolved_from.resize(kResolvedSize);
  return buffers.resolved_from.data();
}

// The text positions of the `n` body bytes, read from the text after label
// substitution, made positions in the statement text.
void MapToStatementText(StatementBuffers& buffers, int n) {
  if (!buffers.map_text || n < 0) return;
  for (int k = 0; k < n; ++k) {
    buffers.text_at[static_cast<std::size_t>(k)] =
        buffers.resolved_from[static_cast<std::size_t>(buffers.text_at[static_cast<std::size_t>(k)])];
  }
}

// The statement as typed: label references before the comment replaced,
// then what the machine stores for the text. Only the typing is ever asked
// whether it converts (a listing typing its text back); an undefined label
// always ends the run.
int TypedStatement(const char* written, Machine machine, const LabelTable* labels, LineCount input_line,
                   StatementBuffers& buffers, const Warnings& warnings) {
  const char* text = written;
  if (labels != nullptr) {
    // A copy, a blank before it, in which the comment can be cut off.
    buffers.marked[0] = ' ';
    char* copy = buffers.marked.data() + 1;
    std::strcpy(copy, written);
    // Nothing is marked in the text: a name ends where typing finds a
    // keyword, or at a character no name of BASIC holds.
    const TypedLabelPlaces places = TypedLabels(copy, machine);
    const std::unique_ptr<bool[]> ends_at(new bool[places.name_ends.size()]);
    std::copy(places.name_ends.begin(), places.name_ends.end(), ends_at.get());
    // The comment's first byte stands in for its keyword while the references are replaced.
    char* comment = places.comment >= 0 ? copy + places.comment : nullptr;
    const char first = comment != nullptr ? *comment : '\0';
    if (comment != nullptr) *comment = '\0';
    char* moved = ResolveLabels(*labels, input_line, copy, comment, buffers.resolved, ends_at.get(),
                                ResolvedFrom(buffers));
    if (comment != nullptr) *moved = first;
    text = buffers.resolved.data();
  }
  const int n = TypeStatement(text, machine, input_line, buffers.body_bytes, warnings,
                              buffers.map_text ? buffers.text_at.data() : nullptr);
  if (labels != nullptr) MapToStatementText(buffers, n);
  return n;
}

}  // namespace

int ConvertStatement(const char* written, Machine machine, const LabelTable* labels, LineCount input_line,
                     StatementBuffers& buffers, const Warnings& warnings, bool as_typed) {
  if (as_typed) return TypedStatement(written, machine, labels, input_line, buffers, warnings);
  // Label references look back a byte, for a backslash: a blank stands before the text.
  buffers.marked[0] = ' ';
  const char* text = buffers.marked.data() + 1;
  char* comment = MarkKeywords(written, buffers.marked.data() + 1, machine);
  if (labels != nullptr) {
    comment = ResolveLabels(*labels, input_line, text, comment, buffers.resolved, nullptr, ResolvedFrom(buffers));
    text = buffers.resolved.data();
  }
  RestoreComment(comment);
  const int n = EncodeStatement(text, input_line, buffers.body_bytes, warnings,
                                buffers.map_text ? buffers.text_at.data() : nullptr);
  if (labels != nullptr) MapToStatementText(buffers, n);
  return n;
}

}  // namespace lintora
