// Short roads of the evaluator for the commonest operands: one number, one
// name, and sums, differences, products and quotients of plain numbers and
// names.
//
// The contract: a short road gives exactly the value, the messages and the
// undefinedCount that the rewriting steps give for the same text, or it gives
// up (returns false, having reported nothing and looked nothing up) and
// leaves the text to the rewriting steps. Whenever there is doubt (a form not
// listed here, a text that could grow past 255 characters while being
// rewritten, a digit run that could leave 32 bits) it gives up.
#pragma once

#include <cstdint>
#include <string_view>

// The value of w (without its "<" or ">"), when a short road takes it.
bool evaluateShortcut(std::string_view w, int32_t& value);
