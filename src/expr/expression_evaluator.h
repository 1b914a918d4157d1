// Evaluation of operand expressions by rewriting their text, step by step,
// into one decimal number.
#pragma once

#include <cstdint>
#include <string_view>

#include "expr/operand_values.h"
#include "text/text.h"

int32_t evaluate(std::string_view expression);
// The same result through the rewriting steps alone, whatever the text;
// evaluate takes shorter roads for plain expressions.
int32_t evaluateByRewriting(std::string_view expression);

// The rewriting steps, in the order evaluate applies them.
void markSigns(Text& w);
void replaceHexNumbers(Text& w);
void replaceBinaryNumbers(Text& w);
void replaceLocationCounter(Text& w);
void replaceLabels(Text& w);
void reduceProducts(Text& w);
void reduceQuotients(Text& w);
void reduceSums(Text& w);
