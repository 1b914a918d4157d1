#include "encoder/instruction_groups.h"

#include <cstdint>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "encoder/operand_classifier.h"
#include "encoder/operand_encoding.h"
#include "encoder/operation_table.h"
#include "encoder/register_widths.h"
#include "expr/expression_evaluator.h"
#include "labels/label_reads.h"
#include "text/text_helpers.h"

namespace {

enum class Encoder : uint8_t { immediate, address, indirect };
using enum Encoder;
using enum OperandForm;
using enum OperationGroup;

constexpr uint8_t kNoDirect = 1, kNoAbsolute = 2, kNoLong = 4;

// One accepted operand form of a group: the flags it sets, the encoder it
// calls with B + offset, and, for the two-call forms, the size after the
// first call that triggers a second call with noAbsolute set and B + offset2.
struct FormRule {
  OperationGroup group;
  OperandForm form;
  uint8_t flags;
  Encoder encoder;
  int16_t offset;
  const char* notFor;   // the form is rejected when operationKey contains this word
  int8_t secondIfSize;  // 0: no second call
  int16_t secondOffset;
};

constexpr uint8_t kDA = kNoDirect | kNoAbsolute;
constexpr uint8_t kDL = kNoDirect | kNoLong;
constexpr uint8_t kAL = kNoAbsolute | kNoLong;

// clang-format off
constexpr FormRule kFormRules[] = {
    // ADC AND CMP EOR LDA ORA SBC STA: B is the (direct,X) opcode.
    {accumulatorOps, formImmediate, 0, immediate, 8, "STA", 0, 0},
    {accumulatorOps, formPlain, 0, address, 12, nullptr, 0, 0},
    {accumulatorOps, formIndexX, 0, address, 28, nullptr, 0, 0},
    {accumulatorOps, formIndexY, kDL, address, 24, nullptr, 0, 0},
    {accumulatorOps, formStack, kAL, address, 10, nullptr, 0, 0},
    {accumulatorOps, formIndirect, kAL, indirect, 25, nullptr, 0, 0},
    {accumulatorOps, formIndexedIndirect, kAL, indirect, 8, nullptr, 0, 0},
    {accumulatorOps, formIndirectY, kAL, indirect, 24, nullptr, 0, 0},
    {accumulatorOps, formStackIndirectY, kAL, indirect, 26, nullptr, 0, 0},
    {accumulatorOps, formIndirectLong, kAL, indirect, 14, nullptr, 0, 0},
    {accumulatorOps, formIndirectLongY, kAL, indirect, 30, nullptr, 0, 0},
    // STX STY
    {storeIndex, formPlain, kNoLong, address, 8, nullptr, 0, 0},
    {storeIndex, formIndexX, kAL, address, 24, "STX", 0, 0},
    {storeIndex, formIndexY, kAL, address, 24, "STY", 0, 0},
    // ASL LSR ROL ROR
    {shiftRotate, formPlain, kNoLong, address, 8, nullptr, 0, 0},
    {shiftRotate, formIndexX, kNoLong, address, 24, nullptr, 0, 0},
    // DEC INC
    {incrementDecrement, formPlain, kNoLong, address, 8, nullptr, 0, 0},
    {incrementDecrement, formIndexX, kNoLong, address, 24, nullptr, 0, 0},
    // CPX CPY
    {compareIndex, formImmediate, 0, immediate, 0, nullptr, 0, 0},
    {compareIndex, formPlain, kNoLong, address, 12, nullptr, 0, 0},
    // LDX LDY
    {loadIndex, formImmediate, 0, immediate, 0, nullptr, 0, 0},
    {loadIndex, formPlain, kNoLong, address, 12, nullptr, 0, 0},
    {loadIndex, formIndexX, kNoLong, address, 28, "LDX", 0, 0},
    {loadIndex, formIndexY, kNoLong, address, 28, "LDY", 0, 0},
    // JMP: a long target takes a second call for opcode 5C.
    {jump, formPlain, kNoDirect, address, 0, nullptr, 4, 14},
    {jump, formIndirect, kDL, indirect, 32, nullptr, 0, 0},
    {jump, formIndexedIndirect, kDL, indirect, 48, nullptr, 0, 0},
    // JML: the plain form is always long (see assembleJumpLong).
    {jumpLong, formPlain, kDA, address, -130, nullptr, 0, 0},
    {jumpLong, formIndirect, kDL, indirect, 0, nullptr, 0, 0},
    // JSR
    {jumpSubroutine, formPlain, kNoDirect, address, 0, nullptr, 0, 0},
    {jumpSubroutine, formIndexedIndirect, kDL, indirect, 220, nullptr, 0, 0},
    // JSL
    {jumpSubroutineLong, formPlain, kDA, address, -2, nullptr, 0, 0},
    // BIT: the immediate opcode is 89 (B + 65).
    {bitTest, formImmediate, kNoLong, immediate, 0x89 - 0x24, nullptr, 0, 0},
    {bitTest, formPlain, kNoLong, address, 8, nullptr, 0, 0},
    {bitTest, formIndexX, kNoLong, address, 24, nullptr, 0, 0},
    // PEA PEI
    {pushAbsolute, formPlain, kDL, address, 0, nullptr, 0, 0},
    {pushIndirect, formIndirect, kAL, indirect, 8, nullptr, 0, 0},
    // STZ: the first call's direct opcode belongs to other instructions, so a
    // 2-byte result is replaced by a second call.
    {storeZero, formPlain, kNoLong, address, 56, nullptr, 2, 8},
    {storeZero, formIndexX, kNoLong, address, 58, nullptr, 2, 24},
    // TRB TSB
    {testAndSetBits, formPlain, kNoLong, address, 8, nullptr, 0, 0},
};
// clang-format on

// The rules by group and form, for a lookup without a scan.
constexpr size_t kGroupSlots = 20, kFormSlots = 33;
struct RuleIndex {
  const FormRule* of[kGroupSlots][kFormSlots] = {};
  constexpr RuleIndex() {
    for (const FormRule& rule : kFormRules) {
      const FormRule*& slot = of[static_cast<size_t>(rule.group)][static_cast<size_t>(rule.form)];
      if (slot == nullptr) slot = &rule;
    }
  }
};
constexpr RuleIndex kRuleIndex;

const FormRule* findRule(OperationGroup group, OperandForm form) {
  size_t g = static_cast<size_t>(group), f = static_cast<size_t>(form);
  if (g >= kGroupSlots || f >= kFormSlots) return nullptr;
  const FormRule* rule = kRuleIndex.of[g][f];
  if (rule != nullptr && rule->notFor != nullptr && state.line.operationKey.contains(rule->notFor)) return nullptr;
  return rule;
}

// Deletes the addressing-form markers from operandKey.
void removeMarkers(OperandForm form) {
  Text& key = state.line.operandKey;
  auto removeFirst = [&](const char* part) {
    int p = key.find(part);
    if (p >= 0) key.erase(p, static_cast<int>(std::char_traits<char>::length(part)));
  };
  // clang-format off
  switch (form) {
    case formIndexX: removeFirst(",X"); break;
    case formIndexY: removeFirst(",Y"); break;
    case formStack: removeFirst(",S"); break;
    case formIndirect: removeFirst("("); removeFirst(")"); break;
    case formIndexedIndirect: removeFirst("("); removeFirst(",X)"); break;
    case formIndirectY: removeFirst("("); removeFirst("),Y"); break;
    case formStackIndirectY: removeFirst("("); removeFirst(",S),Y"); break;
    case formIndirectLong: removeFirst("["); removeFirst("]"); break;
    case formIndirectLongY: removeFirst("["); removeFirst("],Y"); break;
    default: break;
  }
  // clang-format on
}

void setFlags(uint8_t flags) {
  if (flags & kNoDirect) state.line.noDirect = true;
  if (flags & kNoAbsolute) state.line.noAbsolute = true;
  if (flags & kNoLong) state.line.noLong = true;
}

void callEncoder(Encoder encoder, int opcode) {
  uint8_t a = static_cast<uint8_t>(opcode & 0xFF);
  switch (encoder) {
    case immediate: encodeImmediate(a); break;
    case address: encodeAddress(a); break;
    case indirect: encodeIndirect(a); break;
  }
}

bool operandMissing() {
  if (!state.line.operandField.empty()) return false;
  reportError(msg::kNoOperand);
  reportError(msg::kIllegalAddressingMode);
  return true;
}

// The table-driven handler shared by every group with addressing forms.
void assembleForm(OperationGroup group, uint8_t base) {
  OperandForm form = classifyOperand(state.line.operandKey);
  const FormRule* rule = findRule(group, form);
  if (rule == nullptr) {
    reportError(msg::kIllegalAddressingMode);
    return;
  }
  setFlags(rule->flags);
  removeMarkers(form);
  if (rule->encoder == immediate) {
    checkImmediateWidth(group, encodeImmediate(static_cast<uint8_t>((base + rule->offset) & 0xFF)).bytes);
    return;
  }
  callEncoder(rule->encoder, base + rule->offset);
  if (rule->secondIfSize != 0 && state.line.size == rule->secondIfSize) {
    state.line.noAbsolute = true;
    callEncoder(rule->encoder, base + rule->secondOffset);
  }
}

constexpr uint8_t kPlp = 0x28, kRti = 0x40, kRep = 0xC2, kPer = 0x62;

void assembleImplied(uint8_t base) {
  // The status register comes from the stack: its width bits are unknown.
  if (base == kPlp || base == kRti) forgetRegisterWidths();
  if (!state.line.operandField.empty()) {
    reportError(msg::kIgnoringOperand, state.line.operandField);
  }
  state.line.size = 1;
  clearCode();
  putCode(base);
}

// ASL/LSR/ROL/ROR and DEC/INC without an operand work on the accumulator.
void assembleAccumulatorForm(OperationGroup group, uint8_t base) {
  state.line.size = 1;
  if (group == shiftRotate) {
    clearCode();
    putCode(base + 4);
  } else if (state.line.operationKey == "DEC") {
    clearCode();
    putCode(0x3A);
  } else if (state.line.operationKey == "INC") {
    clearCode();
    putCode(0x1A);
  }
}

// JML's plain form reads as JML.L. A ".W" or ".B" suffix keeps its own path,
// where the short widths are forbidden, so no short jump is produced.
void assembleJumpLong(uint8_t base) {
  if (operandMissing()) return;
  if (classifyOperand(state.line.operandKey) == formPlain) state.line.operationKey.append(".L");
  assembleForm(jumpLong, base);
}

void assembleBranch(uint8_t base, bool isLong) {
  int32_t displacement = 0;
  if (state.line.operandField.empty()) {
    reportError(msg::kNoOperand);
  } else if (state.pass.number == 1) {
    noteNamesRead(state.line.operandKey);  // the target is a read of its label
  } else if (state.pass.number == 2) {
    int32_t value = evaluate(state.line.operandKey);
    if (state.line.undefinedCount == 0) {
      int32_t d = wrapSub(value, wrapAdd(state.pass.location, isLong ? 3 : 2));
      int32_t limit = isLong ? 32768 : 128;
      if (d < -limit || d > limit - 1)
        reportError(msg::kBranchOutOfRange);
      else
        displacement = d;
    }
  }
  state.line.size = isLong ? 3 : 2;
  if (state.pass.number == 2) {
    clearCode();
    putCode(base);
    putCode(displacement);
    if (isLong) putCode(displacement >> 8);
  }
}

void assembleBlockMove(uint8_t base) {
  if (state.line.operandField.empty()) {
    reportError(msg::kNoOperand);
    return;
  }
  int p = state.line.operandKey.find(',');
  if (p < 0) {
    reportError(msg::kIllegalAddressingMode);
    return;
  }
  std::string_view key = state.line.operandKey.view();
  int32_t first = evaluate(key.substr(0, static_cast<size_t>(p)));
  int32_t second = evaluate(key.substr(static_cast<size_t>(p + 1)));
  if (first < -80 || first > 255 || second < -80 || second > 255) {
    reportError(msg::kOperandOutOfRange, state.line.operandField);
    reportError(msg::kIllegalAddressingMode);
    return;
  }
  state.line.size = 3;
  clearCode();
  putCode(base);
  putCode(second);
  putCode(first);
  state.line.code.spaceAfter = true;
}

// PER always reads a two-byte operand, REP and SEP always one byte.
// REP and SEP set the register widths from their value.
void assembleImmediateOnly(uint8_t base) {
  bool status = base != kPer;
  // Without a value read the widths are unknown.
  if (operandMissing()) {
    if (status) forgetRegisterWidths();
    return;
  }
  if (classifyOperand(state.line.operandKey) != formImmediate) {
    if (status) forgetRegisterWidths();
    reportError(msg::kIllegalAddressingMode);
    return;
  }
  ImmediateRead read = encodeImmediateWidth(base, status ? ImmediateWidth::alwaysByte : ImmediateWidth::alwaysWord);
  if (status) noteStatusChange(base == kRep, read);
}

}  // namespace

void assembleInstruction() {
  state.line.size = 1;
  clearCode();
  putCode(0);
  state.line.noDirect = state.line.noLong = state.line.noAbsolute = false;

  // The operation word has three characters, or five with "." fourth.
  int32_t index = findOperation3(state.line.firstThree.chars);
  if (index < 0) {
    reportError(msg::kUnknownOperator);
    return;
  }
  OperationGroup group = operationGroup(index);
  uint8_t base = operationBase(index);
  switch (group) {
    case directiveWord: return;
    case implied: assembleImplied(base); return;
    case shiftRotate:
    case incrementDecrement:
      if (state.line.operandField.empty())
        assembleAccumulatorForm(group, base);
      else
        assembleForm(group, base);
      return;
    case jumpLong: assembleJumpLong(base); return;
    case branch: assembleBranch(base, false); return;
    case branchLong: assembleBranch(base, true); return;
    case blockMove: assembleBlockMove(base); return;
    case immediateOnly: assembleImmediateOnly(base); return;
    default:
      if (operandMissing()) return;
      assembleForm(group, base);
      checkLongJump(group);
      return;
  }
}
