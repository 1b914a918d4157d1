// Instruction dispatch and the twenty group handlers, one source line at a
// time: the bytes and size each statement leaves and the messages it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "output/listing_output.h"
#include "support/test_support.h"

namespace {

// One source line with everything it must leave behind. The tables fill the members by position,
// so their order is part of every table, and a case that sets a later member must spell out those
// before it: a location needs the pass in front of it, as in "{}, 2, 0x018000".
struct GroupCase {
  const char* line;
  // Compared separately from the code text, because the two can disagree: in pass 1 " BRA $9000"
  // must have size 2 although its text is only "00".
  int size;
  // The whole listing text, matched character by character with nothing trimmed, so the blank
  // after "54 7F 7E " in the block moves counts. Operands stand low byte first: $123456 reads "56
  // 34 12".
  const char* code;
  std::vector<std::string> messages;
  int pass = 2;
  // The third byte is the bank and can change the result: " JMP $018000" takes four bytes from
  // $008000 but three from $018000.
  int32_t location = 0x008000;
  const char* setup = nullptr;  // a line processed in pass 1 before (a label)
};

// Runs each case on its own fixture: first the setup line if there is one, then the statement in
// pass 1, then again in pass 2 unless the case asks for pass 1 alone. Only the last statement is
// checked.
void runCases(const std::vector<GroupCase>& cases) {
  for (const GroupCase& c : cases) {
    // Names the failing case in the output. The location is printed in decimal, so $008000 shows
    // as 32768.
    SCOPED_TRACE(std::string("\"") + c.line + "\" in pass " + std::to_string(c.pass) + " at " +
                 std::to_string(c.location));
    // Built inside the loop so that cases stay apart: one expects A to be undefined, and the next
    // defines it with "A EQU $12".
    AssemblerFixture fx;
    // The setup comes before pass 1 of the tested line, so its label is already known when that
    // line is first sized.
    if (c.setup != nullptr) {
      // A failed ASSERT returns from runCases at once, so the remaining cases of the table are not
      // run; the EXPECT checks below let the loop go on.
      ASSERT_TRUE(fx.statement(c.setup, 1).empty());
    }
    // A pass-2 statement has been through pass 1 first, as in a run; each
    // pass starts it at the same location.
    if (c.pass == 2) {
      state.pass.location = c.location;
      // The messages of this pass are dropped on purpose. " LDA" reports the same two errors in
      // either pass, and its pass 2 case lists them once.
      fx.statement(c.line, 1);
    }
    state.pass.location = c.location;
    std::vector<std::string> messages = fx.statement(c.line, c.pass);
    EXPECT_EQ(state.line.size, c.size);
    EXPECT_EQ(std::string(codeText().view()), c.code);
    // Compares number and order as well as text, so a message issued twice has to be listed twice.
    EXPECT_EQ(messages, c.messages);
  }
}

// In these tables a case with this message always expects size 1 and the single byte "00",
// whatever the operand looked like.
const std::string kIllegal = "Illegal addressing mode";
// Usually followed by kIllegal, because the missing operand fits no addressing mode either. The
// branches and MVN report it alone, and the shifts, INC and DEC take a missing operand as the
// accumulator form.
const std::string kNoOperand = "No operand";
// Ends in a blank because the operand is appended as it was written, with its brackets, "#" and
// index. Some paths add the permitted range after it.
const std::string kOut = "Operand out of range ";

// An unknown word still takes one zero byte in both passes, so the size does not change between
// them. An operand after NOP is reported but adds no bytes.
TEST(InstructionGroups, DispatchAndImplied) {
  runCases({
      {" BRK", 1, "00", {}},
      {" brk", 1, "00", {}},
      {" NOP", 1, "EA", {}},
      {" NOP 5", 1, "EA", {"Ignoring unexpected operand 5"}},
      {" nop Fast,x", 1, "EA", {"Ignoring unexpected operand Fast,x"}, 1},
      {" TAD", 1, "5B", {}},
      {" TCD", 1, "5B", {}},
      {" XCE", 1, "FB", {}},
      // the suffix does not take part in the lookup
      {" LDA.W #$05", 3, "A9 05 00", {}},
      {" LDA.B $12", 2, "A5 12", {}},
      {" NOP.B", 1, "EA", {}},
      // words that are not in the table
      {"L XYZ", 1, "00", {"Unknown operator"}, 1},
      {"L XYZ", 1, "00", {"Unknown operator"}, 2},
      {"L XYZ.B 5", 1, "00", {"Unknown operator"}, 1},
      {"L XYZ.B", 1, "00", {"Unknown operator"}, 2},
      // a directive word whose suffix no directive takes
      {" DCB.L 5", 1, "00", {}},
      {" DSW.L 5", 1, "00", {}},
  });
}

// The size follows the form chosen even when the value does not fit: "($1234),Y" keeps two zero
// bytes and "$1234,S" three. "$12,Y" has no one-byte form here, so it widens to B9 12 00.
TEST(InstructionGroups, AccumulatorOperations) {
  runCases({
      {" LDA #$05", 2, "A9 05", {}},
      {" LDA ($12),Y", 2, "B1 12", {}},
      {" LDA [$12],Y", 2, "B7 12", {}},
      {" LDA $12,S", 2, "A3 12", {}},
      {" LDA ($12,S),Y", 2, "B3 12", {}},
      {" LDA ($12,X)", 2, "A1 12", {}},
      {" LDA ($12)", 2, "B2 12", {}},
      {" LDA [$12]", 2, "A7 12", {}},
      {" LDA ($1234),Y", 2, "00 00", {kOut + "($1234),Y"}},
      {" LDA $1234,Y", 3, "B9 34 12", {}},
      {" LDA $12,Y", 3, "B9 12 00", {}},
      {" LDA $123456,Y", 3, "00 00 00", {kOut + "$123456,Y"}},
      {" LDA $123456,X", 4, "BF 56 34 12", {}},
      {" LDA $1234,S", 3, "00 00 00", {kOut + "$1234,S"}},
      {" ADC $12", 2, "65 12", {}},
      {" SBC.L $12,x", 4, "FF 12 00 00", {}},
      {" sta.w ($12),y", 3, "00 00 00", {"Direct indirect addressing not valid for sta.w"}},
      // STA takes no immediate operand
      {" STA #$05", 1, "00", {kIllegal}},
      {" STA.W #$05", 1, "00", {kIllegal}, 1},
      {" LDA [$12],X", 1, "00", {kIllegal}},
      {" LDA ($12),X", 1, "00", {kIllegal}},
      {" LDA $12,Z", 1, "00", {kIllegal}},
      {" LDA", 1, "00", {kNoOperand, kIllegal}},
      {" LDA", 1, "00", {kNoOperand, kIllegal}, 1},
  });
}

// Each register accepts only certain indexes: STX and LDX take Y, STY and LDY take X, and CPY
// takes none. A 16-bit immediate for an 8-bit register is reported but still assembled in full, as
// A2 34 12.
TEST(InstructionGroups, IndexRegisterGroups) {
  runCases({
      {" STX $12,Y", 2, "96 12", {}},
      {" STX $1234", 3, "8E 34 12", {}},
      {" STX $12,X", 1, "00", {kIllegal}},
      {" STY $12,X", 2, "94 12", {}},
      {" STY $12,Y", 1, "00", {kIllegal}},
      {" STY $1234,X", 3, "00 00 00", {kOut + "$1234,X"}},
      {" STX $123456", 3, "00 00 00", {kOut + "$123456"}},
      {" STX #$12", 1, "00", {kIllegal}},
      {" LDX #$1234", 3, "A2 34 12", {"Immediate is 16 bits, but X and Y are 8 bits"}},
      {" LDX $12,Y", 2, "B6 12", {}},
      {" LDX $1234,Y", 3, "BE 34 12", {}},
      {" LDX $12,X", 1, "00", {kIllegal}},
      {" LDY $12,X", 2, "B4 12", {}},
      {" LDY $12,Y", 1, "00", {kIllegal}},
      {" LDY $123456", 3, "00 00 00", {kOut + "$123456"}},
      {" CPX #$12", 2, "E0 12", {}},
      {" CPY $1234", 3, "CC 34 12", {}},
      {" CPY $12,X", 1, "00", {kIllegal}},
      {" CPX", 1, "00", {kNoOperand, kIllegal}},
  });
}

// An undefined A gives the three-byte absolute form in both passes. With A defined as $12 the same
// line shrinks to 06 12.
TEST(InstructionGroups, ShiftsIncrementsAndBitTests) {
  runCases({
      {" ASL", 1, "0A", {}},
      {" LSR", 1, "4A", {}},
      {" ROL", 1, "2A", {}},
      {" ROR", 1, "6A", {}},
      {" DEC", 1, "3A", {}},
      {" INC", 1, "1A", {}},
      {" DEC.B", 1, "00", {}},
      {" INC.W", 1, "00", {}},
      {" ROR.B", 1, "6A", {}},
      {" ASL $12,X", 2, "16 12", {}},
      {" ROL $1234", 3, "2E 34 12", {}},
      {" LSR.L $12", 4, "00 00 00 00", {"Absolute long addressing not valid for LSR.L"}},
      {" DEC $1234,X", 3, "DE 34 12", {}},
      {" INC $12", 2, "E6 12", {}},
      {" INC $12,Y", 1, "00", {kIllegal}},
      {" ASL #1", 1, "00", {kIllegal}},
      {" ASL ($12)", 1, "00", {kIllegal}},
      // "A" is a label like any other
      {" ASL A", 3, "00 00 00", {}, 1},
      {" ASL A", 3, "00 00 00", {"Undefined label in A"}},
      {" ASL A", 2, "06 12", {}, 2, 0x008000, "A EQU $12"},
      {" BIT #$12", 2, "89 12", {}},
      {" BIT #$1234", 3, "89 34 12", {"Immediate is 16 bits, but A is 8 bits"}},
      {" BIT $12,X", 2, "34 12", {}},
      {" BIT $1234", 3, "2C 34 12", {}},
      {" BIT $12,Y", 1, "00", {kIllegal}},
      {" TRB $12", 2, "14 12", {}},
      {" TSB $1234", 3, "0C 34 12", {}},
      {" TSB $12,X", 1, "00", {kIllegal}},
      {" TRB", 1, "00", {kNoOperand, kIllegal}},
  });
}

// JMP and JSR switch to the four-byte long form when the target lies in another bank, and say so.
// JML and JSL use the long form even for $8000 and need no message for it.
TEST(InstructionGroups, JumpsAndCalls) {
  runCases({
      {" JMP $8000", 3, "4C 00 80", {}},
      {" JMP $12", 3, "4C 12 00", {}},
      {" JMP $018000", 4, "5C 00 80 01", {"JMP assembled as JML: target in another bank"}},
      {" JMP $018000", 3, "4C 00 80", {}, 2, 0x018000},
      {" JMP.L $1234", 4, "5C 34 12 00", {"JMP assembled as JML: target in another bank"}},
      {" JMP.W $12", 3, "4C 12 00", {}},
      {" JMP.B $12", 2, "00 00", {"Direct addressing not valid for JMP.B"}},
      // the long path runs twice, and so does its message
      {" JMP.L $1000000",
       4,
       "00 00 00 00",
       {kOut + "$1000000, requires $000000-$FFFFFF", kOut + "$1000000, requires $000000-$FFFFFF"}},
      {" JMP ($12)", 3, "6C 12 00", {}},
      {" JMP ($1234,X)", 3, "7C 34 12", {}},
      {" JMP ($123456)", 2, "00 00", {kOut + "($123456)"}},
      {" JMP [$1234]", 1, "00", {kIllegal}},
      {" JMP #$1234", 1, "00", {kIllegal}},
      {" JML $8000", 4, "5C 00 80 00", {}},
      {" JML $123456", 4, "5C 56 34 12", {}},
      {" JML.L $123456", 4, "5C 56 34 12", {}},
      {" JML ($1234)", 3, "DC 34 12", {}},
      {" JML [$1234]", 1, "00", {kIllegal}},
      {" JML $1000000", 4, "00 00 00 00", {kOut + "$1000000, requires $000000-$FFFFFF"}},
      // JML never gives a short jump
      {" JML.W $1234", 3, "00 00 00", {"Absolute addressing not valid for JML.W"}},
      {" JML.B $12", 2, "00 00", {"Direct addressing not valid for JML.B"}},
      {" jml.w $1234", 3, "00 00 00", {"Absolute addressing not valid for jml.w"}, 1},
      {" JSR $1234", 3, "20 34 12", {}},
      {" JSR $12", 3, "20 12 00", {}},
      {" JSR $018000", 4, "22 00 80 01", {"JSR assembled as JSL: target in another bank"}},
      {" JSR ($1234,X)", 3, "FC 34 12", {}},
      {" JSR ($1234)", 1, "00", {kIllegal}},
      {" JSL $1234", 4, "22 34 12 00", {}},
      {" JSL T", 4, "22 56 84 01", {}, 2, 0x018000, "T EQU $018456"},
      {" JSL $018456", 4, "22 56 84 01", {}, 2, 0x018000},
      {" JSL FWD", 4, "00 00 00 00", {}, 1},
      {" JSL.W $1234", 3, "00 00 00", {"Absolute addressing not valid for JSL.W"}},
      {" JSL ($1234)", 1, "00", {kIllegal}},
      {" JMP", 1, "00", {kNoOperand, kIllegal}},
      {" JML", 1, "00", {kNoOperand, kIllegal}},
      {" JSR", 1, "00", {kNoOperand, kIllegal}},
      {" JSL", 1, "00", {kNoOperand, kIllegal}},
  });
}

// Offsets count from the end of the instruction: BRA at $8000 measures from $8002, so $8081 gives
// 7F (+127) and $7F82 gives 80 (-128). BRL measures from $8003, so $10002 gives 7FFF and $0003
// gives 8000. One step further keeps the opcode and writes a zero offset.
TEST(InstructionGroups, BranchLimitsAtBankStart) {
  runCases({
      {" BRA $8002", 2, "80 00", {}},
      {" BRA $8081", 2, "80 7F", {}},
      {" BRA $8082", 2, "80 00", {"Branch out of range"}},
      {" BRA $7F82", 2, "80 80", {}},
      {" BRA $7F81", 2, "80 00", {"Branch out of range"}},
      {" BEQ $8000", 2, "F0 FE", {}},
      {" BRL $8003", 3, "82 00 00", {}},
      {" BRL $8000", 3, "82 FD FF", {}},
      {" BRL $10002", 3, "82 FF 7F", {}},
      {" BRL $10003", 3, "82 00 00", {"Branch out of range"}},
      {" BRL $0003", 3, "82 00 80", {}},
      {" BRL $0002", 3, "82 00 00", {"Branch out of range"}},
      // pass 1 only sizes the branch
      {" BRA $9000", 2, "00", {}, 1},
      {" BRL FWD", 3, "00", {}, 1},
      {" BNE FWD", 2, "D0 00", {"Undefined label in FWD"}},
      {" BRA", 2, "80 00", {kNoOperand}},
      {" BRA", 2, "00", {kNoOperand}, 1},
      {" BRL", 3, "82 00 00", {kNoOperand}},
  });
}

// Block moves write the second operand first, so "$7E,$7F" becomes 7F 7E. Each bank may run from
// -80 to 255, and a negative one wraps into a byte: -80 is 256 - 80 = 176, or B0.
TEST(InstructionGroups, BlockMovesAndPushes) {
  runCases({
      {" MVN $7E,$7F", 3, "54 7F 7E ", {}},
      {" MVP $7E,$7F", 3, "44 7F 7E ", {}},
      {" MVN -80,255", 3, "54 FF B0 ", {}},
      {" MVN $7E", 1, "00", {kIllegal}},
      {" MVN -81,0", 1, "00", {kOut + "-81,0", kIllegal}},
      {" MVP 0,256", 1, "00", {kOut + "0,256", kIllegal}, 1},
      {" MVN", 1, "00", {kNoOperand}},
      {" PEA $1234", 3, "F4 34 12", {}},
      {" PEA $12", 3, "F4 12 00", {}},
      {" PEA #$1234", 1, "00", {kIllegal}},
      {" PEA $123456", 3, "00 00 00", {kOut + "$123456"}},
      {" PEI ($12)", 2, "D4 12", {}},
      {" PEI $12", 1, "00", {kIllegal}},
      {" PEI ($1234)", 2, "00 00", {kOut + "($1234)"}},
      {" SEP #$20", 2, "E2 20", {}},
      {" REP #$30", 2, "C2 30", {}},
      // REP and SEP always take one byte, PER always two
      {" SEP #-1", 2, "E2 FF", {}},
      {" REP #$1234", 2, "C2 00", {kOut + "#$1234"}},
      {" REP.W #$30", 2, "C2 30", {}},
      {" SEP.V #$100", 2, "E2 00", {kOut + "#$100"}},
      {" PER #$05", 3, "62 05 00", {}},
      {" PER #$1234", 3, "62 34 12", {}},
      {" PER.B #-1", 3, "62 FF FF", {}},
      {" PER #$10000", 2, "62 00", {kOut + "#$10000"}},
      {" PER $1234", 1, "00", {kIllegal}},
      {" REP $30", 1, "00", {kIllegal}},
      {" SEP", 1, "00", {kNoOperand, kIllegal}},
      {" PEA", 1, "00", {kNoOperand, kIllegal}},
      {" PEI", 1, "00", {kNoOperand, kIllegal}},
  });
}

// The plain operand picks the form by its value, $12 direct (64 12) and $1234 absolute (9C 34 12),
// while a suffix overrides that choice: STZ.W $12 gives 9C 12 00.
TEST(InstructionGroups, StoreZeroReplacesItsFirstDirectResult) {
  runCases({
      {" STZ $12", 2, "64 12", {}},
      {" STZ $1234", 3, "9C 34 12", {}},
      {" STZ $12,X", 2, "74 12", {}},
      {" STZ $1234,X", 3, "9E 34 12", {}},
      {" STZ.W $12", 3, "9C 12 00", {}},
      {" STZ.B $12,X", 2, "74 12", {}},
      // the direct path runs twice, and so does its message
      {" STZ.B $1234", 2, "00 00", {kOut + "$1234, requires $00-$FF", kOut + "$1234, requires $00-$FF"}},
      {" STZ.L $12", 4, "00 00 00 00", {"Absolute long addressing not valid for STZ.L"}},
      {" STZ $123456", 3, "00 00 00", {kOut + "$123456"}},
      {" STZ $12,Y", 1, "00", {kIllegal}},
      {" STZ #0", 1, "00", {kIllegal}},
      {" STZ", 1, "00", {kNoOperand, kIllegal}},
  });
}

}  // namespace
