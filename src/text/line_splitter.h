// Cutting a source line into label, operation, operand and comment fields.
#pragma once

#include <string_view>

#include "text/text.h"

struct LineFields {
  Text label, operation, operand, comment;
};

void splitLine(std::string_view line, LineFields& fields);
// The same into four texts kept elsewhere.
void splitLine(std::string_view line, Text& label, Text& operation, Text& operand, Text& comment);
