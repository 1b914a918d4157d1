// The keys of a statement, the header directives of pass 0, the fixed order
// of tests that decides what a statement is, and the location advance after
// every line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "driver/statement_processing.h"
#include "labels/label_table.h"
#include "output/listing_output.h"
#include "support/test_support.h"
#include "text/line_splitter.h"

namespace {

const std::string kUnknown = "Unknown operator";

struct DispatchCase {
  const char* line;
  const char* label;  // the label that must be defined, or nullptr
  int32_t labelValue;
  const char* undefined;  // a label that must not be defined, or nullptr
  int32_t size;
  std::vector<std::string> messages;
};

TEST(StatementProcessing, DispatchOrder) {
  const int32_t here = 0x8123;
  const DispatchCase cases[] = {
      {"START ORG $8000", nullptr, 0, "START", 0, {}},
      {"START NOP", "START", here, nullptr, 1, {}},
      {"start nop", "START", here, nullptr, 1, {}},
      {"LOOP:", "LOOP", here, nullptr, 0, {}},
      {"LOOP", "LOOP", here, nullptr, 0, {}},
      {"LOOP::", "LOOP:", here, nullptr, 0, {}},
      // A word that no directive and no instruction takes: reported, no size.
      {"X FOOBAR", "X", here, nullptr, 0, {kUnknown}},
      {"X FOO", "X", here, nullptr, 1, {kUnknown}},
      {"X ABC.D", "X", here, nullptr, 1, {kUnknown}},
      {"X AB 5", "X", here, nullptr, 0, {kUnknown}},
      {"X ABCD 5", "X", here, nullptr, 0, {kUnknown}},
      {"X DCBX 1", "X", here, nullptr, 0, {kUnknown}},
      // The first three characters decide for ORG, NAM, COU, VER, INT, BIN,
      // PAD and EQU, and the label of such a line is not defined.
      {"X ORGANIZE", nullptr, 0, "X", 0, {}},
      {"X NAME Game", nullptr, 0, "X", 0, {}},
      {"X COUNT 3", nullptr, 0, "X", 0, {}},
      {"X VERSION 3", nullptr, 0, "X", 0, {}},
      {"X INTERRUPT", nullptr, 0, "X", 0, {}},
      {" INT 5", nullptr, 0, nullptr, 0, {}},
      {"X EQUATE 5", "X", 5, nullptr, 0, {}},
      {"X EQU $10", "X", 0x10, nullptr, 0, {}},
      {"X = 7", "X", 7, nullptr, 0, {}},
      // The whole key decides for the data and space directives.
      {"X DC 1", "X", here, nullptr, 1, {}},
      {"X DC.B 1,2", "X", here, nullptr, 2, {}},
      {"X DC.W 1", "X", here, nullptr, 2, {}},
      {"X dw 1", "X", here, nullptr, 2, {}},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.line);
    AssemblerFixture fx;
    state.pass.location = here;
    EXPECT_EQ(fx.statement(c.line, 1), c.messages);
    EXPECT_EQ(state.line.size, c.size);
    if (c.label) {
      int32_t i = findLabel(c.label);
      ASSERT_GE(i, 0) << c.label << " not defined";
      EXPECT_EQ(labelAt(i).nameView(), c.label);
      EXPECT_EQ(labelAt(i).value, c.labelValue);
    }
    if (c.undefined) {
      EXPECT_LT(findLabel(c.undefined), 0) << c.undefined << " defined";
    }
    EXPECT_EQ(state.run.labelCount, c.label ? 1 : 0);
  }
}

// "-" sets the back label in both passes and never enters the table.
TEST(StatementProcessing, BackLabel) {
  AssemblerFixture fx;
  for (int pass : {1, 2}) {
    state.run.backLabel = 0;
    state.pass.location = 0x8456;
    EXPECT_TRUE(fx.statement("- NOP", pass).empty());
    EXPECT_EQ(state.run.backLabel, 0x8456) << "pass " << pass;
  }
  EXPECT_EQ(state.run.labelCount, 0);
  EXPECT_LT(findLabel("-"), 0);
}

TEST(StatementProcessing, KeysDropOneColonOfTheLabel) {
  struct KeyCase {
    const char* line;
    const char* labelField;
    const char* labelKey;
    const char* operationKey;
    const char* operandKey;
  };
  const KeyCase cases[] = {
      {"loop: lda.w #$ab", "loop:", "LOOP", "LDA.W", "#$AB"},
      {"Loop:: nop", "Loop::", "LOOP:", "NOP", ""},
      {"x dcb \"ab\"", "x", "X", "DCB", "\"AB\""},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.line);
    AssemblerFixture fx;
    readFields(c.line);
    EXPECT_EQ(state.line.labelField.view(), c.labelField);
    EXPECT_EQ(state.line.labelKey.view(), c.labelKey);
    EXPECT_EQ(state.line.operationKey.view(), c.operationKey);
    EXPECT_EQ(state.line.operandKey.view(), c.operandKey);
  }
}

