// Short roads of the evaluator for the commonest operands: one number, one
// name, and sums, differences, products and quotients of plain numbers and
// names.
//
// The contract: a short road gives exactly the value, the messages and the
// undefinedCount that the rewriting steps give for the same text, or it gives
// up (returns false, having reported nothing and looked nothing up) and
// leaves the text to the rewriting steps. Whenever there is doubt (a form not
// listed here, a text that could grow past 255 characters while being
// rewritten, a digit run that could leave 32 bits) it gives up. It gives up
// on every text the rewriting steps would warn of, too: a character that is
// no digit of its number, a number that reads as 0 by mistake, a "/" before a
// "*".
#pragma once

#include <cstdint>
#include <string_view>

#include "expr/expression_warnings.h"
#include "expr/operand_values.h"
#include "text/text_helpers.h"

namespace shortcut {

// What each character can be in an expression, as bits.
inline constexpr uint8_t kOperatorChar = 1, kDollarChar = 2, kPercentChar = 4, kLetterChar = 8;

struct CharClasses {
  uint8_t of[256] = {};
  constexpr CharClasses() {
    for (char c : {'*', '+', '/', '-', '<', '>'}) of[static_cast<unsigned char>(c)] = kOperatorChar;
    of[static_cast<unsigned char>('$')] = kDollarChar;
    of[static_cast<unsigned char>('%')] = kPercentChar;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = of[c + 32] = kLetterChar;
    of[static_cast<unsigned char>('_')] = kLetterChar;
  }
};
inline constexpr CharClasses kCharClasses;

// The commonest operands (one name, one hex number, one decimal number) come
// out of the rewriting steps unchanged but for a single replacement; they are
// evaluated directly, with the same result. False for every other text.
inline bool evaluatePlain(std::string_view w, int32_t& value) {
  unsigned seen = 0;
  for (char c : w) seen |= kCharClasses.of[static_cast<unsigned char>(c)];
  bool operators = (seen & kOperatorChar) != 0, letters = (seen & kLetterChar) != 0;
  bool dollar = (seen & kDollarChar) != 0, percent = (seen & kPercentChar) != 0;
  if (operators) return false;
  if (!w.empty() && w[0] == '$' && w.find('$', 1) == std::string_view::npos) {
    for (char c : w.substr(1))
      if (hexDigitValue(c) < 0) return false;
    value = hexValue(w.substr(1));
    return true;
  }
  if (dollar || percent) return false;
  if (!letters) {
    value = readNumber(w);
    return value != 0 || !readsAsZeroByMistake(w);
  }
  if (isNameStartChar(w[0])) {
    value = labelValue(w);
    return true;
  }
  return false;
}

}  // namespace shortcut

// Sums, differences, products and quotients of plain numbers and names.
bool evaluateTerms(std::string_view w, int32_t& result);

// The value of w (without its "<" or ">"), when a short road takes it
// (inline: every operand of the source comes this way).
inline bool evaluateShortcut(std::string_view w, int32_t& value) {
  return shortcut::evaluatePlain(w, value) || evaluateTerms(w, value);
}
