// The encoders that turn an instruction's operand into the statement's bytes.
#pragma once

#include <cstdint>

// How wide an immediate operand is.
enum class ImmediateWidth { automatic, alwaysByte, alwaysWord };

void encodeImmediate(uint8_t opcode);
void encodeImmediateWidth(uint8_t opcode, ImmediateWidth width);
void encodeAddress(uint8_t opcode);
void encodeIndirect(uint8_t opcode);
