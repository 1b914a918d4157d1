/*
 * Warns in pass 2 about operand text that the rewriting evaluator reads differently from how it
 * looks. beginEvaluation must run first, as it clears the state that the checks share. The
 * specific checks set evaluationWarned, which keeps checkNumberRead from adding its general
 * message to theirs.
 */
#include "expr/expression_warnings.h"

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "text/text_helpers.h"

namespace {

inline bool inPass2() { return state.pass.number == 2; }
inline bool endsBinaryTerm(char c) { return c == '*' || c == '+' || c == '/' || c == '<' || c == '>'; }

void warnOfNumber(std::string_view term) {
  reportWarning(msg::kDigitNotValid, term);
  state.pass.evaluationWarned = true;
}

}  // namespace

void beginEvaluation(std::string_view expression) {
  state.pass.evaluating = expression;
  state.pass.evaluationWarned = false;
  state.pass.binaryWarnings = 0;
}

// Meant for text that has already read as 0: "-00" and an empty text are honest zeros, while "12"
// or "X" is not.
bool readsAsZeroByMistake(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  for (; i < s.size(); ++i)
    if (s[i] != '0') return true;  // no zero: another digit reads as 0 only beyond 32 bits
  return false;
}

// The term still has its "$" at index 0, so the digits start at 1.
void checkHexTerm(std::string_view term) {
  if (!inPass2()) return;
  for (size_t i = 1; i < term.size(); ++i)
    if (hexDigitValue(term[i]) < 0) {
      warnOfNumber(term);
      return;
    }
}

void checkBinaryTerm(std::string_view text, size_t p, size_t runEnd) {
  if (!inPass2() || runEnd >= text.size()) return;
  char next = text[runEnd];
  // In "%12+5" the run ends before the "2", which would join the replaced value as another digit;
  // the term reported is "%12".
  if (!isNameStartChar(next) && !isDecimalDigit(next)) return;
  size_t end = runEnd;
  while (end < text.size() && !endsBinaryTerm(text[end])) ++end;
  warnOfNumber(text.substr(p, end - p));
  PassState& pass = state.pass;
  // The position is kept so that checkDigitToken does not report the same term again; once the
  // array is full, it is not kept.
  if (pass.binaryWarnings < sizeof(pass.binaryWarnedAt) / sizeof(pass.binaryWarnedAt[0]))
    pass.binaryWarnedAt[pass.binaryWarnings++] = static_cast<int16_t>(p);
}

// Moves the positions behind a replacement. In "*+1A" a mark at 2 becomes 6 when "*" turns into
// "32768".
void noteTextReplaced(int p, int count, int length) {
  PassState& pass = state.pass;
  for (uint8_t k = 0; k < pass.binaryWarnings; ++k)
    if (pass.binaryWarnedAt[k] > p)
      pass.binaryWarnedAt[k] = static_cast<int16_t>(pass.binaryWarnedAt[k] + length - count);
}

void checkDigitToken(std::string_view token, int start) {
  if (!inPass2()) return;
  const PassState& pass = state.pass;
  // A mark inside this token means its binary term was already reported.
  for (uint8_t k = 0; k < pass.binaryWarnings; ++k)
    if (pass.binaryWarnedAt[k] >= start && pass.binaryWarnedAt[k] < start + static_cast<int>(token.size())) return;
  if (!token.empty() && token[0] == '-') token.remove_prefix(1);
  if (token.empty() || !isDecimalDigit(token[0])) return;
  for (char c : token)
    if (isNameStartChar(c)) {
      warnOfNumber(token);
      return;
    }
}

// Products are reduced first, so "8/2*3" becomes 8/6 and gives 1, not 12; "2*6/3" has its product
// first and passes.
void checkOperatorOrder(std::string_view text) {
  if (!inPass2()) return;
  size_t slash = text.find('/');
  if (slash == std::string_view::npos || text.find('*', slash + 1) == std::string_view::npos) return;
  reportWarning(msg::kProductBeforeQuotient);
  state.pass.evaluationWarned = true;
}

// Setting the flag here also limits this message to one per evaluation, however many operands read
// as 0.
void checkNumberRead(std::string_view text, int value) {
  if (value != 0 || !inPass2() || state.pass.evaluationWarned || !readsAsZeroByMistake(text)) return;
  reportWarning(msg::kNotUnderstood, state.pass.evaluating);
  state.pass.evaluationWarned = true;
}
