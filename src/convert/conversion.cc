#include "convert/conversion.h"

#include "base/fatal.h"

namespace lintora {
namespace {

void StartPass(Conversion& c) {
  if (c.rules.labels) c.source.line_number = c.rules.first_line - c.rules.step;
  if (c.pass >= 2 && !c.source.in.Rewind()) Fatal("Need seekable input for label support\n");
  c.source.input_line = 0;
}

}  // namespace

void ConvertLine(Conversion& c) {
  char* text = NumberLine(c.source, c.rules.labels, c.rules.step);
  if (c.rules.labels) {
    text = TakeLabelDefinition(c.labels, c.source, c.rules.step, text, c.pass);
    if (text == nullptr) return;  // label-only line, or the first pass
  }
  if (c.observer != nullptr) c.observer->Before(c, text);
  const int n = ConvertStatement(text, c.rules.machine, c.rules.labels ? &c.labels : nullptr, c.source.input_line,
                                 c.statement, c.warnings);
  if (c.observer != nullptr) c.observer->After(c, text, c.statement.outbuf.data(), n);
  AppendLineRecord(c.image, c.source.line_number, c.statement.outbuf.data(), n);
}

void RunPasses(Conversion& c) {
  const int passes = c.rules.labels ? 2 : 1;
  for (c.pass = 1; c.pass <= passes; ++c.pass) {
    StartPass(c);
    while (ReadLogicalLine(c.source)) ConvertLine(c);
  }
}

}  // namespace lintora
