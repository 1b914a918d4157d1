// Defining labels across the passes, and the back label.
#pragma once

#include "text/directive_words.h"

void defineLabel();
// EQU and "=": the label takes the operand's value.
void defineEquate(const DirectiveWord&);
