#include "encoder/operand_classifier.h"

namespace {
inline bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
inline bool has(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }
}  // namespace

OperandForm classifyOperand(std::string_view s) {
  if (!s.empty() && s[0] == '#') return formImmediate;
  if (has(s, '(') && has(s, ')')) {
    if (has(s, ",S),Y")) return formStackIndirectY;
    if (has(s, ",X)")) return formIndexedIndirect;
    if (has(s, "),Y")) return formIndirectY;
    if (!has(s, ',')) return formIndirect;
    return formNone;
  }
  if (has(s, '[') && has(s, ']')) {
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
