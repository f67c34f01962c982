#include "convert/conversion.h"

#include <string>

#include "base/fatal.h"

namespace lintora {
namespace {

void StartPass(Conversion& c) {
  if (c.rules.labels) c.source.line_number = c.rules.first_line - c.rules.step;
  if (c.pass >= 2 && !c.source.in.Rewind()) Fatal(Problem("input-not-seekable"), "Need seekable input for label support\n");
  c.source.input_line = 0;
}

// A record's bytes in the image: link, line number, body and its 0x00.
int RecordSize(int body_size) { return 4 + body_size; }

// Puts a typed line where typing puts it: replacing a line of its number,
// or in its place among the lines before; a line number alone deletes that
// line. Typing does each silently; in a file it is more often a mistake, so
// each is told.
void TypeLine(Conversion& c, const unsigned char* body, int size) {
  const int number = c.source.line_number;
  const auto found = c.typed_program.find(number);
  const bool exists = found != c.typed_program.end();
  if (size == 1) {
    c.warnings.Say(c.source.input_line,
                   "line " + std::to_string(number) + " holds only its number; typed in, it deletes line " +
                       std::to_string(number) + (exists ? "" : ", which is not there"),
                   nullptr, exists ? "typed-deletes-line" : "typed-deletes-no-line", std::to_string(number));
    if (exists) {
      c.typed_size -= RecordSize(static_cast<int>(found->second.size()));
      c.typed_program.erase(found);
    }
    return;
  }
  const std::string line = "line " + std::to_string(number);
  if (exists) {
    c.warnings.Say(c.source.input_line, line + " again; typed in, it replaces the line " + std::to_string(number) + " before it",
                   nullptr, "typed-replaces-line", std::to_string(number));
  } else if (!c.typed_program.empty() && number < c.typed_program.rbegin()->first) {
    const std::string last = std::to_string(c.typed_program.rbegin()->first);
    c.warnings.Say(c.source.input_line, line + " after line " + last + "; typed in, it goes in its place", nullptr,
                   "typed-out-of-order", std::to_string(number) + " " + last);
  }
  const int old_size = exists ? RecordSize(static_cast<int>(found->second.size())) : 0;
  // The same limit as the image's, reached as the machine runs out of memory: at the line.
  const int needed = c.image.length + c.typed_size - old_size + RecordSize(size);
  if (needed >= kFileBufSize) Fatal({"program-too-big", c.source.input_line, "", needed, kFileBufSize - 1}, "program too big!\n");
  c.typed_size += RecordSize(size) - old_size;
  c.typed_program[number].assign(body, body + size);
}

// The image of the typed program, its lines in order.
void MakeTypedImage(Conversion& c) {
  for (const auto& [number, body] : c.typed_program) {
    AppendLineRecord(c.image, number, body.data(), static_cast<int>(body.size()));
  }
}

}  // namespace

void ConvertLine(Conversion& c) {
  const Numbering numbering = c.rules.labels ? Numbering::kGenerated : c.rules.as_typed ? Numbering::kTyped : Numbering::kWritten;
  char* text = NumberLine(c.source, numbering, c.rules.step);
  if (c.rules.labels) {
    // A line of blanks typed in would be a line number alone: it is dropped,
    // and gives its number to the next line, in both passes alike, so that
    // the labels after it name the numbers their lines receive.
    if (c.rules.as_typed && *text == '\0') {
      GiveBackLineNumber(c.source, c.rules.step);
      return;
    }
    text = TakeLabelDefinition(c.labels, c.source, c.rules.step, text, c.pass);
    if (text == nullptr) return;  // label-only line, or the first pass
  }
  const LabelTable* labels = c.rules.labels ? &c.labels : nullptr;
  LineInHand line(c.source, text, labels);
  if (c.observer != nullptr) c.observer->Before(line);
  c.statement.map_text = c.observer != nullptr;  // an observer reads where each body byte came from
  const int n = ConvertStatement(text, c.rules.machine, labels, c.source.input_line, c.statement, c.warnings,
                                 c.rules.as_typed);
  if (c.observer != nullptr) {
    line.marked = c.rules.as_typed ? nullptr : c.statement.marked.data() + 1;
    line.body = c.statement.body_bytes.data();
    line.size = n;
    line.text_at = c.statement.text_at.data();
    line.record_address = c.image.running_address;
    line.image_length = c.image.length;
    line.typed_program = c.rules.as_typed ? &c.typed_program : nullptr;
    line.typed_size = c.typed_size;
    c.observer->After(line);
  }
  if (c.rules.as_typed) {
    TypeLine(c, c.statement.body_bytes.data(), n);
  } else {
    AppendLineRecord(c.image, c.source.line_number, c.statement.body_bytes.data(), n);
  }
}

ProgramDone Done(const Conversion& c) {
  return {c.image.running_address, c.image.length, c.rules.labels ? &c.labels : nullptr,
          c.rules.as_typed ? &c.typed_program : nullptr};
}

void RunPasses(Conversion& c) {
  StartImage(c.image, LoadAddress(c.rules.machine));
  const int passes = c.rules.labels ? 2 : 1;
  c.typed_program.clear();
  c.typed_size = 0;
  for (c.pass = 1; c.pass <= passes; ++c.pass) {
    StartPass(c);
    while (ReadLogicalLine(c.source)) ConvertLine(c);
  }
  if (c.rules.as_typed) MakeTypedImage(c);
}

std::unique_ptr<Conversion> ConvertText(const std::string& text, const ConversionRules& rules, LineObserver* observer,
                                        Warnings warnings) {
  std::unique_ptr<Conversion> conversion(new Conversion);  // default-initialised: the big buffers need no zeroing
  conversion->rules = rules;
  conversion->warnings = warnings;
  conversion->observer = observer;
  conversion->source.in.AttachBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  RunPasses(*conversion);
  return conversion;
}

}  // namespace lintora
