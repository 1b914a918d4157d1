#include "expr/evaluator_shortcuts.h"

#include <climits>
#include <cstdint>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "expr/operand_values.h"
#include "text/text.h"
#include "text/text_helpers.h"

namespace {

inline bool isHexDigit(char c) { return hexDigitValue(c) >= 0; }
inline bool isNameChar(char c) { return isNameStartChar(c) || isDecimalDigit(c) || c == '.'; }

// One operand of a plain expression.
struct Operand {
  enum class Kind : uint8_t { decimal, hex, binary, name, counter } kind;
  bool negative;  // written with a "-" of its own
  char op;        // the operator after it, or 0 for the last
  std::string_view body;
  int32_t value;
};

}  // namespace

// Expressions made only of decimal, "$" and "%" numbers and names joined by
// "+", "-", "*" and "/" (with a "-" sign allowed first and after "*" or "/")
// are computed from their operands directly. The result is the one the
// rewriting steps give: names are looked up from right to left, products are
// taken before quotients and quotients before sums, each from left to right,
// and a signed number whose value is negative reads as 0 there, as its text
// "--n" does. A "*" where an operand stands is the location counter, which
// the rewriting steps write as its decimal number, taken here where they
// read it so and its digits join no neighbour: first, or after "+", "-",
// "/" or a sign, and followed by "+", "-", "/" or the end ("X-*-3", "*+1").
// False for every other text, and for texts that could grow past 255
// characters while being rewritten.
bool evaluateTerms(std::string_view w, int32_t& result) {
  constexpr int kMaxOperands = 10;
  Operand operands[kMaxOperands];
  int count = 0;
  size_t i = 0, n = w.size();
  char previousOp = 0;
  bool quotient = false;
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
    if (isDecimalDigit(c)) {
      o.kind = Operand::Kind::decimal;
      while (i < n && isDecimalDigit(w[i])) ++i;
    } else if (c == '$') {
      o.kind = Operand::Kind::hex;
      start = ++i;
      while (i < n && isHexDigit(w[i])) ++i;
    } else if (c == '%') {
      o.kind = Operand::Kind::binary;
      start = ++i;
      while (i < n && (w[i] == '0' || w[i] == '1')) ++i;
    } else if (isNameStartChar(c)) {
      o.kind = Operand::Kind::name;
      while (i < n && isNameChar(w[i])) ++i;
    } else if (c == '*') {
      // "2**3" and "**" are products of the rewriting's own reading.
      if (count > 0 && previousOp == '*' && w[i - 1] == '*') return false;
      if (i + 1 < n && w[i + 1] != '+' && w[i + 1] != '-' && w[i + 1] != '/') return false;
      if (state.pass.location < 0) return false;
      o.kind = Operand::Kind::counter;
      start = i++;
    } else {
      return false;
    }
    if (i == start) return false;
    o.body = w.substr(start, i - start);
    // Leading zeros keep long digit runs in range: those take the long road.
    if (o.kind == Operand::Kind::decimal && o.body.size() > 10) return false;
    o.op = 0;
    ++count;
    if (i < n) {
      char op = w[i];
      if (op != '+' && op != '-' && op != '*' && op != '/') return false;
      if (++i == n) return false;
      // A product after a quotient is warned of on the long road.
      if (op == '/') quotient = true;
      if (op == '*' && quotient) return false;
      o.op = previousOp = op;
    }
  }
  if (count == 0 || n + 21 * static_cast<size_t>(count) > static_cast<size_t>(Text::kCapacity)) return false;

  for (int k = 0; k < count; ++k) {
    Operand& o = operands[k];
    switch (o.kind) {
      case Operand::Kind::decimal: {
        char text[16];
        size_t m = 0;
        if (o.negative) text[m++] = '-';
        for (char d : o.body) text[m++] = d;
        o.value = readNumber(std::string_view(text, m));
        if (o.value == 0 && readsAsZeroByMistake(std::string_view(text, m))) return false;
        break;
      }
      case Operand::Kind::hex:
      case Operand::Kind::binary: {
        int32_t v = o.kind == Operand::Kind::hex ? hexValue(o.body) : binaryValue(o.body);
        // A negative value with a sign of its own reads as 0 on the long
        // road, which warns of it.
        if (o.negative && v < 0) return false;
        o.value = !o.negative ? v : -v;
        break;
      }
      case Operand::Kind::name: break;
      case Operand::Kind::counter: o.value = o.negative ? -state.pass.location : state.pass.location; break;
    }
  }
  for (int k = count - 1; k >= 0; --k) {
    Operand& o = operands[k];
    if (o.kind != Operand::Kind::name) continue;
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
        if (state.pass.number == 2) reportError(msg::kDivisionByZero);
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
