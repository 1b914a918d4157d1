// Pass 2 output of one line: the column layout of the listing line, where the
// listing and line-number lines go for each option, and the object bytes of
// the statement.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "output/listing_output.h"
#include "support/test_support.h"

namespace {

struct LayoutCase {
  int32_t lineNumber;
  int32_t location;
  const char* code;
  const char* label;
  const char* operation;
  const char* operand;
  const char* comment;
  const char* expected;
};

TEST(ListingOutput, ColumnLayout) {
  const LayoutCase cases[] = {
      {1, 0x008000, "A9 05", "LOOP", "LDA", "#$05", " init",
       "     1 008000  A9 05         LOOP            LDA    #$05            ;  init"},
      // An empty line: number, location and 55 spaces.
      {3, 0x008003, "", "", "", "", "", "     3 008003                                                       "},
      {7, 0x008010, "", "", "", "", "note",
       "     7 008010                                                       ; note"},
      // A field that fills its width runs straight into the next one.
      {2, 0x008000, "EA", "ABCDEFGHIJKLMNOP", "NOP", "", "",
       "     2 008000  EA            ABCDEFGHIJKLMNOPNOP                    "},
      {5, 0x008000, "", "", "LDA.W", "LONGOPERANDTEXT_17X", "c",
       "     5 008000                                LDA.W  LONGOPERANDTEXT_17X; c"},
      // A longer code text is written in full and pushes the rest right.
      {4, 0x008000, "01 02 03 04 05 ", "T", "DCB", "1,2,3,4,5", "",
       "     4 008000  01 02 03 04 05   T               DCB    1,2,3,4,5       "},
      {1234567, 0x018000, "", "X", "", "", "", "1234567 018000                X                                      "},
      {999999, 0x018000, "", "X", "", "", "", "999999 018000                X                                      "},
      {100000, 0x0, "", "", "", "", "", "100000 000000                                                       "},
      {0, 0x0F0F0F, "", "", "", "", "", "     0 0F0F0F                                                       "},
      // Only the low 24 bits of the location are shown.
      {9, 0x1008002, "", "", "", "", "", "     9 008002                                                       "},
      {10, 0x00ABCD, "", "lower:", "nop", "", "",
       "    10 00ABCD                lower:          nop                    "},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.expected);
    AssemblerFixture fx;
    state.pass.input.setLineNumber(c.lineNumber);
    state.pass.location = c.location;
    setCodeText(c.code);
    state.line.labelField = c.label;
    state.line.operationField = c.operation;
    state.line.operandField = c.operand;
    state.line.commentField = c.comment;
    char line[kListingLineRoom];
    EXPECT_EQ(std::string(line, formatListingLine(line)), c.expected);
  }
}

TEST(ListingOutput, LongestLineFitsItsBuffer) {
  // Every field a whole text long and the longest line number: nothing is
  // cut, and the fields follow each other with no padding left.
  AssemblerFixture fx;
  std::string code;
  for (int i = 0; i < kCodeTextBytes; ++i) code += "CC ";
  const std::string label(255, 'L'), operation(255, 'O'), operand(255, 'P'), comment(255, 'R');
  state.pass.input.setLineNumber(INT32_MIN);
  state.pass.location = 0x7FFFFFFF;
  setCodeText(code);
  state.line.labelField = Text(label);
  state.line.operationField = Text(operation);
  state.line.operandField = Text(operand);
  state.line.commentField = Text(comment);
  const std::string expected = "-2147483648 FFFFFF  " + code + "  " + label + operation + operand + "; " + comment;
  ASSERT_EQ(code.size(), 255u);
  ASSERT_EQ(expected.size() + 2, kListingLineCapacity);
  char line[kListingLineRoom];
  EXPECT_EQ(std::string(line, formatListingLine(line)), expected);
}

// The output files of one emitLine call.
struct Emitted {
  std::string screen, listing, object;
};

