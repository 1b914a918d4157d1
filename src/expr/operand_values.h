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
