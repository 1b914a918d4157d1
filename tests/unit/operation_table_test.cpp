// The operation table: every entry in index order, and the lookup.
#include <gtest/gtest.h>

#include <string>

#include "encoder/operation_table.h"

namespace {

// Compares the operation table with a full written-out copy and checks how words are looked up in
// it. A row's position is its expected index, so inserting a row shifts all later ones, and the
// literal indexes in the lookup test, such as 54 for LDA and 65 for INC, have to follow.
struct Entry {
  const char* mnemonic;
  // The numeric value of the group, with 0 for implied, so reordering the group enumeration breaks
  // these rows.
  int group;
  // Outside the implied group this is a starting value, not always the final opcode: LDA has A1
  // here, but its immediate form is A9.
  int base;
};

// The whole vocabulary, in index order.
// clang-format off
const Entry kEntries[] = {
    // 0 to 49: implied, with the exact opcode of each instruction
    {"BRK", 0, 0x00}, {"CLC", 0, 0x18}, {"CLD", 0, 0xD8}, {"CLI", 0, 0x58}, {"CLV", 0, 0xB8},
    {"DEX", 0, 0xCA}, {"DEY", 0, 0x88}, {"INX", 0, 0xE8}, {"INY", 0, 0xC8}, {"NOP", 0, 0xEA},
    {"PHA", 0, 0x48}, {"PHB", 0, 0x8B}, {"PHD", 0, 0x0B}, {"PHK", 0, 0x4B}, {"PHP", 0, 0x08},
    {"PHX", 0, 0xDA}, {"PHY", 0, 0x5A}, {"PLA", 0, 0x68}, {"PLB", 0, 0xAB}, {"PLD", 0, 0x2B},
    {"PLP", 0, 0x28}, {"PLX", 0, 0xFA}, {"PLY", 0, 0x7A}, {"RTI", 0, 0x40}, {"RTL", 0, 0x6B},
    {"RTS", 0, 0x60}, {"SEC", 0, 0x38}, {"SED", 0, 0xF8}, {"SEI", 0, 0x78}, {"STP", 0, 0xDB},
    {"SWA", 0, 0xEB}, {"TAD", 0, 0x5B}, {"TAS", 0, 0x1B}, {"TAX", 0, 0xAA}, {"TAY", 0, 0xA8},
    {"TCD", 0, 0x5B}, {"TCS", 0, 0x1B}, {"TDA", 0, 0x7B}, {"TDC", 0, 0x7B}, {"TSA", 0, 0x3B},
    {"TSC", 0, 0x3B}, {"TSX", 0, 0xBA}, {"TXA", 0, 0x8A}, {"TXS", 0, 0x9A}, {"TXY", 0, 0x9B},
    {"TYA", 0, 0x98}, {"TYX", 0, 0xBB}, {"WAI", 0, 0xCB}, {"XBA", 0, 0xEB}, {"XCE", 0, 0xFB},
    // 50 to 57: accumulator operations, base = the (direct,X) opcode
    {"ADC", 1, 0x61}, {"AND", 1, 0x21}, {"CMP", 1, 0xC1}, {"EOR", 1, 0x41}, {"LDA", 1, 0xA1},
    {"ORA", 1, 0x01}, {"SBC", 1, 0xE1}, {"STA", 1, 0x81},
    {"STX", 2, 0x86}, {"STY", 2, 0x84},
    {"ASL", 3, 0x06}, {"LSR", 3, 0x46}, {"ROL", 3, 0x26}, {"ROR", 3, 0x66},
    {"DEC", 4, 0xC6}, {"INC", 4, 0xE6},
    {"CPX", 5, 0xE0}, {"CPY", 5, 0xC0},
    {"LDX", 6, 0xA2}, {"LDY", 6, 0xA0},
    {"JMP", 7, 0x4C}, {"JML", 8, 0xDC}, {"JSR", 9, 0x20}, {"JSL", 10, 0x22}, {"BIT", 11, 0x24},
    {"BCC", 12, 0x90}, {"BCS", 12, 0xB0}, {"BEQ", 12, 0xF0}, {"BMI", 12, 0x30}, {"BNE", 12, 0xD0},
    {"BPL", 12, 0x10}, {"BRA", 12, 0x80}, {"BVC", 12, 0x50}, {"BVS", 12, 0x70},
    {"BRL", 13, 0x82}, {"MVN", 14, 0x54}, {"MVP", 14, 0x44}, {"PEA", 15, 0xF4}, {"PEI", 16, 0xD4},
    {"PER", 17, 0x62}, {"REP", 17, 0xC2}, {"SEP", 17, 0xE2}, {"STZ", 18, 0x64},
    {"TRB", 19, 0x14}, {"TSB", 19, 0x04},
};
// clang-format on

TEST(OperationTable, EveryEntryInIndexOrder) {
  // Both sizes are asserted first, because the loop below indexes both tables up to 94 and would
  // otherwise read past a shorter one.
  ASSERT_EQ(std::size(kEntries), 95u);
  ASSERT_EQ(OperationTable::kSize, 95);
  for (int i = 0; i < 95; ++i) {
    const Entry& e = kEntries[i];
    SCOPED_TRACE(e.mnemonic);
    // Compares the characters; EXPECT_EQ would compare the two pointers.
    EXPECT_STREQ(OperationTable::mnemonic[i], e.mnemonic) << "index " << i;
    EXPECT_EQ(static_cast<int>(OperationTable::group[i]), e.group);
    EXPECT_EQ(static_cast<int>(OperationTable::baseOpcode[i]), e.base);
    // The round trip works only while each mnemonic occurs once, so synonyms need distinct names
    // and have indexes of their own.
    EXPECT_EQ(findOperation(e.mnemonic), i);
  }
}

// The lookup has three kinds of result: an index from 0 to 94, the shared directive value, or -1.
// A result of -1 does not mean the word is unknown to the assembler, since directives such as DB
// and INCLUDE also give it.
TEST(OperationTable, FindOperationMatchesWholeUpperCaseWords) {
  struct Case {
    const char* word;
    // All thirteen three-letter directives expect the same value, so the result says that a word
    // is a directive but not which one.
    int index;
  };
  // clang-format off
  constexpr int kWord = kDirectiveWordIndex;
  // The near misses test the edges: "@" and "[" are the ASCII neighbours of "A" and "Z", and
  // "LDAX" must not match by its first three letters.
  const Case cases[] = {
      {"BRK", 0}, {"LDA", 54}, {"TSB", 94},
      // The directive words of three letters share the table; the others do not.
      {"ORG", kWord}, {"NAM", kWord}, {"COU", kWord}, {"VER", kWord}, {"INT", kWord}, {"BIN", kWord},
      {"PAD", kWord}, {"EQU", kWord}, {"DCB", kWord}, {"DCW", kWord}, {"DSB", kWord}, {"DSW", kWord},
      {"DCL", kWord}, {"DB", -1}, {"DW", -1}, {"DL", -1}, {"=", -1}, {"INCLUDE", -1}, {"INC", 65},
      {"DC", -1}, {"LD", -1}, {"", -1}, {"L", -1}, {"D", -1},
      {"brk", -1}, {"Lda", -1},        // the callers upper-case first
      {"LDAX", -1}, {"LDA.", -1},      // whole text only
      {"DB ", -1}, {"DB.", -1}, {"DS", -1},
      {"LD@", -1}, {"LD[", -1}, {"1DA", -1}, {"COP", -1}, {"WDM", -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("word \"") + c.word + "\"");
    EXPECT_EQ(findOperation(c.word), c.index);
  }
}

// Two names for one instruction occupy two rows, for example SWA at 30 and XBA at 48, both with
// opcode EB. A change to one opcode must be made in both.
TEST(OperationTable, SynonymsShareTheirOpcode) {
  const char* const pairs[][2] = {{"SWA", "XBA"}, {"TAD", "TCD"}, {"TAS", "TCS"}, {"TDA", "TDC"}, {"TSA", "TSC"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0]);
    int a = findOperation(pair[0]), b = findOperation(pair[1]);
    // ASSERT is needed here, as a failed lookup gives -1, which would index the arrays before
    // their start.
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(OperationTable::baseOpcode[a], OperationTable::baseOpcode[b]);
    EXPECT_EQ(OperationTable::group[a], OperationGroup::implied);
  }
}

}  // namespace
