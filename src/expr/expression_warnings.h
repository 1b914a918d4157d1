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
void checkHexTerm(std::string_view term);  // "$" and what the hex step takes
// The "%" at p, its run of 0s and 1s ending at runEnd.
void checkBinaryTerm(std::string_view text, size_t p, size_t runEnd);
// count characters at p became `length`: the binary numbers that warned move.
void noteTextReplaced(int p, int count, int length);
// A token at start that the label step leaves unchanged; one that holds a
// binary number that warned does not warn again.
void checkDigitToken(std::string_view token, int start);
void checkOperatorOrder(std::string_view text);          // after the label step
void checkNumberRead(std::string_view text, int value);  // what the number reader was given
