// The three operand encoders: widths by value and by suffix, the restriction
// flags, the bank reduction, the pass-1 preset size and every message with
// the bytes it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "encoder/operand_encoding.h"
#include "output/listing_output.h"
#include "support/test_support.h"
#include "text/text_helpers.h"

namespace {

// Drives one encoder call per table row and compares the size, code text and messages it leaves in
// the shared assembler state. The tests only supply rows; runCases fills in the state that
// normally exists when an encoder is reached, then picks the encoder by this enum. An encoder
// returns nothing here, so all results are read back from the state. A row must therefore describe
// the whole input: word, operand, open widths, location and pass.
enum Encoder { immediate, address, indirect };

// Separate bits, so rows can combine them, and a set bit closes a width. W | L leaves only the
// direct width open, D | L only the absolute one, D | W only the long one.
constexpr uint8_t D = 1, W = 2, L = 4;  // noDirect, noAbsolute, noLong

struct EncodeCase {
  Encoder encoder;
  // The address and indirect encoders take the opcode of the absolute form and derive the others
  // from it: 8 less for direct, 2 more for long. So AD becomes A5 or AF, and 6C becomes 64 or 6E.
  // The immediate opcode A9 is used unchanged.
  int opcode;
  const char* word;     // the operation field as written
  const char* operand;  // the operand field as written
  uint8_t flags;
  // Only its bits 16 to 23 matter to these rows, as the bank that an address is compared with.
  int32_t location;
  // An undefined label is silent in pass 1 and reported in pass 2.
  int pass;
  // Opcode byte included, so 2, 3 or 4. It is checked for failing rows too, because a statement
  // with an error still takes up space.
  int size;
  // The full code text with no trailing space. After an error the address and indirect encoders
  // zero the opcode as well, while the immediate encoder keeps it, as in "A9 00".
  const char* code;
  // The exact list in order; an empty list demands that nothing at all was reported.
  std::vector<std::string> messages;
  // For "($12),Y" the key would be just "$12", the part to be evaluated, while messages quote the
  // operand field with its brackets. It stands last so that rows without a special key can leave
  // it out.
  const char* key = nullptr;  // operandKey as the group handler left it; default: upper-cased operand
};

// A location in bank 0. Here $7E1234 stays a long address, while $1234 is the same with or without
// the bank reduction.
constexpr int32_t kBank00 = 0x008000;

void runCases(const std::vector<EncodeCase>& cases) {
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.operand + (c.key ? std::string(" [key ") + c.key + "]" : "") +
                 " flags " + std::to_string(c.flags) + " at " + std::to_string(c.location) + " pass " +
                 std::to_string(c.pass));
    // Built inside the loop, so each row has its own fixture and the messages taken at the end
    // belong to that row.
    AssemblerFixture fx;
    state.pass.number = static_cast<uint8_t>(c.pass);
    state.pass.location = c.location;
    state.line.operationField = c.word;
    // Both spellings are needed: a lower-case suffix as in "lda.b" must take effect, yet the
    // message has to quote "lda.b" as written.
    upperCaseInto(state.line.operationKey, c.word);
    state.line.operandField = c.operand;
    upperCaseInto(state.line.operandKey, c.key ? c.key : c.operand);
    // The masked value is 0 or the bit itself, so a flag counts as on when it is nonzero.
    state.line.noDirect = c.flags & D;
    state.line.noAbsolute = c.flags & W;
    state.line.noLong = c.flags & L;
    // The state before encoding is one byte, "00". Every row expects at least two bytes, so an
    // encoder that did nothing could not pass.
    state.line.size = 1;
    setCodeText("00");
    // What the call does to this variable is not checked; the opcode is judged by the first pair
    // of the code text.
    uint8_t a = static_cast<uint8_t>(c.opcode);
    switch (c.encoder) {
      case immediate: encodeImmediate(a); break;
      case address: encodeAddress(a); break;
      case indirect: encodeIndirect(a); break;
    }
    // EXPECT rather than ASSERT, so a wrong size does not hide the bytes and messages of the same
    // row, nor stop the later rows.
    EXPECT_EQ(state.line.size, c.size);
    EXPECT_EQ(std::string(codeText().view()), c.code);
    EXPECT_EQ(fx.takeMessages(), c.messages);
  }
}

// The trailing space is part of the message, since rows append the operand as written, and for a
// suffix also the range it requires.
const std::string kOut = "Operand out of range ";

