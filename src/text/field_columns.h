// Where a line's fields begin, for messages that point into the line.
#pragma once

#include <cstdint>
#include <string_view>

// The columns (from 1, a tab one column) at which the label, operation and
// operand fields of a source line begin, as the line splitter cuts it; 0 for
// a field the line does not have.
struct FieldColumns {
  int32_t label = 0, operation = 0, operand = 0;
};

// Computed only when a message needs them: the splitter keeps no positions.
FieldColumns findFieldColumns(std::string_view line);
