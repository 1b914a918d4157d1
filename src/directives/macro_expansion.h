// A macro call: the call line's label, its arguments, and the expansion
// pushed on the input above the call.
#pragma once

#include "base/source_stack.h"

// Passes 1 and 2, on an active line whose operation word names the macro
// (byFirstWord: the line's first word).
void expandMacro(const MacroDefinition& macro, bool byFirstWord);
