#include "expr/expression_evaluator.h"

#include <climits>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "expr/evaluator_shortcuts.h"
#include "expr/expression_warnings.h"
#include "expr/operand_values.h"
#include "text/text_helpers.h"

namespace {

inline bool isOperator(char c) { return c == '*' || c == '+' || c == '/'; }
inline bool isNameSeparator(char c) { return isOperator(c) || c == '<' || c == '>'; }

// Position of the nearest operator before pos, or -1.
int operatorBefore(const Text& w, int pos) {
  for (int i = pos - 1; i >= 0; --i)
    if (isOperator(w[i])) return i;
  return -1;
}

// Position of the nearest operator after pos, or the length of the text.
int operatorAfter(const Text& w, int pos) {
  for (int i = pos + 1; i < w.len; ++i)
    if (isOperator(w[i])) return i;
  return w.len;
}

// The number reader, and in pass 2 the check of what it was given.
int32_t readOperand(std::string_view text) {
  int32_t value = readNumber(text);
  if (value == 0) checkNumberRead(text, value);
  return value;
}

// Reduces every occurrence of op, the first one each time, with combine.
template <typename Combine>
void reduce(Text& w, char op, Combine combine) {
  for (int p = w.find(op); p >= 0; p = w.find(op)) {
    int start = operatorBefore(w, p) + 1;
    int end = operatorAfter(w, p);
    int32_t left = readOperand(w.view().substr(static_cast<size_t>(start), static_cast<size_t>(p - start)));
    int32_t right = readOperand(w.view().substr(static_cast<size_t>(p + 1), static_cast<size_t>(end - p - 1)));
    w.replace(start, end - start, decimalText(combine(left, right)).view());
  }
}

}  // namespace

// A "+" goes before every "-", so that a difference becomes a sum with a
// negative term. A run of "-" reads as one sign: odd runs negate, even runs
// do not ("5--3" is 5+3). Directly after a "/" or a multiplying "*" the run is
// only the sign of the operand that follows ("2*-3", "6/-2").
void markSigns(Text& w) {
  if (!w.contains('-')) return;
  Text out;
  int i = 0;
  while (i < w.len) {
    char c = w[i];
    if (c != '-') {
      out.append(c);
      ++i;
      continue;
    }
    int j = i;
    while (j < w.len && w[j] == '-') ++j;
    bool odd = ((j - i) & 1) != 0;
    char before = i > 0 ? w[i - 1] : '\0';
    bool multiplying = before == '*' && i >= 2 && !isOperator(w[i - 2]) && w[i - 2] != '-';
    if (before == '/' || multiplying) {
      if (odd) out.append('-');
    } else {
      out.append('+');
      if (odd) out.append('-');
    }
    i = j;
  }
  w = out;
}

void replaceHexNumbers(Text& w) {
  for (int p = w.find('$'); p >= 0; p = w.find('$')) {
    int end = operatorAfter(w, p);
    checkHexTerm(w.view().substr(static_cast<size_t>(p), static_cast<size_t>(end - p)));
    int32_t value = hexValue(w.view().substr(static_cast<size_t>(p + 1), static_cast<size_t>(end - p - 1)));
    w.replace(p, end - p, decimalText(value).view());
  }
}

void replaceBinaryNumbers(Text& w) {
  for (int p = w.find('%'); p >= 0; p = w.find('%')) {
    int end = p + 1;
    while (end < w.len && (w[end] == '0' || w[end] == '1')) ++end;
    checkBinaryTerm(w.view(), static_cast<size_t>(p), static_cast<size_t>(end));
    int32_t value = binaryValue(w.view().substr(static_cast<size_t>(p + 1), static_cast<size_t>(end - p - 1)));
    w.replace(p, end - p, decimalText(value).view());
  }
}

