// DSB / DS.B / DS, DSW / DS.W, PAD and BIN: reserved space, padding and
// included files, written to the object file directly.
#pragma once

#include "text/directive_words.h"

void reserveBytes(const DirectiveWord&);
void reserveWords(const DirectiveWord&);
void padBank(const DirectiveWord&);
void includeBinary(const DirectiveWord&);
