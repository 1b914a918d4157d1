// The values of an expression's operands once the rewriting has reduced them
// to a decimal text or a name.
#pragma once

#include <cstdint>
#include <string_view>

// Optional spaces, optional sign, decimal digits to the end, within 32 bits;
// anything else reads as 0.
int32_t readNumber(std::string_view s);
// The value of a label, 0 when there is none (counted in undefinedCount and,
// in pass 2, reported). Pass 2 notes a read of an entry not yet confirmed.
int32_t labelValue(std::string_view name);

// The operand "+": the location of the next "+" line after the line being
// processed, as pass 1 placed it. Before pass 2 it counts as an undefined
// name (0); in pass 2 a "+" with no "+" line after it is "Undefined label in
// +".
int32_t forwardLabelValue();

// The full name of a local name (one that begins with "."): the scope's
// name followed by it (cut at 255 characters), in a buffer that the next
// call reuses.
std::string_view localName(std::string_view name);
// A local name's full name; any other name is itself (inline: every label
// read and defined comes this way).
inline std::string_view scopedName(std::string_view name) {
  return name.empty() || name[0] != '.' ? name : localName(name);
}
