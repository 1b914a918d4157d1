// DCB / DC.B / DB / DC and DCW / DC.W / DW: constant bytes, words and strings.
#pragma once

#include "text/directive_words.h"

// Items of row.width bytes each (a string gives one byte a character).
void defineData(const DirectiveWord& row);
