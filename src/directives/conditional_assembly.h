// IF, IFDEF, IFNDEF, ELSE and ENDIF: which lines are assembled. Every pass
// moves the conditions on every line that names one of the words, active
// or not; a line in a branch not taken does nothing else. Pass 0 decides a
// condition only by numbers and the labels of the command line; it reads
// neither branch of any other.
#pragma once

#include "text/directive_words.h"

void openConditionIf(const DirectiveWord&);
void openConditionIfDefined(const DirectiveWord&);
void openConditionIfNotDefined(const DirectiveWord&);
void switchCondition(const DirectiveWord&);
void closeCondition(const DirectiveWord&);

// The end of the top frame of the input: each IF it left open is reported
// at its line (passes 1 and 2), innermost first, and closed.
void closeFrameConditions();

// The label of a line that the conditions or a macro take, defined when the
// line is active (passes 1 and 2).
void defineLineLabel();