// One byte holds -127 to 255 and two hold -32767 to 65535, so -128 already needs two: $FF80,
// stored low byte first as 80 FF. A value outside both ranges leaves two bytes, even under ".W",
// which otherwise forces three. An undefined label counts as 0 and so gets one operand byte in
// either pass.
TEST(OperandEncoding, ImmediateWidthFollowsValueAndSuffix) {
  // clang-format off
  runCases({
      {immediate, 0xA9, "LDA", "#$05", 0, kBank00, 2, 2, "A9 05", {}},
      {immediate, 0xA9, "LDA", "#$1234", 0, kBank00, 2, 3, "A9 34 12", {}},
      {immediate, 0xA9, "LDA", "#-1", 0, kBank00, 2, 2, "A9 FF", {}},
      {immediate, 0xA9, "LDA", "#-127", 0, kBank00, 2, 2, "A9 81", {}},
      {immediate, 0xA9, "LDA", "#-128", 0, kBank00, 2, 3, "A9 80 FF", {}},
      {immediate, 0xA9, "LDA", "#255", 0, kBank00, 2, 2, "A9 FF", {}},
      {immediate, 0xA9, "LDA", "#256", 0, kBank00, 2, 3, "A9 00 01", {}},
      {immediate, 0xA9, "LDA", "#$FFFF", 0, kBank00, 2, 3, "A9 FF FF", {}},
      {immediate, 0xA9, "LDA", "#-32767", 0, kBank00, 2, 3, "A9 01 80", {}},
      {immediate, 0xA9, "LDA", "#-32768", 0, kBank00, 2, 2, "A9 00", {kOut + "#-32768"}},
      {immediate, 0xA9, "LDA", "#$10000", 0, kBank00, 2, 2, "A9 00", {kOut + "#$10000"}},
      // the message appends the field as written
      {immediate, 0xA9, "lda", "#$1ffff", 0, kBank00, 2, 2, "A9 00", {kOut + "#$1ffff"}},
      // ".W", ".L" and ".V" take two bytes; ".B" and unknown suffixes are automatic
      {immediate, 0xA9, "LDA.W", "#$05", 0, kBank00, 2, 3, "A9 05 00", {}},
      {immediate, 0xA9, "LDA.L", "#$05", 0, kBank00, 2, 3, "A9 05 00", {}},
      {immediate, 0xA9, "lda.v", "#-1", 0, kBank00, 2, 3, "A9 FF FF", {}},
      {immediate, 0xA9, "LDA.W", "#$10000", 0, kBank00, 2, 2, "A9 00", {kOut + "#$10000"}},
      {immediate, 0xA9, "LDA.W", "#-32768", 0, kBank00, 2, 2, "A9 00", {kOut + "#-32768"}},
      {immediate, 0xA9, "LDA.B", "#$1234", 0, kBank00, 2, 3, "A9 34 12", {}},
      {immediate, 0xA9, "LDA.B", "#$05", 0, kBank00, 2, 2, "A9 05", {}},
      {immediate, 0xA9, "LDA.X", "#$05", 0, kBank00, 2, 2, "A9 05", {}},
      // neither the flags nor an undefined label change the immediate width
      {immediate, 0xA9, "LDA", "#$05", D | W | L, kBank00, 2, 2, "A9 05", {}},
      {immediate, 0xA9, "LDA", "#FWD", 0, kBank00, 1, 2, "A9 00", {}},
      {immediate, 0xA9, "LDA", "#FWD", 0, kBank00, 2, 2, "A9 00", {"Undefined label in FWD"}},
  });
  // clang-format on
}

