// ORG, NAM, COU and VER: the header values, which pass 0 reads.
#pragma once

#include "text/directive_words.h"

void readOrigin(const DirectiveWord&);
void readTitle(const DirectiveWord&);
void readCountry(const DirectiveWord&);
void readVersion(const DirectiveWord&);
