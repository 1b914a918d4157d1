// Pass 2 output of one line: the listing line, the line-number line and the
// statement's bytes in the object file.
#pragma once

#include <string>

void emitLine();
// The listing line of the current statement, without its line end.
void formatListingLine(std::string& out);