// The narrowest open width that holds the value wins. With direct closed, $12 moves up to AD 12
// 00; with absolute closed, $1234 moves up to AF 34 12 00. If nothing fits, three zero bytes
// remain, or four when both short widths are closed.
TEST(OperandEncoding, AddressWidthFollowsValueAndFlags) {
  // clang-format off
  runCases({
      {address, 0xAD, "LDA", "$12", 0, kBank00, 2, 2, "A5 12", {}},
      {address, 0xAD, "LDA", "$1234", 0, kBank00, 2, 3, "AD 34 12", {}},
      {address, 0xAD, "LDA", "$123456", 0, kBank00, 2, 4, "AF 56 34 12", {}},
      {address, 0xAD, "LDA", "255", 0, kBank00, 2, 2, "A5 FF", {}},
      {address, 0xAD, "LDA", "256", 0, kBank00, 2, 3, "AD 00 01", {}},
      {address, 0xAD, "LDA", "-127", 0, kBank00, 2, 2, "A5 81", {}},
      {address, 0xAD, "LDA", "-128", 0, kBank00, 2, 3, "AD 80 FF", {}},
      {address, 0xAD, "LDA", "$FFFF", 0, kBank00, 2, 3, "AD FF FF", {}},
      {address, 0xAD, "LDA", "$10000", 0, kBank00, 2, 4, "AF 00 00 01", {}},
      {address, 0xAD, "LDA", "-32767", 0, kBank00, 2, 3, "AD 01 80", {}},
      {address, 0xAD, "LDA", "-32768", 0, kBank00, 2, 4, "AF 00 80 FF", {}},
      {address, 0xAD, "LDA", "$FFFFFF", 0, kBank00, 2, 4, "AF FF FF FF", {}},
      {address, 0xAD, "LDA", "-8388607", 0, kBank00, 2, 4, "AF 01 00 80", {}},
      {address, 0xAD, "LDA", "-8388608", 0, kBank00, 2, 3, "00 00 00", {kOut + "-8388608"}},
      // the flags close widths
      {address, 0xAD, "LDA", "$12", D, kBank00, 2, 3, "AD 12 00", {}},
      {address, 0xAD, "LDA", "$12", D | L, kBank00, 2, 3, "AD 12 00", {}},
      {address, 0xAD, "LDA", "$1234", L, kBank00, 2, 3, "AD 34 12", {}},
      {address, 0xAD, "LDA", "$123456", L, kBank00, 2, 3, "00 00 00", {kOut + "$123456"}},
      {address, 0xAD, "LDA", "$12", W | L, kBank00, 2, 2, "A5 12", {}},
      {address, 0xAD, "LDA", "$1234", W | L, kBank00, 2, 3, "00 00 00", {kOut + "$1234"}},
      {address, 0xAD, "LDA", "$1234", W, kBank00, 2, 4, "AF 34 12 00", {}},
      {address, 0xAD, "lda", "$1234,x", W | L, kBank00, 2, 3, "00 00 00", {kOut + "$1234,x"}, "$1234"},
      // only the long width open: four bytes, no bank reduction
      {address, 0xAD, "LDA", "$12", D | W, kBank00, 2, 4, "AF 12 00 00", {}},
      {address, 0xAD, "LDA", "$018456", D | W, 0x018000, 2, 4, "AF 56 84 01", {}},
      {address, 0xAD, "LDA", "$1000000", D | W, kBank00, 2, 4, "00 00 00 00", {kOut + "$1000000"}},
  });
  // clang-format on
}

// When the bank bits match, the value is cut to its low 16 bits before a width is chosen: $7E0012
// at $7E8000 becomes $0012 and fits direct. -32768 at $FF8000 becomes $8000 and takes three bytes,
// where bank 0 needs four. $1FF0000 has bank bits FF, so in bank 0 it stays whole and exceeds even
// the long width.
TEST(OperandEncoding, BankReductionComparesBits16To23WithTheLocation) {
  // clang-format off
  runCases({
      {address, 0xAD, "LDA", "$7E1234", 0, 0x7E8000, 2, 3, "AD 34 12", {}},
      {address, 0xAD, "LDA", "$7E1234", 0, kBank00, 2, 4, "AF 34 12 7E", {}},
      {address, 0xAD, "LDA", "$7E0012", 0, 0x7E8000, 2, 2, "A5 12", {}},
      {address, 0xAD, "LDA", "$1234", 0, 0x7E8000, 2, 3, "AD 34 12", {}},
      {address, 0xAD, "LDA", "$12", 0, 0x7E8000, 2, 2, "A5 12", {}},
      // bits 24 to 31 take no part: reduced to their low 16 bits
      {address, 0xAD, "LDA", "$1000000", 0, kBank00, 2, 2, "A5 00", {}},
      {address, 0xAD, "LDA", "$2000000", 0, kBank00, 2, 2, "A5 00", {}},
      {address, 0xAD, "LDA", "$FF000000", 0, kBank00, 2, 2, "A5 00", {}},
      {address, 0xAD, "LDA", "$17E1234", 0, 0x7E8000, 2, 3, "AD 34 12", {}},
      {address, 0xAD, "LDA", "$1FF0000", 0, kBank00, 2, 3, "00 00 00", {kOut + "$1FF0000"}},
      // a negative value has bank bits FF: reduced only in bank FF
      {address, 0xAD, "LDA", "-128", 0, 0xFF8000, 2, 3, "AD 80 FF", {}},
      {address, 0xAD, "LDA", "-32768", 0, 0xFF8000, 2, 3, "AD 00 80", {}},
      // the reduction applies when only one of the short widths is closed
      {address, 0xAD, "LDA", "$7E1234", D, 0x7E8000, 2, 3, "AD 34 12", {}},
      {address, 0xAD, "LDA", "$7E0012", W | L, 0x7E8000, 2, 2, "A5 12", {}},
      // the suffix paths make no reduction
      {address, 0xAD, "LDA.W", "$7E1234", 0, 0x7E8000, 2, 3, "00 00 00", {kOut + "$7E1234, requires $0000-$FFFF"}},
      {address, 0xAD, "LDA.L", "$7E1234", 0, 0x7E8000, 2, 4, "AF 34 12 7E", {}},
      // nor does the indirect encoder
      {indirect, 0x6C, "JMP", "($7E1234)", D | L, 0x7E8000, 2, 2, "00 00", {kOut + "($7E1234)"}, "$7E1234"},
  });
  // clang-format on
}

