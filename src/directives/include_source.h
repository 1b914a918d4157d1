// INCLUDE: another source file read in place of the line.
#pragma once

#include "text/directive_words.h"

// The INCLUDE statement in every pass: opens the named file and pushes it on
// the input stack, so that the pass reads it from the next line on (passes 1
// and 2 report a file that cannot be opened, one nested too deeply and one
// already being read).
void includeSource(const DirectiveWord&);
