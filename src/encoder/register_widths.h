// The widths of A and of X and Y that the statements so far have set, and
// the warnings of immediates and jumps that likely assemble other than meant.
#pragma once

#include <cstdint>

#include "encoder/operand_encoding.h"
#include "encoder/operation_table.h"

// REP (set false: SEP) with the value its immediate encoder read.
void noteStatusChange(bool rep, const ImmediateRead& read);
// A REP or SEP that did not reach the encoder, PLP or RTI: both widths are
// unknown from here on.
void forgetRegisterWidths();
// The immediate of an instruction of the group took `bytes` operand bytes;
// warns when its operation word has no size suffix and the register's known
// width is the other one.
void checkImmediateWidth(OperationGroup group, int bytes);
// Warns when a JSR or JMP gave the long opcode (22, 5C).
void checkLongJump(OperationGroup group);
