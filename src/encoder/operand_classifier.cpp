/*
 * Sorts an operand into an addressing form by searching for punctuation alone; the text between is
 * never evaluated. A leading # decides at once, then one scan notes brackets and commas, and only
 * operands with a comma or a bracket pair reach the substring searches.
 */
#include "encoder/operand_classifier.h"

using enum OperandForm;

namespace {
inline bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
inline bool has(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }
}  // namespace

OperandForm classifyOperand(std::string_view s) {
  if (!s.empty() && s[0] == '#') return formImmediate;
  // One look at the punctuation first: most operands hold none of it.
  bool round = false, roundClose = false, square = false, squareClose = false, comma = false;
  for (char c : s) {
    switch (c) {
      case '(': round = true; break;
      case ')': roundClose = true; break;
      case '[': square = true; break;
      case ']': squareClose = true; break;
      case ',': comma = true; break;
      default: break;
    }
  }
  // A bracket without its partner still counts as plain when there is no comma.
  if (!comma && !(round && roundClose) && !(square && squareClose)) return formPlain;
  if (round && roundClose) {
    // Must be tested before "),Y": ($10,S),Y contains both strings and would otherwise become
    // formIndirectY.
    if (has(s, ",S),Y")) return formStackIndirectY;
    if (has(s, ",X)")) return formIndexedIndirect;
    if (has(s, "),Y")) return formIndirectY;
    if (!has(s, ',')) return formIndirect;
    return formNone;
  }
  if (square && squareClose) {
    if (has(s, ",S")) return formNone;
    if (has(s, ",X")) return formNone;
    if (has(s, "],Y")) return formIndirectLongY;
    if (!has(s, ",Y")) return formIndirectLong;
    return formNone;
  }
  if (has(s, ",X")) return formIndexX;
  if (has(s, ",Y")) return formIndexY;
  if (has(s, ",S")) return formStack;
  if (!has(s, ',')) return formPlain;
  return formNone;
}
