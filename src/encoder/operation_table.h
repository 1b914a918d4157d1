// The operation words: instruction mnemonics with their group and base
// opcode, and the directive words of three letters (from the directive word
// list), which share the instructions' syntax.
#pragma once

#include <array>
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

// The instructions, by index.
struct OperationTable {
  static constexpr int kSize = 95;
  static const char* const mnemonic[kSize];
  static const OperationGroup group[kSize];
  static const uint8_t baseOpcode[kSize];
};

// What findOperation gives for a directive word of three letters.
inline constexpr int32_t kDirectiveWordIndex = OperationTable::kSize;

// Index (0 to 94) of the instruction whose mnemonic equals word exactly,
// kDirectiveWordIndex for a directive word of three letters, or -1.
int32_t findOperation(std::string_view word);

// Direct lookup: a word of one to three letters A to Z maps to one cell of a
// 27 x 27 x 27 array, which holds what findOperation gives for it.
inline constexpr int kOperationCells = 27 * 27 * 27;
extern const std::array<int16_t, kOperationCells> operationCells;

// findOperation of a word of exactly three characters (inline: the splitter
// and the encoder ask it of nearly every line).
inline int32_t findOperation3(const char* word) {
  unsigned a = static_cast<unsigned char>(word[0]) - 'A', b = static_cast<unsigned char>(word[1]) - 'A',
           c = static_cast<unsigned char>(word[2]) - 'A';
  if (a >= 26 || b >= 26 || c >= 26) return -1;
  return operationCells[((a + 1) * 27 + b + 1) * 27 + c + 1];
}

inline bool isInstruction(int32_t index) { return index >= 0 && index < OperationTable::kSize; }
// The group of an index that findOperation gave (directiveWord for a
// directive word), and its base opcode (0 for a directive word).
inline OperationGroup operationGroup(int32_t index) {
  return isInstruction(index) ? OperationTable::group[index] : OperationGroup::directiveWord;
}
inline uint8_t operationBase(int32_t index) { return isInstruction(index) ? OperationTable::baseOpcode[index] : 0; }
