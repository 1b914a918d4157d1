// The operation words: instruction mnemonics with their group and base
// opcode, and the directive words that share the table.
#pragma once

#include <cstdint>
#include <string_view>

enum class OperationGroup : uint8_t {
  implied = 0,
  accumulatorOps = 1,
  storeIndex = 2,
  shiftRotate = 3,
  incrementDecrement = 4,
  compareIndex = 5,
  loadIndex = 6,
  jump = 7,
  jumpLong = 8,
  jumpSubroutine = 9,
  jumpSubroutineLong = 10,
  bitTest = 11,
  branch = 12,
  branchLong = 13,
  blockMove = 14,
  pushAbsolute = 15,
  pushIndirect = 16,
  immediateOnly = 17,
  storeZero = 18,
  testAndSetBits = 19,
  directiveWord = 255,
};

struct OperationTable {
  static constexpr int kSize = 109;
  static const char* const mnemonic[kSize];
  static const OperationGroup group[kSize];
  static const uint8_t baseOpcode[kSize];
};

// Index (0 to 108) of the entry whose mnemonic equals word exactly, or -1.
int32_t findOperation(std::string_view word);
