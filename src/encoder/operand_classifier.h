// Which addressing form an operand is written in, from its punctuation.
#pragma once

#include <cstdint>
#include <string_view>

enum class OperandForm : uint8_t {
  formNone = 0,
  formImmediate = 1,
  formPlain = 10,
  formIndexX = 11,
  formIndexY = 12,
  formStack = 13,
  formIndirect = 20,
  formIndexedIndirect = 21,
  formIndirectY = 22,
  formStackIndirectY = 23,
  formIndirectLong = 30,
  formIndirectLongY = 32,
};

OperandForm classifyOperand(std::string_view operand);
