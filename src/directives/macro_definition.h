// MACRO and ENDM: a macro's definition, read in passes 1 and 2 in source
// order (pass 0 passes over bodies), and the table of the macros defined so
// far in the pass.
#pragma once

#include "base/assembler_state.h"
#include "base/source_stack.h"
#include "text/directive_words.h"
#include "text/text.h"

// "NAME MACRO P1,P2": the lines up to the next ENDM are the body.
void beginMacro(const DirectiveWord&);
// ENDM where no body is being read.
void endWithoutMacro(const DirectiveWord&);
// A line of the body being read, split, with its row of another stage than
// the statement's (nullptr for none): ENDM ends the body; MACRO is refused;
// any other line is kept as read.
void takeBodyLine(const DirectiveWord* control);
// The end of the file that a body being read belongs to ends the body.
void endBodyWithFrame();

// The macro of that name (upper case), or nullptr (inline: every line asks
// it once a macro is defined).
const MacroDefinition* findMacroSlow(const Text& key);
inline const MacroDefinition* findMacro(const Text& key) {
  if (state.pass.macros.empty() || key.empty()) return nullptr;
  unsigned length = key.len < 63 ? static_cast<unsigned>(key.len) : 63u;
  if (((state.pass.macroNameLengths[static_cast<unsigned char>(key[0])] >> length) & 1u) == 0) return nullptr;
  return findMacroSlow(key);
}
