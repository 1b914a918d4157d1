// Cutting a source line into label, operation, operand and comment fields.
#pragma once

#include <string_view>

#include "text/text.h"

struct LineFields {
  Text label, operation, operand, comment;
};

// Splits the line (its first 255 characters). True when the expansion of its
// tabs pushed part of the statement beyond 255 characters, where it is lost.
bool splitLine(std::string_view line, LineFields& fields);
// The same into four texts kept elsewhere.
bool splitLine(std::string_view line, Text& label, Text& operation, Text& operand, Text& comment);
