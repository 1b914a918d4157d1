// The warnings of pass 2 about expressions that evaluate, but likely not as
// meant: a character that is no digit of its number, a text that reads as 0
// without being a number, a quotient taken after a product.
#pragma once

#include <string_view>

// An evaluation of the rewriting steps begins.
void beginEvaluation(std::string_view expression);
// A text that the number reader reads as 0 although it is neither empty nor
// an optional sign and decimal digits within 32 bits (spaces first allowed).
bool readsAsZeroByMistake(std::string_view s);
// The checks, each done only in pass 2.
void checkHexTerm(std::string_view term);                    // "$" and what the hex step takes
void checkBinaryTerm(std::string_view text, size_t runEnd);  // text from the "%"
void checkDigitToken(std::string_view token);                // left unchanged by the label step
void checkOperatorOrder(std::string_view text);              // after the label step
void checkNumberRead(std::string_view text, int value);      // what the number reader was given
