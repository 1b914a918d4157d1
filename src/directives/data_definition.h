// DCB / DC.B / DB / DC, DCW / DC.W / DW and DCL / DC.L / DL: constant bytes,
// words, 24-bit long addresses and strings.
#pragma once

#include "text/directive_words.h"

// Items of row.width bytes each (a string gives one byte a character).
void defineData(const DirectiveWord& row);
