/*
 * Evaluates the operand in operandKey, picks its width and leaves the opcode, the value bytes and
 * the size in state.line. A size suffix fixes the width of an address; without one the narrowest
 * width that fits and is not forbidden wins. The caller must set noDirect, noAbsolute and noLong
 * and strip the addressing markers first, because the encoders only read them. Each write clears
 * the code, so a second call replaces the first.
 */
#include "encoder/operand_encoding.h"

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "expr/expression_evaluator.h"
#include "text/text_helpers.h"

namespace {

// Negative and unsigned values share a range, so -1 and $FF both fit and give the byte FF.
inline bool inByteRange(int32_t v) { return v >= -127 && v <= 0xFF; }
inline bool inWordRange(int32_t v) { return v >= -32767 && v <= 0xFFFF; }
inline bool inLongRange(int32_t v) { return v >= -8388607 && v <= 0xFFFFFF; }

// Characters 4 and 5 of the operation word: the size suffix.
char sizeSuffix() {
  const Text& op = state.line.operationKey;
  if (op.len >= 5 && op[3] == '.') return op[4];
  return '\0';
}

// Placeholder bytes that fix the statement's length even when no value can be written.
void setZeros(int size) {
  state.line.size = size;
  clearCode();
  for (int i = 0; i < size; ++i) putCode(0);
}

// opcode followed by `width` bytes of value, lowest first.
void setCode(int32_t opcode, int32_t value, int width) {
  // The size counts the opcode: $1234 with width 2 gives size 3 and the operand bytes 34 12.
  state.line.size = 1 + width;
  clearCode();
  putCode(opcode);
  for (int i = 0; i < width; ++i) putCode(value >> (8 * i));
}

struct AddressMessages {
  const char* direct;
  const char* absolute;
  const char* longWidth;
};

// The suffix paths shared by both address encoders; false when there is no
// suffix and the automatic width applies.
bool encodeSuffixed(uint8_t a, int32_t value, const AddressMessages& m) {
  // The zeros go in before the checks, so a rejected operand keeps the length its suffix asks for.
  // True is returned after an error too, which stops the caller from trying another width.
  switch (sizeSuffix()) {
    case 'L':
      setZeros(4);
      if (state.line.noLong)
        reportError(m.longWidth, state.line.operationField);
      else if (!inLongRange(value))
        reportError(msg::kOperandOutOfRange, state.line.operandField, msg::kRequiresLong);
      else
        setCode(a + 2, value, 3);
      return true;
    case 'W':
      setZeros(3);
      if (state.line.noAbsolute)
        reportError(m.absolute, state.line.operationField);
      else if (!inWordRange(value))
        reportError(msg::kOperandOutOfRange, state.line.operandField, msg::kRequiresWord);
      else
        setCode(a, value, 2);
      return true;
    case 'B':
      setZeros(2);
      if (state.line.noDirect)
        reportError(m.direct, state.line.operationField);
      else if (!inByteRange(value))
        reportError(msg::kOperandOutOfRange, state.line.operandField, msg::kRequiresByte);
      else
        setCode(a - 8, value, 1);
      return true;
    default: return false;
  }
}

// The narrowest width that the flags leave open and the value fits.
bool encodeNarrowest(uint8_t a, int32_t value) {
  // The opcode passed in is the absolute one; direct lies 8 below and long 2 above, as with LDA:
  // A5, AD, AF. A forbidden width falls through to the next wider one, so $12 under noDirect takes
  // two bytes. On false, code and size are untouched.
  if (inByteRange(value) && !state.line.noDirect) {
    setCode(a - 8, value, 1);
  } else if (inWordRange(value) && !state.line.noAbsolute) {
    setCode(a, value, 2);
  } else if (inLongRange(value) && !state.line.noLong) {
    setCode(a + 2, value, 3);
  } else {
    return false;
  }
  return true;
}

}  // namespace

ImmediateRead encodeImmediateWidth(uint8_t a, ImmediateWidth width) {
  clearCode();
  putCode(a);
  // Skips the leading #, which is still in the key.
  int32_t value = evaluate(state.line.operandKey.view().substr(state.line.operandKey.empty() ? 0 : 1));
  bool known = state.line.undefinedCount == 0;
  bool word = false;
  bool fits;
  if (width == ImmediateWidth::alwaysWord) {
    fits = word = inWordRange(value);
  } else if (width == ImmediateWidth::alwaysByte) {
    fits = inByteRange(value);
  } else {
    char suffix = sizeSuffix();
    if (suffix == 'W' || suffix == 'L' || suffix == 'V') {
      fits = word = inWordRange(value);
    } else {
      fits = inByteRange(value) || inWordRange(value);
      // Without W, L or V the value decides: #$FF takes one byte, #$100 two.
      word = !inByteRange(value);
    }
  }
  if (!fits) {
    reportError(msg::kOperandOutOfRange, state.line.operandField);
    putCode(0);
    state.line.size = 2;
    return {value, known, 2};
  }
  if (word) {
    state.line.size = 3;
    putCode(value);
    putCode(value >> 8);
  } else {
    state.line.size = 2;
    putCode(value);
  }
  return {value, known, word ? 2 : 1};
}

ImmediateRead encodeImmediate(uint8_t a) { return encodeImmediateWidth(a, ImmediateWidth::automatic); }

void encodeAddress(uint8_t a) {
  int32_t value = evaluate(state.line.operandKey);
  static constexpr AddressMessages messages{msg::kDirectNotValid, msg::kAbsoluteNotValid, msg::kLongNotValid};
  if (encodeSuffixed(a, value, messages)) return;

  bool onlyLong = state.line.noDirect && state.line.noAbsolute;
  // A target in the current bank needs no bank byte: at $018000, $018123 becomes $8123 and fits
  // the absolute form. Long-only instructions keep the bank because they write it.
  if (!onlyLong && ((value >> 16) & 0xFF) == ((state.pass.location >> 16) & 0xFF)) value &= 0xFFFF;
  // With an undefined name these zeros stay as the result, so the width is not chosen from an
  // unreliable value.
  setZeros(onlyLong ? 4 : 3);
  if (state.line.undefinedCount > 0) return;
  if (!encodeNarrowest(a, value)) reportError(msg::kOperandOutOfRange, state.line.operandField);
}

void encodeIndirect(uint8_t a) {
  int32_t value = evaluate(state.line.operandKey);
  static constexpr AddressMessages messages{msg::kIndirectNotValid, msg::kIndirectNotValid, msg::kIndirectLongNotValid};
  if (encodeSuffixed(a, value, messages)) return;
  // A failed search has written nothing, so the size and zeros are set here afterwards.
  if (!encodeNarrowest(a, value)) {
    reportError(msg::kOperandOutOfRange, state.line.operandField);
    setZeros(2);
  }
}