// Pass 0 reads the header values only; every other line does nothing.
TEST(StatementProcessing, HeaderDirectivesOfPassZero) {
  struct HeaderCase {
    const char* line;
    int32_t origin;
    const char* title;
    int country, version;
  };
  const HeaderCase cases[] = {
      {" ORG $9000", 0x9000, "TARNOVIQ", 1, 1},
      {" org $9000", 0x9000, "TARNOVIQ", 1, 1},
      {"START ORG $C000", 0xC000, "TARNOVIQ", 1, 1},
      {" ORG $123456", 0x123456, "TARNOVIQ", 1, 1},
      {" NAM My Game", 0x8000, "My Game", 1, 1},
      {" nam lower case", 0x8000, "lower case", 1, 1},
      {" COU 2", 0x8000, "TARNOVIQ", 2, 1},
      {" COU $102", 0x8000, "TARNOVIQ", 2, 1},
      {" VER 3", 0x8000, "TARNOVIQ", 1, 3},
      {" VER 0", 0x8000, "TARNOVIQ", 1, 0},
      // The whole key decides in pass 0.
      {" NAME Other", 0x8000, "TARNOVIQ", 1, 1},
      {"X ORGANIZE $9000", 0x8000, "TARNOVIQ", 1, 1},
      {" DS 10", 0x8000, "TARNOVIQ", 1, 1},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.line);
    AssemblerFixture fx;
    state.pass.location = 0x8000;
    EXPECT_TRUE(fx.statement(c.line, 0).empty());
    EXPECT_EQ(state.run.origin, c.origin);
    EXPECT_EQ(state.run.romTitle.view(), c.title);
    EXPECT_EQ(state.run.countryCode, c.country);
    EXPECT_EQ(state.run.versionCode, c.version);
    EXPECT_EQ(state.pass.location, 0x8000);
    EXPECT_EQ(state.run.labelCount, 0);
  }
}

// After every line of passes 1 and 2 the size is added and bit 15 forced on.
TEST(StatementProcessing, LocationAdvance) {
  struct AdvanceCase {
    const char* line;
    int32_t before, after;
  };
  const AdvanceCase cases[] = {
      {"T DCB 1,2,3", 0x00FFFE, 0x018001},
      {"T DCB 1,2", 0x00FFFE, 0x018000},
      {" NOP", 0x008000, 0x008001},
      {"", 0x001000, 0x009000},
      {"; only a comment", 0x001000, 0x009000},
      {" ORG $1000", 0x00A000, 0x00A000},
      {" LDA $123456", 0xFFFFFE, 0x1008002},
  };
  for (const AdvanceCase& c : cases) {
    SCOPED_TRACE(c.line);
    AssemblerFixture fx;
    state.pass.location = c.before;
    fx.statement(c.line, 1);
    EXPECT_EQ(state.pass.location, c.after);
  }
}

// The per-line results are reset before each statement.
TEST(StatementProcessing, LineStateIsResetBeforeEachLine) {
  AssemblerFixture fx;
  state.pass.location = 0x8000;
  state.line.emitCode = false;
  state.line.size = 99;
  setCodeText("FF FF");
  fx.statement("LABEL", 1);
  EXPECT_TRUE(state.line.emitCode);
  EXPECT_EQ(state.line.size, 0);
  EXPECT_EQ(state.line.code.count, 0);
  EXPECT_EQ(state.pass.location, 0x8000);
}

// Pass 2 takes a line's fields from pass 1's record only when it reads the
// same line at that place; any other line there is split on its own.
TEST(StatementProcessing, PassTwoSplitsAgainALineThatDiffersFromPassOne) {
  struct Case {
    const char* pass1;
    const char* pass2;
    const char* label;
    const char* operation;
    const char* operand;
  };
  const Case cases[] = {
      {"A LDA #1 ;c", "A LDA #1 ;c", "A", "LDA", "#1"},
      {"A LDA #1 ;c", "B LDX #2 ;d", "B", "LDX", "#2"},  // same length, other text
      {"A LDA #1", "LONGER LDA #1", "LONGER", "LDA", "#1"},
      {"LONGER LDA #1", "A LDA #1", "A", "LDA", "#1"},
      {"A LDA #1", "A\tLDA #1", "A", "LDA", "#1"},
      {"NAM MY GAME", "NAM MY GAME", "", "NAM", "MY GAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pass1) + " / " + c.pass2);
    AssemblerFixture fx;
    state.pass.lineCount = 1;
    fx.statement(c.pass1, 1);
    fx.statement(c.pass2, 2);
    EXPECT_EQ(state.line.labelField.view(), c.label);
    EXPECT_EQ(state.line.operationField.view(), c.operation);
    EXPECT_EQ(state.line.operandField.view(), c.operand);
    EXPECT_EQ(state.line.operationKey.view(), c.operation);
  }
}

}  // namespace
