/*
 * Turns an operation word into a small index, which then selects the word's group and base opcode
 * from parallel arrays. The mnemonics and the three-letter directive words are entered once,
 * during static initialization, into a direct lookup array, so a lookup is one cell computation
 * and one read. The cell formula here and the one in findOperation3 must stay the same, because
 * both read that array.
 */
#include "encoder/operation_table.h"

#include <array>

#include "text/directive_words.h"

// clang-format off
const char* const OperationTable::mnemonic[kSize] = {
    "BRK", "CLC", "CLD", "CLI", "CLV", "DEX", "DEY", "INX", "INY", "NOP",  //
    "PHA", "PHB", "PHD", "PHK", "PHP", "PHX", "PHY", "PLA", "PLB", "PLD",  //
    "PLP", "PLX", "PLY", "RTI", "RTL", "RTS", "SEC", "SED", "SEI", "STP",  //
    "SWA", "TAD", "TAS", "TAX", "TAY", "TCD", "TCS", "TDA", "TDC", "TSA",  //
    "TSC", "TSX", "TXA", "TXS", "TXY", "TYA", "TYX", "WAI", "XBA", "XCE",  //
    "ADC", "AND", "CMP", "EOR", "LDA", "ORA", "SBC", "STA",                //
    "STX", "STY",                                                          //
    "ASL", "LSR", "ROL", "ROR",                                            //
    "DEC", "INC",                                                          //
    "CPX", "CPY",                                                          //
    "LDX", "LDY",                                                          //
    "JMP", "JML", "JSR", "JSL", "BIT",                                     //
    "BCC", "BCS", "BEQ", "BMI", "BNE", "BPL", "BRA", "BVC", "BVS",         //
    "BRL", "MVN", "MVP", "PEA", "PEI", "PER", "REP", "SEP", "STZ",         //
    "TRB", "TSB",
};
// clang-format on

// clang-format off
using enum OperationGroup;

// Row i belongs to mnemonic[i] and baseOpcode[i], so an instruction must be added at the same
// position in all three arrays. A row left out at the end still compiles: the group then reads as
// implied and the opcode as 0x00.
const OperationGroup OperationTable::group[kSize] = {
    implied, implied, implied, implied, implied, implied, implied, implied, implied, implied,
    implied, implied, implied, implied, implied, implied, implied, implied, implied, implied,
    implied, implied, implied, implied, implied, implied, implied, implied, implied, implied,
    implied, implied, implied, implied, implied, implied, implied, implied, implied, implied,
    implied, implied, implied, implied, implied, implied, implied, implied, implied, implied,
    accumulatorOps, accumulatorOps, accumulatorOps, accumulatorOps,
    accumulatorOps, accumulatorOps, accumulatorOps, accumulatorOps,
    storeIndex, storeIndex,
    shiftRotate, shiftRotate, shiftRotate, shiftRotate,
    incrementDecrement, incrementDecrement,
    compareIndex, compareIndex,
    loadIndex, loadIndex,
    jump, jumpLong, jumpSubroutine, jumpSubroutineLong, bitTest,
    branch, branch, branch, branch, branch, branch, branch, branch, branch,
    branchLong, blockMove, blockMove, pushAbsolute, pushIndirect,
    immediateOnly, immediateOnly, immediateOnly, storeZero,
    testAndSetBits, testAndSetBits,
};
// clang-format on

// clang-format off
const uint8_t OperationTable::baseOpcode[kSize] = {
    0x00, 0x18, 0xD8, 0x58, 0xB8, 0xCA, 0x88, 0xE8, 0xC8, 0xEA,  //
    0x48, 0x8B, 0x0B, 0x4B, 0x08, 0xDA, 0x5A, 0x68, 0xAB, 0x2B,  //
    0x28, 0xFA, 0x7A, 0x40, 0x6B, 0x60, 0x38, 0xF8, 0x78, 0xDB,  //
    0xEB, 0x5B, 0x1B, 0xAA, 0xA8, 0x5B, 0x1B, 0x7B, 0x7B, 0x3B,  //
    0x3B, 0xBA, 0x8A, 0x9A, 0x9B, 0x98, 0xBB, 0xCB, 0xEB, 0xFB,  //
    0x61, 0x21, 0xC1, 0x41, 0xA1, 0x01, 0xE1, 0x81,              //
    0x86, 0x84,                                                  //
    0x06, 0x46, 0x26, 0x66,                                      //
    0xC6, 0xE6,                                                  //
    0xE0, 0xC0,                                                  //
    0xA2, 0xA0,                                                  //
    0x4C, 0xDC, 0x20, 0x22, 0x24,                                //
    0x90, 0xB0, 0xF0, 0x30, 0xD0, 0x10, 0x80, 0x50, 0x70,        //
    0x82, 0x54, 0x44, 0xF4, 0xD4, 0x62, 0xC2, 0xE2, 0x64,        //
    0x14, 0x04,
};
// clang-format on

namespace {

constexpr int kCells = kOperationCells;

// Reads the word as a three-digit number in base 27, with A as 1 and Z as 26. "ADC" gives (1 * 27
// + 4) * 27 + 3 = 840, and "ZZZ" gives 19682, the last cell.
int cellOf(std::string_view word) {
  if (word.size() < 1 || word.size() > 3) return -1;
  int cell = 0;
  for (size_t i = 0; i < 3; ++i) {
    // Digit 0 means no letter, so "A" (cell 729) and "AA" (cell 756) stay apart.
    int digit = 0;
    if (i < word.size()) {
      char c = word[i];
      if (c < 'A' || c > 'Z') return -1;
      digit = c - 'A' + 1;
    }
    cell = cell * 27 + digit;
  }
  return cell;
}

std::array<int16_t, kCells> buildIndex() {
  std::array<int16_t, kCells> index;
  index.fill(-1);
  for (const DirectiveWord& row : directiveWords()) {
    std::string_view word = row.word;
    // Directive words of other lengths get no cell and are not found through this array.
    int cell = word.size() == 3 ? cellOf(word) : -1;
    if (cell >= 0) index[static_cast<size_t>(cell)] = static_cast<int16_t>(kDirectiveWordIndex);
  }
  // Instructions are entered after the directive words, so a mnemonic wins a cell that both claim;
  // counting down lets the lowest index win among equal mnemonics. The cell is not checked here:
  // each mnemonic must be one to three letters A to Z, or the -1 would index outside the array.
  for (int i = OperationTable::kSize - 1; i >= 0; --i)
    index[static_cast<size_t>(cellOf(OperationTable::mnemonic[i]))] = static_cast<int16_t>(i);
  return index;
}

}  // namespace

// Filled at run time before main, so an initializer of another static object that runs earlier
// would read zeros, which is the index of "BRK".
const std::array<int16_t, kOperationCells> operationCells = buildIndex();

// "LDA" leads to cell 8857, which holds 54, the row with accumulatorOps and 0xA1. Lower case gives
// -1.
int32_t findOperation(std::string_view word) {
  int cell = cellOf(word);
  return cell < 0 ? -1 : operationCells[static_cast<size_t>(cell)];
}
