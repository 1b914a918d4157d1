#include "expr/expression_evaluator.h"

#include <climits>

#include "driver/assembler_state.h"
#include "driver/messages.h"
#include "driver/run_driver.h"
#include "labels/label_table.h"
#include "text/text_helpers.h"

namespace {

inline bool isOperator(char c) { return c == '*' || c == '+' || c == '/'; }
inline bool isNameSeparator(char c) { return isOperator(c) || c == '<' || c == '>'; }
inline bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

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

// Reduces every occurrence of op, the first one each time, with combine.
template <typename Combine>
void reduce(Text& w, char op, Combine combine) {
  for (int p = w.find(op); p >= 0; p = w.find(op)) {
    int start = operatorBefore(w, p) + 1;
    int end = operatorAfter(w, p);
    int32_t left = readNumber(w.view().substr(static_cast<size_t>(start), static_cast<size_t>(p - start)));
    int32_t right = readNumber(w.view().substr(static_cast<size_t>(p + 1), static_cast<size_t>(end - p - 1)));
    w.replace(start, end - start, decimalText(combine(left, right)).view());
  }
}

}  // namespace

int32_t readNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return 0;
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    magnitude = magnitude * 10 + (s[i] - '0');
    if (magnitude > 2147483648LL) return 0;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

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
    int32_t value = hexValue(w.view().substr(static_cast<size_t>(p + 1), static_cast<size_t>(end - p - 1)));
    w.replace(p, end - p, decimalText(value).view());
  }
}

void replaceBinaryNumbers(Text& w) {
  for (int p = w.find('%'); p >= 0; p = w.find('%')) {
    int end = p + 1;
    while (end < w.len && (w[end] == '0' || w[end] == '1')) ++end;
    int32_t value = binaryValue(w.view().substr(static_cast<size_t>(p + 1), static_cast<size_t>(end - p - 1)));
    w.replace(p, end - p, decimalText(value).view());
  }
}

// A "*" next to an operator is the location counter, as is a "*" that is the
// whole text or that stands last right after a "-" ("X-*").
void replaceLocationCounter(Text& w) {
  if (!w.contains('*')) return;
  Text here = decimalText(state.location);
  for (int i = w.len - 1; i >= 0; --i) {
    if (w[i] != '*') continue;
    bool counter = (i > 0 && isOperator(w[i - 1])) || (i + 1 < w.len && isOperator(w[i + 1])) ||
                   w.len == 1 || (i == w.len - 1 && i > 0 && w[i - 1] == '-');
    if (counter) w.replace(i, 1, here.view());
  }
}