// A "*" next to an operator is the location counter, as is a "*" that is the
// whole text or that stands last right after a "-" ("X-*").
void replaceLocationCounter(Text& w) {
  if (!w.contains('*')) return;
  Text here = decimalText(state.pass.location);
  for (int i = w.len - 1; i >= 0; --i) {
    if (w[i] != '*') continue;
    bool counter = (i > 0 && isOperator(w[i - 1])) || (i + 1 < w.len && isOperator(w[i + 1])) || w.len == 1 ||
                   (i == w.len - 1 && i > 0 && w[i - 1] == '-');
    if (!counter) continue;
    w.replace(i, 1, here.view());
    if (state.pass.binaryWarnings > 0) noteTextReplaced(i, 1, here.len);
  }
}

void replaceLabels(Text& w) {
  for (int i = w.len - 1; i >= 0; --i) {
    if (!isNameStartChar(w[i])) continue;
    int start = i;
    while (start > 0 && !isNameSeparator(w[start - 1])) --start;
    int end = i + 1;
    while (end < w.len && !isNameSeparator(w[end])) ++end;
    bool negated = false;
    int nameStart = start;
    // A local name begins with "." and a name's first character.
    auto nameAt = [&](int p) {
      return isNameStartChar(w[p]) || (w[p] == '.' && p + 1 < end && isNameStartChar(w[p + 1]));
    };
    if (nameAt(start)) {
    } else if (w[start] == '-' && start + 1 < end && nameAt(start + 1)) {
      negated = true;
      nameStart = start + 1;
    } else {
      checkDigitToken(w.view().substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), start);
      i = start;  // not a name: go on before the token
      continue;
    }
    std::string_view name = w.view().substr(static_cast<size_t>(nameStart), static_cast<size_t>(end - nameStart));
    int32_t value = labelValue(name);
    w.replace(start, end - start, decimalText(negated ? wrapSub(0, value) : value).view());
    i = start;
  }
}

void reduceProducts(Text& w) {
  reduce(w, '*', [](int32_t a, int32_t b) { return wrapMul(a, b); });
}

void reduceQuotients(Text& w) {
  reduce(w, '/', [](int32_t a, int32_t b) -> int32_t {
    if (b == 0) {
      if (state.pass.number == 2) reportError(msg::kDivisionByZero);
      return 0;
    }
    if (a == INT32_MIN && b == -1) return INT32_MIN;
    return a / b;
  });
}

void reduceSums(Text& w) {
  reduce(w, '+', [](int32_t a, int32_t b) { return wrapAdd(a, b); });
}

int32_t evaluate(std::string_view expression) {
  state.line.undefinedCount = 0;
  if (expression.size() > Text::kCapacity) expression = expression.substr(0, Text::kCapacity);
  if (expression.size() == 1 && expression[0] == '-') return state.run.backLabel;
  if (expression.size() == 1 && expression[0] == '+') return forwardLabelValue();
  {
    std::string_view w = expression;
    bool low = false, high = false;
    if (!w.empty() && w[0] == '<') {
      w.remove_prefix(1);
      low = true;
    }
    if (!w.empty() && w[0] == '>') {
      w.remove_prefix(1);
      high = true;
    }
    int32_t value;
    if (evaluateShortcut(w, value)) {
      if (low) return value & 0xFF;
      if (high) return (value >> 8) & 0xFF;
      return value;
    }
  }
  return evaluateByRewriting(expression);
}

int32_t evaluateByRewriting(std::string_view expression) {
  state.line.undefinedCount = 0;
  if (state.pass.number == 2) beginEvaluation(expression);
  Text w(expression);
  if (w == "-") return state.run.backLabel;
  if (w == "+") return forwardLabelValue();
  bool low = false, high = false;
  if (w.len > 0 && w[0] == '<') {
    w.erase(0, 1);
    low = true;
  }
  if (w.len > 0 && w[0] == '>') {
    w.erase(0, 1);
    high = true;
  }
  markSigns(w);
  replaceHexNumbers(w);
  replaceBinaryNumbers(w);
  replaceLocationCounter(w);
  replaceLabels(w);
  checkOperatorOrder(w.view());
  reduceProducts(w);
  reduceQuotients(w);
  reduceSums(w);
  int32_t value = readOperand(w.view());
  if (low) return value & 0xFF;
  if (high) return (value >> 8) & 0xFF;
  return value;
}
