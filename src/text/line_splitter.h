// Cutting a source line into label, operation, operand and comment fields.
#pragma once

#include <string_view>

#include "text/text.h"

struct LineFields {
  Text label, operation, operand, comment;
};

void splitLine(std::string_view line, LineFields& fields);
// Splits into labelField, operationField, operandField and commentField.
void splitLine(std::string_view line);
