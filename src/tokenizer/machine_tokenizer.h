// The machines' own tokenizer: which keywords a Laser or a Colour Genie finds
// in a line when it is typed in, for comparing with what lintora stores.
#pragma once

#include <vector>

#include "base/machine.h"

namespace lintora {

/// A keyword the machine's tokenizer finds.
struct MachineToken {
  int at;        ///< position in the text
  int length;    ///< characters it takes, blanks inside GO TO included
  int sequence;  ///< its code, or 0x100 + n for extended name n
};

/// Finds what the machine's tokenizer makes of `text` typed in: outside
/// strings, at every position, the first word of its own table, in table
/// order, that the text spells there in any letter case, with no word
/// boundary (GO TO counts as GOTO, `?` as PRINT). After REM or ' the rest of
/// the line, and after DATA the text up to the next ':' outside quotes, stay
/// as they are. The Laser's table has its own words and none of the codes it
/// leaves blank; the Colour Genie's has its extended names after the rest.
void MachineTokens(const char* text, Machine machine, std::vector<MachineToken>& tokens);

}  // namespace lintora
