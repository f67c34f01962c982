// Conversion: the passes over a source and the pipeline every line goes
// through (numbering, label definitions, the statement, the line record),
// for lintora and for every program that must convert exactly as it does.
#pragma once

#include <cstdio>
#include <map>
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

struct Conversion;

/// Told about each line that is converted, before and after its statement.
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  /// The statement text of the line in `conversion.source.line_text`, before marking.
  virtual void Before(const Conversion& conversion, const char* text) = 0;
  /// The same text marked in place (its comment keyword may read as 0x00),
  /// and the line body with its 0x00.
  virtual void After(const Conversion& conversion, const char* marked, const unsigned char* body, int size) = 0;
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
  std::map<int, std::vector<unsigned char>> typed_program;
  int typed_size = 0;  ///< bytes the records of `typed_program` take in the image
};

/// Sends the line in `line_text` through the stages after its reading.
void ConvertLine(Conversion& conversion);

/// Runs every pass over the input attached to `source`, starting the image at
/// the machine's load address; the image is complete afterwards. Ends the run
/// on an input error or an input that labels mode cannot rewind.
void RunPasses(Conversion& conversion);

}  // namespace lintora
