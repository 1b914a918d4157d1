// DCB / DC.B / DB / DC and DCW / DC.W / DW: cutting the operand into items,
// string and numeric items, the range message, and the size in both passes.
#include <gtest/gtest.h>

#include <string>

#include "base/assembler_state.h"
#include "labels/label_table.h"
#include "output/listing_output.h"
#include "support/test_support.h"

namespace {

const std::string kTooLarge = "Data size too large, truncating";

struct DataCase {
  const char* line;
  const char* bytes;  // codeText of pass 2, without the trailing space
  int size;
  bool tooLarge;
};

// codeText without its trailing space, so that it compares with a plain list.
std::string codeWithoutTrailingSpace() {
  std::string code(codeText().view());
  if (!code.empty() && code.back() == ' ') code.pop_back();
  return code;
}

// Every line carries a label, so that the operand stays as written (a
// mnemonic standing first loses the first space of its operand, and "DB" or
// "DW" standing first is a label).
TEST(DataDefinition, ItemsBytesAndMessages) {
  const DataCase cases[] = {
      {"T DCB 1,2,3", "01 02 03", 3, false},
      {"T DCB \"Hi\",0", "48 69 00", 3, false},
      {"T DCB \"aB\"", "61 42", 2, false},
      {"T DCB \"a,b\"", "61 2C 62", 3, false},
      {"T DCW $1234,\"AB\"", "34 12 41 42", 4, false},
      {"T DCB -1", "FF", 1, false},
      {"T DCB 255", "FF", 1, false},
      {"T DCB -128", "80", 1, false},
      {"T DCB 256", "00", 1, true},
      {"T DCB -129", "7F", 1, true},
      {"T DCW -1", "FF FF", 2, false},
      {"T DCW 65535", "FF FF", 2, false},
      {"T DCW -32768", "00 80", 2, false},
      {"T DCW 65536", "00 00", 2, true},
      {"T DCW -32769", "FF 7F", 2, true},
      {"T DCW $12345", "45 23", 2, true},
      {"T DCB 1 ,  2", "01 02", 2, false},
      {"T DCB \" a \"", "20 61 20", 3, false},
      {"T DCB \"ab\"cd", "61 62", 2, false},
      {"T DCB \"\"", "", 0, false},
      {"T DCB 1,\"ab", "01", 1, false},
      {"T DCB", "00", 1, false},
      {"T DCW", "00 00", 2, false},
      {"T DCB 1,,2", "01 00 02", 3, false},
      {"T DCB 1,", "01 00", 2, false},
      {"T DCB ,5", "00 05", 2, false},
      // Items are expressions, and a string keeps its own case.
      {"T DCB 2*3+1,\"xY\"", "07 78 59", 3, false},
      // Every spelling of the two directives.
      {"T DC.B 1", "01", 1, false},
      {"T DB 1", "01", 1, false},
      {"T DC 1", "01", 1, false},
      {"T dcb 1", "01", 1, false},
      {"T DC.W 1", "01 00", 2, false},
      {"T DW 1", "01 00", 2, false},
  };
  for (const DataCase& c : cases) {
    SCOPED_TRACE(c.line);
    AssemblerFixture fx;
    for (int pass : {1, 2}) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      state.pass.location = 0x8000;
      std::vector<std::string> messages = fx.statement(c.line, pass);
      EXPECT_EQ(state.line.size, c.size);
      EXPECT_EQ(codeWithoutTrailingSpace(), pass == 2 ? c.bytes : "");
      EXPECT_TRUE(state.line.emitCode);
      if (c.tooLarge)
        EXPECT_EQ(messages, std::vector<std::string>{kTooLarge});
      else
        EXPECT_TRUE(messages.empty());
    }
  }
}

// A single quote neither opens a string nor keeps a comma from separating.
TEST(DataDefinition, SingleQuoteIsNoStringDelimiter) {
  AssemblerFixture fx;
  fx.statement(" DCB ',2,'", 2);
  EXPECT_EQ(state.line.size, 3);
  EXPECT_EQ(std::string(codeText().view()).substr(3, 2), "02");
}

TEST(DataDefinition, OneMessagePerItemOutOfRange) {
  AssemblerFixture fx;
  for (int pass : {1, 2})
    EXPECT_EQ(fx.statement("T DCB 300,1,-200", pass), (std::vector<std::string>{kTooLarge, kTooLarge}));
  EXPECT_EQ(codeWithoutTrailingSpace(), "2C 01 38");
}

TEST(DataDefinition, OperandKeyIsLeftAsItWas) {
  AssemblerFixture fx;
  fx.statement(" DCB \"ab\",1", 2);
  EXPECT_EQ(state.line.operandKey.view(), "\"AB\",1");
  EXPECT_EQ(state.line.operandField.view(), "\"ab\",1");
}

TEST(DataDefinition, LabelTakesTheAddressOfTheFirstByte) {
  AssemblerFixture fx;
  state.pass.location = 0x8123;
  fx.statement("TABLE DCB 1,2", 1);
  int32_t i = findLabel("TABLE");
  ASSERT_GE(i, 0);
  EXPECT_EQ(labelAt(i).value, 0x8123);
}

// A forward label counts as 0 in pass 1 and takes its value in pass 2; the
// size does not change.
TEST(DataDefinition, SizeDoesNotDependOnValues) {
  AssemblerFixture fx;
  state.pass.location = 0x8000;
  EXPECT_TRUE(fx.statement(" DCW LATER,1", 1).empty());
  EXPECT_EQ(state.line.size, 4);
  addLabel("LATER", 0x9ABC, kLabelConfirmed);
  fx.statement(" DCW LATER,1", 2);
  EXPECT_EQ(state.line.size, 4);
  EXPECT_EQ(codeWithoutTrailingSpace(), "BC 9A 01 00");
}

// More bytes than codeText can carry: the size counts them all, codeText
// shows the first 85.
TEST(DataDefinition, MoreThan85Bytes) {
  AssemblerFixture fx;
  std::string text(120, 'Z');
  fx.statement(" DCB \"" + text + "\"", 2);
  EXPECT_EQ(state.line.size, 120);
  std::string expected;
  for (int i = 0; i < 85; ++i) expected += "5A ";
  expected.pop_back();
  EXPECT_EQ(codeWithoutTrailingSpace(), expected);
}

}  // namespace
