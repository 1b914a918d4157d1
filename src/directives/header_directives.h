// ORG, NAM, COU and VER: the header values, which pass 0 reads.
#pragma once

#include "text/directive_words.h"

void readOrigin(const DirectiveWord&);
void readTitle(const DirectiveWord&);
void readCountry(const DirectiveWord&);
void readVersion(const DirectiveWord&);

// Passes 1 and 2: a header word where pass 0 did not read it, inside a macro
// expansion or under a condition that pass 0 could not decide, is an error.
void checkHeaderPlacement(const DirectiveWord&);
