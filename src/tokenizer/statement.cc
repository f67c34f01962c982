#include "tokenizer/statement.h"

#include "tokenizer/encoder.h"
#include "tokenizer/marking.h"

namespace lintora {

int ConvertStatement(char* text, Machine machine, const LabelTable* labels, LineCount input_line,
                     StatementBuffers& buffers, std::FILE* warnings) {
  char* comment = MarkKeywords(text, machine);
  if (labels != nullptr) {
    comment = ResolveLabels(*labels, input_line, text, comment, buffers.resolved);
    text = buffers.resolved.data();
  }
  RestoreComment(comment);
  return EncodeStatement(text, input_line, buffers.outbuf, warnings);
}

}  // namespace lintora