Emitted emit(const TempDir& dir) {
  state.run.screen.create(dir.file("screen"));
  state.run.objectFile.create(dir.file("object"));
  if (state.run.optSaveListing) state.run.listingFile.create(dir.file("listing"));
  emitLine();
  state.run.screen.close();
  state.run.objectFile.close();
  if (state.run.optSaveListing) state.run.listingFile.close();
  placeOutputs();
  return {dir.read("screen"), dir.read("listing"), dir.read("object")};
}

TEST(ListingOutput, WhereTheLinesGo) {
  const std::string listed = "    12 008123  EA                            NOP                    \r\n";
  const std::string numbered = "    12 008123\r\n";
  struct OptionCase {
    bool s, l, hash;
    std::string screen, listing;
  };
  const OptionCase cases[] = {
      {false, false, false, "", ""},         {true, false, false, listed, ""},   {false, true, false, "", listed},
      {true, true, false, listed, listed},   {false, false, true, numbered, ""}, {true, false, true, listed, ""},
      {false, true, true, numbered, listed},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(std::string("S ") + (c.s ? "on" : "off") + ", L " + (c.l ? "on" : "off") + ", # " +
                 (c.hash ? "on" : "off"));
    AssemblerFixture fx;
    TempDir dir;
    state.run.optShowListing = c.s;
    state.run.optSaveListing = c.l;
    state.run.optShowLineNumbers = c.hash;
    state.pass.input.setLineNumber(12);
    state.pass.location = 0x8123;
    state.line.operationField = "NOP";
    setCodeText("EA");
    state.line.size = 1;
    Emitted out = emit(dir);
    EXPECT_EQ(out.screen, c.screen);
    EXPECT_EQ(out.listing, c.listing);
    EXPECT_EQ(out.object, "\xEA");
  }
}

TEST(ListingOutput, ObjectBytesFromCodeText) {
  struct BytesCase {
    const char* code;
    int32_t size;
    bool emitCode;
    const char* bytes;
  };
  const BytesCase cases[] = {
      {"A9 05", 2, true, "A9 05"},
      {"A9 05 ", 2, true, "A9 05"},
      {"5C 56 34 12 ", 4, true, "5C 56 34 12"},
      // Only the first lineSize pairs are written.
      {"01 02 03", 2, true, "01 02"},
      // A size beyond the bytes put is made up with zeros.
      {"A9", 3, true, "A9 00 00"},
      {"", 2, true, "00 00"},
      // Statements that write their bytes themselves, or have none.
      {"A9 05", 2, false, ""},
      {"", 0, true, ""},
      {"A9", 0, true, ""},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.code + "\" size " + std::to_string(c.size));
    AssemblerFixture fx;
    TempDir dir;
    setCodeText(c.code);
    state.line.size = c.size;
    state.line.emitCode = c.emitCode;
    EXPECT_EQ(hexOf(emit(dir).object), c.bytes);
  }
}

// A data statement of more than 85 bytes: the object file receives every
// byte in order, the code column shows the first 85.
TEST(ListingOutput, DataStatementBeyond85Bytes) {
  AssemblerFixture fx;
  TempDir dir;
  std::string text;
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>((i % 2 ? 'a' : 'A') + i % 26));
  std::string line = "T DCB \"" + text + "\",1,2,$FF";
  state.pass.location = 0x8000;
  EXPECT_TRUE(fx.statement(line, 1).empty());
  state.pass.location = 0x8000;
  EXPECT_TRUE(fx.statement(line, 2).empty());
  ASSERT_EQ(state.line.size, 103);
  state.run.optSaveListing = true;
  Emitted out = emit(dir);
  EXPECT_EQ(out.object, text + "\x01\x02\xFF");
  std::string code = hexOf(text.substr(0, 85)) + " ";
  EXPECT_EQ(out.listing.substr(15, code.size() + 2), code + "  ");
}

}  // namespace
