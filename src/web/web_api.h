// The programs for a page in the browser: each of lintora, lintora-list,
// lintora-tape and lintora-check run on bytes in memory, with their own
// options and messages, and no file system.
#pragma once

#include <string>
#include <vector>

namespace lintora {

/// Which program runs.
enum class WebTool { kConvert = 0, kList = 1, kTape = 2, kCheck = 3, kTokens = 4, kRenumber = 5, kKeywordHelp = 6 };

/// What a run gives back.
struct WebResult {
  int status = 0;                    ///< the exit status the command line gives
  std::vector<unsigned char> file;   ///< the file it writes: .vz, tape, or the fixed source
  std::string out;                   ///< what it prints on standard output (the listing)
  std::string messages;              ///< what it prints on standard error
  /// What the run gives as data, a JSON object, for the page to word itself:
  /// "problem" (the error that ended it: id, line, name, size, limit, and
  /// message, or null), and by program "warnings" (lintora's: line, text),
  /// "summary" (lintora-list's: machine, name, load_address, size,
  /// end_address, lines, broken, fits), "tape" (lintora-tape's: machine, name,
  /// load_command), "findings" and "edits" (lintora-check's: kind, line,
  /// column, severity, stops ("surely", "if-reached" or "": where the
  /// finding says the machine stops), error (the machine's error its kind
  /// names, or ""), message, fixable; offset, erase and the inserted bytes).
  std::string data;
};

/// Runs `tool` on `input` with the option words of its command line (no file
/// operand, no -o): lintora converts the text (the banner in UTF-8, as a
/// terminal that shows it gets it), lintora-list lists the .vz bytes,
/// lintora-tape makes a tape of them (-f, -t, -n), lintora-check checks the
/// text (--fix gives the fixed source as the file), and the tokens tool gives
/// the keywords the machine's tokenizer finds in one line (-t), one
/// "at length code" line each; the keyword help tool gives, for each of those
/// keywords, the words an editor's hover shows ("keywords": at, length,
/// word, listed, does, and after PEEK or POKE "address", what stands at the
/// address written there where it is known). `name` is the file name
/// the messages give.
WebResult RunWebTool(WebTool tool, const std::vector<std::string>& options, const std::string& input,
                     const std::string& name);

}  // namespace lintora
