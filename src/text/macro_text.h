// The text of a macro call and of its expansion: the call's arguments, and
// each body line with its parameters replaced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The operand split at the commas outside quotes, parentheses and brackets,
// each piece trimmed of spaces, into args (its strings reused); none for an
// empty operand.
void splitMacroArguments(std::string_view operand, std::vector<std::string>& args);

// The body line with "\NAME" (a parameter, upper case in params, matched in
// any case, the longest that matches) replaced by its argument, "\1".."\9"
// by the argument at that place, "\@" by the expansion's number and "\\" by
// one backslash; a missing argument is empty, any other backslash stays.
void substituteMacroLine(std::string_view body, const std::vector<std::string>& params,
                         const std::vector<std::string>& args, int32_t expansion, std::string& out);