namespace {

// Looks a label up the way replaceLabels does for one name.
int32_t labelValue(std::string_view name) {
  int32_t index = findLabel(name);
  if (index >= 0) {
    LabelEntry& entry = labelAt(index);
    if (state.pass == 2 && (entry.state == kLabelDefined || entry.state == kLabelProvisional))
      entry.readBeforeConfirmed = true;
    return entry.value;
  }
  ++state.undefinedCount;
  if (state.pass == 2) {
    Text message(msg::kUndefinedLabel);
    message.append(name);
    reportError(message);
  }
  return 0;
}

// The commonest operands (one name, one hex number, one decimal number) come
// out of the rewriting steps unchanged but for a single replacement; they are
// evaluated directly, with the same result. False for every other text.
// What each character can be in an expression, for the shortcuts.
enum : uint8_t { kOperatorChar = 1, kDollarChar = 2, kPercentChar = 4, kLetterChar = 8 };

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
constexpr CharClasses kCharClasses;

bool evaluateSimple(std::string_view w, int32_t& value) {
  unsigned seen = 0;
  for (char c : w) seen |= kCharClasses.of[static_cast<unsigned char>(c)];
  bool operators = (seen & kOperatorChar) != 0, letters = (seen & kLetterChar) != 0;
  bool dollar = (seen & kDollarChar) != 0, percent = (seen & kPercentChar) != 0;
  if (operators) return false;
  if (!w.empty() && w[0] == '$' && w.find('$', 1) == std::string_view::npos) {
    value = hexValue(w.substr(1));
    return true;
  }
  if (dollar || percent) return false;
  if (!letters) {
    value = readNumber(w);
    return true;
  }
  if (isNameStart(w[0])) {
    value = labelValue(w);
    return true;
  }
  return false;
}


inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
inline bool isNameChar(char c) { return isNameStart(c) || isDigit(c) || c == '.'; }

// One operand of a plain expression.
struct Operand {
  enum Kind : uint8_t { decimal, hex, binary, name } kind;
  bool negative;  // written with a "-" of its own
  char op;        // the operator after it, or 0 for the last
  std::string_view body;
  int32_t value;
};

// Expressions made only of decimal, "$" and "%" numbers and names joined by
// "+", "-", "*" and "/" (with a "-" sign allowed first and after "*" or "/")
// are computed from their operands directly. The result is the one the
// rewriting steps give: names are looked up from right to left, products are
// taken before quotients and quotients before sums, each from left to right,
// and a signed number whose value is negative reads as 0 there, as its text
// "--n" does. False for every other text, and for texts that could grow past
// 255 characters while being rewritten.
bool evaluateTerms(std::string_view w, int32_t& result) {
  constexpr int kMaxOperands = 10;
  Operand operands[kMaxOperands];
  int count = 0;
  size_t i = 0, n = w.size();
  char previousOp = 0;
  while (i < n) {
    if (count == kMaxOperands) return false;
    Operand& o = operands[count];
    // A difference is the sum with a negative term: "a-b" is "a+-b".
    o.negative = count > 0 && previousOp == '-';
    if (w[i] == '-') {
      if (count > 0 && previousOp != '*' && previousOp != '/') return false;
      o.negative = true;
      if (++i == n) return false;
    }
    size_t start = i;
    char c = w[i];
    if (isDigit(c)) {
      o.kind = Operand::decimal;
      while (i < n && isDigit(w[i])) ++i;
    } else if (c == '$') {
      o.kind = Operand::hex;
      start = ++i;
      while (i < n && isHexDigit(w[i])) ++i;
    } else if (c == '%') {
      o.kind = Operand::binary;
      start = ++i;
      while (i < n && (w[i] == '0' || w[i] == '1')) ++i;
    } else if (isNameStart(c)) {
      o.kind = Operand::name;
      while (i < n && isNameChar(w[i])) ++i;
    } else {
      return false;
    }
    if (i == start) return false;
    o.body = w.substr(start, i - start);
    // Leading zeros keep long digit runs in range: those take the long road.
    if (o.kind == Operand::decimal && o.body.size() > 10) return false;
    o.op = 0;
    ++count;
    if (i < n) {
      char op = w[i];
      if (op != '+' && op != '-' && op != '*' && op != '/') return false;
      if (++i == n) return false;
      o.op = previousOp = op;
    }
  }
  if (count == 0 || n + 21 * static_cast<size_t>(count) > static_cast<size_t>(Text::kCapacity)) return false;

  for (int k = 0; k < count; ++k) {
    Operand& o = operands[k];
    switch (o.kind) {
      case Operand::decimal: {
        char text[16];
        size_t m = 0;
        if (o.negative) text[m++] = '-';
        for (char d : o.body) text[m++] = d;
        o.value = readNumber(std::string_view(text, m));
        break;
      }
      case Operand::hex:
      case Operand::binary: {
        int32_t v = o.kind == Operand::hex ? hexValue(o.body) : binaryValue(o.body);
        o.value = !o.negative ? v : (v < 0 ? 0 : -v);
        break;
      }
      case Operand::name: break;
    }
  }
  for (int k = count - 1; k >= 0; --k) {
    Operand& o = operands[k];
    if (o.kind != Operand::name) continue;
    int32_t v = labelValue(o.body);
    o.value = o.negative ? wrapSub(0, v) : v;
  }

  // Each term: groups of products, divided from left to right.
  int32_t sum = 0;
  int k = 0;
  while (k < count) {
    int32_t term = 0;
    bool first = true;
    char joiner = 0;
    for (;;) {
      int32_t group = operands[k].value;
      while (operands[k].op == '*') group = wrapMul(group, operands[++k].value);
      if (first) {
        term = group;
        first = false;
      } else if (group == 0) {
        if (state.pass == 2) reportError(msg::kDivisionByZero);
        term = 0;
      } else if (!(term == INT32_MIN && group == -1)) {
        term /= group;
      }
      joiner = operands[k].op;
      ++k;
      if (joiner != '/') break;
    }
    sum = wrapAdd(sum, term);
  }
  result = sum;
  return true;
}

}  // namespace

void replaceLabels(Text& w) {
  for (int i = w.len - 1; i >= 0; --i) {
    if (!isNameStart(w[i])) continue;
    int start = i;
    while (start > 0 && !isNameSeparator(w[start - 1])) --start;
    int end = i + 1;
    while (end < w.len && !isNameSeparator(w[end])) ++end;
    bool negated = false;
    int nameStart = start;
    if (isNameStart(w[start])) {
    } else if (w[start] == '-' && start + 1 < end && isNameStart(w[start + 1])) {
      negated = true;
      nameStart = start + 1;
    } else {
      i = start;  // not a name: go on before the token
      continue;
    }
    std::string_view name = w.view().substr(static_cast<size_t>(nameStart), static_cast<size_t>(end - nameStart));
    int32_t value = labelValue(name);
    w.replace(start, end - start, decimalText(negated ? wrapSub(0, value) : value).view());
    i = start;
  }
}

void reduceProducts(Text& w) { reduce(w, '*', [](int32_t a, int32_t b) { return wrapMul(a, b); }); }

void reduceQuotients(Text& w) {
  reduce(w, '/', [](int32_t a, int32_t b) -> int32_t {
    if (b == 0) {
      if (state.pass == 2) reportError(msg::kDivisionByZero);
      return 0;
    }
    if (a == INT32_MIN && b == -1) return INT32_MIN;
    return a / b;
  });
}

void reduceSums(Text& w) { reduce(w, '+', [](int32_t a, int32_t b) { return wrapAdd(a, b); }); }

int32_t evaluate(std::string_view expression) {
  state.undefinedCount = 0;
  if (expression.size() > Text::kCapacity) expression = expression.substr(0, Text::kCapacity);
  if (expression.size() == 1 && expression[0] == '-') return state.backLabel;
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
    if (evaluateSimple(w, value) || evaluateTerms(w, value)) {
      if (low) return value & 0xFF;
      if (high) return (value >> 8) & 0xFF;
      return value;
    }
  }
  return evaluateByRewriting(expression);
}

int32_t evaluateByRewriting(std::string_view expression) {
  state.undefinedCount = 0;
  Text w(expression);
  if (w == "-") return state.backLabel;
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
  reduceProducts(w);
  reduceQuotients(w);
  reduceSums(w);
  int32_t value = readNumber(w.view());
  if (low) return value & 0xFF;
  if (high) return (value >> 8) & 0xFF;
  return value;
}