// A known suffix never falls back to another width. On failure the zero bytes still fill the width
// asked for, so "LDA.B $1234" leaves two and "LDA.L $1000000" four.
TEST(OperandEncoding, SuffixFixesTheWidth) {
  // clang-format off
  runCases({
      {address, 0xAD, "LDA.L", "$1234", 0, kBank00, 2, 4, "AF 34 12 00", {}},
      {address, 0xAD, "LDA.W", "$12", 0, kBank00, 2, 3, "AD 12 00", {}},
      {address, 0xAD, "LDA.B", "$12", 0, kBank00, 2, 2, "A5 12", {}},
      {address, 0xAD, "LDA.B", "-127", 0, kBank00, 2, 2, "A5 81", {}},
      {address, 0xAD, "LDA.W", "-32767", 0, kBank00, 2, 3, "AD 01 80", {}},
      {address, 0xAD, "LDA.L", "-8388607", 0, kBank00, 2, 4, "AF 01 00 80", {}},
      {address, 0xAD, "LDA.B", "$1234", 0, kBank00, 2, 2, "00 00", {kOut + "$1234, requires $00-$FF"}},
      {address, 0xAD, "LDA.B", "-128", 0, kBank00, 2, 2, "00 00", {kOut + "-128, requires $00-$FF"}},
      {address, 0xAD, "LDA.W", "$10000", 0, kBank00, 2, 3, "00 00 00", {kOut + "$10000, requires $0000-$FFFF"}},
      {address, 0xAD, "LDA.L", "$1000000", 0, kBank00, 2, 4, "00 00 00 00",
       {kOut + "$1000000, requires $000000-$FFFFFF"}},
      {address, 0xAD, "LDA.L", "-8388608", 0, kBank00, 2, 4, "00 00 00 00",
       {kOut + "-8388608, requires $000000-$FFFFFF"}},
      // a closed width is reported with the operation field as written
      {address, 0xAD, "lda.b", "$12", D, kBank00, 2, 2, "00 00", {"Direct addressing not valid for lda.b"}},
      {address, 0xAD, "LDA.W", "$12", W, kBank00, 2, 3, "00 00 00", {"Absolute addressing not valid for LDA.W"}},
      {address, 0xAD, "LDA.L", "$12", L, kBank00, 2, 4, "00 00 00 00",
       {"Absolute long addressing not valid for LDA.L"}},
      // the flag is tested before the range
      {address, 0xAD, "LDA.B", "$1234", D, kBank00, 2, 2, "00 00", {"Direct addressing not valid for LDA.B"}},
      // the other flags leave a suffix alone
      {address, 0xAD, "LDA.B", "$12", W | L, kBank00, 2, 2, "A5 12", {}},
      {address, 0xAD, "LDA.L", "$12", D | W, kBank00, 2, 4, "AF 12 00 00", {}},
      // an unknown suffix is automatic
      {address, 0xAD, "LDA.X", "$12", 0, kBank00, 2, 2, "A5 12", {}},
      {address, 0xAD, "LDA.Q", "$1234", 0, kBank00, 2, 3, "AD 34 12", {}},
  });
  // clang-format on
}

