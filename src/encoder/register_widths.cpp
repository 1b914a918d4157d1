/*
 * Keeps the last known widths of the accumulator and index registers in state.pass, and compares
 * later immediates with them. Status changes are recorded in whatever pass they occur, while the
 * warnings come in pass 2 only. Statements must therefore report in source order, since each check
 * sees the widths left by those before it.
 */
#include "encoder/register_widths.h"

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"

namespace {

using enum OperationGroup;

// The register of each group with an immediate, and its two warnings.
struct ImmediateRow {
  OperationGroup group;
  // A pointer to member, so one loop can check either register.
  RegisterWidth PassState::*width;
  const char* byteAtWord;  // one operand byte, register 16 bits
  const char* wordAtByte;  // two operand bytes, register 8 bits
};

// A group without a row here is never warned of.
constexpr ImmediateRow kImmediateRows[] = {
    {accumulatorOps, &PassState::accumulatorWidth, msg::kImmediate8ButA16, msg::kImmediate16ButA8},
    {bitTest, &PassState::accumulatorWidth, msg::kImmediate8ButA16, msg::kImmediate16ButA8},
    {compareIndex, &PassState::indexWidth, msg::kImmediate8ButXY16, msg::kImmediate16ButXY8},
    {loadIndex, &PassState::indexWidth, msg::kImmediate8ButXY16, msg::kImmediate16ButXY8},
};

struct JumpRow {
  OperationGroup group;
  uint8_t longOpcode;
  const char* message;
};

constexpr JumpRow kJumpRows[] = {
    {jumpSubroutine, 0x22, msg::kJsrAsJsl},
    {jump, 0x5C, msg::kJmpAsJml},
};

constexpr int32_t kAccumulatorBit = 0x20, kIndexBit = 0x10;

}  // namespace

// A value of 0x30 changes both widths, 0x20 only the accumulator's; a register whose bit is clear
// keeps its width.
void noteStatusChange(bool rep, const ImmediateRead& read) {
  // With a name not found, the value cannot tell which bits are meant.
  if (!read.known) {
    forgetRegisterWidths();
    return;
  }
  RegisterWidth set = rep ? RegisterWidth::bits16 : RegisterWidth::bits8;
  if (read.value & kAccumulatorBit) state.pass.accumulatorWidth = set;
  if (read.value & kIndexBit) state.pass.indexWidth = set;
}

void forgetRegisterWidths() { state.pass.accumulatorWidth = state.pass.indexWidth = RegisterWidth::unknown; }

void checkImmediateWidth(OperationGroup group, int bytes) {
  // A key longer than three characters carries a size suffix, so the width was chosen explicitly.
  if (state.pass.number != 2 || state.line.operationKey.len != 3) return;
  for (const ImmediateRow& row : kImmediateRows) {
    if (row.group != group) continue;
    // An unknown width matches neither test below, so it gives no warning.
    RegisterWidth width = state.pass.*row.width;
    if (width == RegisterWidth::bits16 && bytes == 1) reportWarning(row.byteAtWord);
    if (width == RegisterWidth::bits8 && bytes == 2) reportWarning(row.wordAtByte);
  }
}

void checkLongJump(OperationGroup group) {
  // The count is tested first because bytes[0] holds an opcode only once code was produced.
  if (state.pass.number != 2 || state.line.code.count == 0) return;
  for (const JumpRow& row : kJumpRows)
    if (row.group == group && state.line.code.bytes[0] == row.longOpcode) reportWarning(row.message);
}
