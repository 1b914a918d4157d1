// The names that pass 1 read which look like an instruction mnemonic with
// one more character (TXSS, INCX): a label of such a name that nothing reads
// is likely a misspelt instruction.
#pragma once

#include <string_view>

// The names that the label step would find in an expression (a branch
// target, which pass 1 does not evaluate), each noted as read.
void noteNamesRead(std::string_view expression);
// Whether pass 1 read the name (upper case, as the label table keys it).
bool wasReadInPass1(std::string_view key);

// Out of line: only names of three or four characters are looked at.
void keepInstructionLikeName(std::string_view name);

// A label lookup of pass 1 (found or not); keeps the name when it is one of
// those.
inline void noteLabelRead(std::string_view name) {
  if (name.size() == 3 || name.size() == 4) keepInstructionLikeName(name);
}