// With the value unknown, the address encoder reserves three bytes, or four if both short widths
// are closed. It does so even under W | L, where only direct is open, and for FWD+$123456, whose
// known part alone would need four. Pass 2 must arrive at the same size, or the labels after the
// statement would move between the passes.
TEST(OperandEncoding, UndefinedLabelTakesThePresetSizeInPassOne) {
  // clang-format off
  runCases({
      {address, 0xAD, "LDA", "FWD", 0, kBank00, 1, 3, "00 00 00", {}},
      {address, 0xAD, "LDA", "FWD", W | L, kBank00, 1, 3, "00 00 00", {}},
      {address, 0xAD, "LDA", "FWD", D | W, kBank00, 1, 4, "00 00 00 00", {}},
      {address, 0xAD, "LDA", "FWD+$123456", 0, kBank00, 1, 3, "00 00 00", {}},
      // pass 2 reports the label, then keeps the preset
      {address, 0xAD, "LDA", "FWD", 0, kBank00, 2, 3, "00 00 00", {"Undefined label in FWD"}},
      // a suffix decides the size in both passes
      {address, 0xAD, "LDA.B", "FWD", 0, kBank00, 1, 2, "A5 00", {}},
      {address, 0xAD, "LDA.L", "FWD", 0, kBank00, 1, 4, "AF 00 00 00", {}},
      // the indirect encoder sizes the operand by the value 0
      {indirect, 0xBA, "LDA", "(FWD)", W | L, kBank00, 1, 2, "B2 00", {}, "FWD"},
  });
  // clang-format on
}

// Widths are tried from narrow to wide as for addresses, but a value that fits none leaves two
// bytes whatever width was open: JMP ($123456) under D | L has size 2, not 3. With a suffix the
// failed statement keeps the suffix's width. The closed-width message has the same wording for
// ".B" and ".W", and only ".L" adds "long".
TEST(OperandEncoding, IndirectTriesEachWidthInTurn) {
  // clang-format off
  runCases({
      {indirect, 0xBA, "LDA", "($12)", W | L, kBank00, 2, 2, "B2 12", {}, "$12"},
      {indirect, 0xBA, "LDA", "($1234)", W | L, kBank00, 2, 2, "00 00", {kOut + "($1234)"}, "$1234"},
      {indirect, 0xBA, "lda", "($1234),y", W | L, kBank00, 2, 2, "00 00", {kOut + "($1234),y"}, "$1234"},
      {indirect, 0x6C, "JMP", "($12)", D | L, kBank00, 2, 3, "6C 12 00", {}, "$12"},
      {indirect, 0x6C, "JMP", "($123456)", D | L, kBank00, 2, 2, "00 00", {kOut + "($123456)"}, "$123456"},
      {indirect, 0x6C, "JMP", "($12)", 0, kBank00, 2, 2, "64 12", {}, "$12"},
      {indirect, 0x6C, "JMP", "($123456)", 0, kBank00, 2, 4, "6E 56 34 12", {}, "$123456"},
      // suffixes, with the indirect messages
      {indirect, 0xBA, "LDA.B", "($12)", W | L, kBank00, 2, 2, "B2 12", {}, "$12"},
      {indirect, 0xBA, "LDA.B", "($1234)", W | L, kBank00, 2, 2, "00 00", {kOut + "($1234), requires $00-$FF"}, "$1234"},
      {indirect, 0xBA, "LDA.W", "($12)", W | L, kBank00, 2, 3, "00 00 00",
       {"Direct indirect addressing not valid for LDA.W"}, "$12"},
      {indirect, 0xBA, "LDA.L", "($12)", W | L, kBank00, 2, 4, "00 00 00 00",
       {"Direct indirect long addressing not valid for LDA.L"}, "$12"},
      {indirect, 0x6C, "jmp.b", "($12)", D | L, kBank00, 2, 2, "00 00",
       {"Direct indirect addressing not valid for jmp.b"}, "$12"},
      {indirect, 0x6C, "JMP.W", "($12)", D | L, kBank00, 2, 3, "6C 12 00", {}, "$12"},
      {indirect, 0x6C, "JMP.W", "($10000)", D | L, kBank00, 2, 3, "00 00 00",
       {kOut + "($10000), requires $0000-$FFFF"}, "$10000"},
      {indirect, 0x6C, "JMP.L", "($1000000)", 0, kBank00, 2, 4, "00 00 00 00",
       {kOut + "($1000000), requires $000000-$FFFFFF"}, "$1000000"},
  });
  // clang-format on
}

}  // namespace
