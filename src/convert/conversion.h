// Conversion: the passes over a source and the pipeline every line goes
// through (numbering, label definitions, the statement, the line record),
// for lintora and for every program that must convert exactly as it does.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/machine.h"
#include "base/warnings.h"
#include "files/vz_file.h"
#include "source/labels.h"
#include "source/lines.h"
#include "tokenizer/statement.h"

namespace lintora {

/// How the source is converted.
struct ConversionRules {
  Machine machine = Machine::kLaser;
  bool labels = false;  ///< labels mode: line numbers are generated
  int first_line = 10;  ///< labels mode: the first line number
  int step = 2;         ///< labels mode: the step between line numbers
  bool as_typed = false;  ///< each line stored as the machine stores it typed in, placed by its number
};

/// The program as typing has left it so far: each line's body (with its
/// 0x00) by its number.
using TypedProgram = std::map<int, std::vector<unsigned char>>;

/// What an observer is shown of the line in hand, and no more of the
/// conversion: its statement text, where that stands in the source, its
/// number and where its record goes; after its conversion, its body.
class LineInHand {
 public:
  LineInHand(const Source& source, const char* text, const LabelTable* labels) : source_(source), text_(text), labels_(labels) {}

  /// The statement text as written.
  const char* Text() const { return text_; }
  /// The position in the source of byte `i` of the statement text.
  SourcePosition At(int i) const {
    return PositionOf(source_, static_cast<int>(text_ - source_.line_text.data()) + i);
  }
  /// Input offset past the logical line's last byte before its line end.
  std::uint64_t TextEnd() const { return source_.text_end; }
  /// The BASIC line number the line gets.
  int Number() const { return source_.line_number; }
  /// The physical line its logical line ended on.
  LineCount PhysicalLine() const { return source_.input_line; }
  /// The characters of the logical line as typed, its number first.
  int TypedLength() const { return static_cast<int>(std::strlen(source_.line_text.data() + 1)); }
  /// The characters of the logical line before its statement text (its number, a label).
  int BytesBefore() const { return static_cast<int>(text_ - source_.line_text.data()) - 1; }
  /// Labels mode's table; nullptr in numbered mode.
  const LabelTable* Labels() const { return labels_; }

  /// After: in lintora's own mode the statement text with its keywords
  /// marked (MarkKeywords), the same length; the body and its 0x00 (`size`
  /// bytes), where each body byte's text begins in the statement text, and
  /// where the record goes.
  const char* marked = nullptr;
  const unsigned char* body = nullptr;
  int size = 0;
  const int* text_at = nullptr;
  int record_address = 0;   ///< the address of the line's record in memory
  int image_length = 0;     ///< the image's bytes before the record
  const TypedProgram* typed_program = nullptr;  ///< as typed: the program before this line
  int typed_size = 0;       ///< as typed: the bytes of its records

 private:
  const Source& source_;
  const char* text_;  // in `line_text`
  const LabelTable* labels_;
};

/// What an observer is shown of the program once it is converted.
struct ProgramDone {
  int end_address;       ///< the address after the last record: its end link's
  int image_length;      ///< the image's bytes
  const LabelTable* labels;  ///< labels mode's table; nullptr in numbered mode
  const TypedProgram* typed_program;  ///< as typed: the program; else nullptr
};

/// Told about each line that is converted, before and after its statement.
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  /// The line in hand, before its statement is converted.
  virtual void Before(const LineInHand& line) = 0;
  /// The same line after: its body.
  virtual void After(const LineInHand& line) = 0;
};

/// Everything a conversion keeps from start to finish.
struct Conversion {
  ConversionRules rules;
  Source source;
  LabelTable labels;
  ProgramImage image;
  int pass = 1;
  Warnings warnings{stderr};    ///< where the conversion's warnings go
  StatementBuffers statement;    ///< written before it is read, so left unset
  LineObserver* observer = nullptr;
  /// As typed: the program by line number (the bodies with their 0x00), as
  /// typing the lines so far has left it; the image is made of it at the end.
  TypedProgram typed_program;
  int typed_size = 0;  ///< bytes the records of `typed_program` take in the image
};

/// Sends the line in `line_text` through the stages after its reading.
void ConvertLine(Conversion& conversion);

/// What the observer is shown of the converted program.
ProgramDone Done(const Conversion& conversion);

/// Runs every pass over the input attached to `source`, starting the image at
/// the machine's load address; the image is complete afterwards. Ends the run
/// on an input error or an input that labels mode cannot rewind.
void RunPasses(Conversion& conversion);

/// Converts the whole source `text`, held in memory, by `rules`: each line
/// shown to `observer` (nullptr: none), the warnings told on `warnings`.
/// Returns the conversion done, its image complete; ends the run with
/// lintora's refusal as every conversion does.
std::unique_ptr<Conversion> ConvertText(const std::string& text, const ConversionRules& rules,
                                        LineObserver* observer = nullptr, Warnings warnings = Warnings());

}  // namespace lintora
