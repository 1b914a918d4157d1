// The encoders that turn an instruction's operand into the statement's bytes.
#pragma once

#include <cstdint>

// How wide an immediate operand is.
enum class ImmediateWidth { automatic, alwaysByte, alwaysWord };

// What an immediate encoder read: the operand's value, whether every name in
// it was found, and the operand bytes it stands for (an operand out of range
// stands for 2).
struct ImmediateRead {
  int32_t value;
  bool known;
  int bytes;
};

ImmediateRead encodeImmediate(uint8_t opcode);
ImmediateRead encodeImmediateWidth(uint8_t opcode, ImmediateWidth width);
void encodeAddress(uint8_t opcode);
void encodeIndirect(uint8_t opcode);
