// Source forms of a line: writes a line body back as statement text that
// lintora's conversion may turn into the same bytes, in one of a few forms.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/machine.h"

namespace lintora {

/// How a line is spelled out.
struct Form {
  bool readable = true;  ///< keywords by name, else as raw codes
  bool tight = false;    ///< only the blanks that recognition needs
  /// Body positions written the other way: 0xC0 as \" and 0xE2 as %" (which
  /// the masked copy takes for a quote), a keyword code from 0xC0 up as its
  /// percent escape (whose letter a neighbouring keyword sees); nullptr for none.
  const std::vector<bool>* other_way = nullptr;
};

/// The statement text for the body in this form, keywords in the words of
/// `machine`. With `text_at`, also where in the text each body byte's
/// text begins (size + 1 entries, the last the text's length; a byte
/// written together with the one before it shares the next one's).
std::string SourceText(const unsigned char* body, std::size_t size, Machine machine, const Form& form,
                       std::vector<std::size_t>* text_at = nullptr);

/// Fills the entries of `text_at` that no byte's text began at (npos) with
/// the next one's, the last with `length`.
void FillTextPositions(std::vector<std::size_t>& text_at, std::size_t length);

/// True for the bytes that no source line can hold: a line feed would end
/// the line, a 0x00 ends its text, a Ctrl-Z the whole input. (A carriage
/// return stays a character of the line unless a line feed follows it.)
bool CannotBeWritten(unsigned char c);

/// True when body[i] and body[i + 1] are an extended keyword's 0xFF and second byte.
bool IsExtendedPair(const unsigned char* body, std::size_t size, std::size_t i);


}  // namespace lintora
