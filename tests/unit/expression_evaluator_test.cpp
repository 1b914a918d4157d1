// Evaluation of operand expressions: numbers, the location counter, labels,
// products, quotients and sums, byte selection and the back label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "expr/expression_evaluator.h"
#include "labels/label_table.h"
#include "output/listing_output.h"
#include "support/test_support.h"

namespace {

constexpr int32_t kLocation = 0x8123;   // 33059
constexpr int32_t kBackLabel = 0x8050;  // 32848
constexpr int32_t kMin = -2147483647 - 1;

struct EvalCase {
  std::string expression;
  int32_t value;
  int undefined = 0;  // undefinedCount afterwards
};

// A fresh state in the given pass, with a few labels and the counters set.
void prepare(int pass) {
  state.pass.number = static_cast<uint8_t>(pass);
  state.pass.location = kLocation;
  state.run.backLabel = kBackLabel;
  state.pass.input.setLineNumber(1);
  addLabel("LOOP", 0x8010, 1);
  addLabel("START", 0x8000, 1);
  addLabel("END", 0x8100, 1);
  addLabel("X", -5, 1);
  addLabel("A.B", 7, 1);
  addLabel("A,B", 9, 1);
  addLabel("_TMP", 3, 1);
  addLabel("ABCDEFGHIJKLMNOPQR", 18, 1);
  addLabel("LATE", 40, 129);  // a provisional value is used like any other
}

void expectCases(const std::vector<EvalCase>& cases) {
  for (const EvalCase& c : cases) {
    SCOPED_TRACE("expression \"" + c.expression + "\"");
    state.line.undefinedCount = 77;  // evaluate starts it again from 0
    EXPECT_EQ(evaluate(c.expression), c.value);
    EXPECT_EQ(state.line.undefinedCount, c.undefined);
  }
}

TEST(ExpressionEvaluator, Numbers) {
  AssemblerFixture fx;
  prepare(1);
  expectCases({
      {"", 0},
      {"0", 0},
      {"123", 123},
      {"$FF", 255},
      {"$ff", 255},
      {"$", 0},
      {"$1G", 15},                 // a foreign digit counts as -1 at its place
      {"$123456789", 0x23456789},  // only the last eight digits count
      {"$FFFFFFFF", -1},
      {"%1010", 10},
      {"%", 0},
      {"%12", 12},  // "%1" is 1, and the "2" directly after it is a digit of that operand
      {"$10+%101", 21},
      {"$10*2", 32},
      {"$10-1", 15},
      {"4294967296", 0},  // beyond 32 bits an operand reads as 0
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", kMin},
      {"2147483647+1", kMin},
      {"65536*65536", 0},  // products keep the low 32 bits
      {"$7FFFFFFF*2", -2},
      {"5ABC", 0, 0},  // begins with a digit: no name
      {"1 +2", 2},     // "1 " does not read as a number
      {"1+ 2", 3},     // leading spaces do
      {" 7", 7},
  });
}

TEST(ExpressionEvaluator, OperatorsAndTheirOrder) {
  AssemblerFixture fx;
  prepare(1);
  expectCases({
      {"2+3*4", 14},
      {"8/2*2", 2},  // products before quotients
      {"100/10*2", 5},
      {"10/3*3", 1},
      {"10-2-3", 5},
      {"7-2*3", 1},
      {"-7/2", -3},  // truncated toward zero
      {"7/-2", -3},
      {"-+2", 2},
      {"1+<2", 1},  // "<" inside the text ends a name and spoils its operand
      {"1+>2", 1},
  });
}

TEST(ExpressionEvaluator, SignsAfterAnOperator) {
  AssemblerFixture fx;
  prepare(1);
  expectCases({
      {"2*-3", -6},
      {"6/-2", -3},
      {"5--3", 8},
      {"-2*-3", 6},
      {"1+2*-3", -5},
      {"2*--3", 6},
      {"6/-$2", -3},
      {"2*-LOOP", -2 * 0x8010},
      {"LOOP*-1", -0x8010},
      {"-LOOP", -0x8010},
      {"1-X", 6},  // X is -5
      {"X+1", -4},
      {"2*X", -10},
      {"X*2", -10},
      {"-X*-2", -10},
  });
}

TEST(ExpressionEvaluator, LocationCounter) {
  AssemblerFixture fx;
  prepare(1);
  expectCases({
      {"*", kLocation},  // as in "BRA *"
      {"*+2", kLocation + 2},
      {"2+*", kLocation + 2},
      {"*-2", kLocation - 2},
      {"*/2", kLocation / 2},
      {"2**", 2 * kLocation},
      {"X-*", -5 - kLocation},
      {"LOOP-*", 0x8010 - kLocation},
      {"*-*", 0},
      {"-*", -kLocation},
      {"-*-2", -kLocation - 2},
      {"*-LOOP", kLocation - 0x8010},
  });
}

TEST(ExpressionEvaluator, LabelsAndByteSelection) {
  AssemblerFixture fx;
  prepare(1);
  expectCases({
      {"LOOP", 32784},
      {"loop", 32784},  // names are compared without regard to case
      {"<LOOP", 16},
      {">LOOP", 128},
      {"END-START", 256},
      {"A.B", 7},  // "." and "," are no separators
      {"A,B", 9},
      {"_TMP*2", 6},
      {"ABCDEFGHIJKLMNOPQRST", 0, 1},  // every character counts
      {"ABCDEFGHIJKLMNOPQR", 18},
      {"LATE+1", 41},
      {"<$1234", 0x34},
      {">$1234", 0x12},
      {">$123456", 0x34},
      {"<>$1234", 0x34},  // the low byte wins
      {"<-1", 255},
      {">-1", 255},
      {"<$FFFF", 255},
      {"<", 0},
      {">", 0},
      {"-", kBackLabel},
      {"<-", 0},  // the back label is only the whole text
      {"-+2", 2},
      {"FOO+BAR", 0, 2},
      {"-FOO", 0, 1},
      {"LOOP+NOWHERE+1", 0x8011, 1},
      {"A;B", 0, 1},
  });
}

TEST(ExpressionEvaluator, WorkingTextIsCutAt255Characters) {
  AssemblerFixture fx;
  prepare(1);
  state.pass.location = 0x8000;  // "*" becomes the five digits "32768"
  std::string ones;
  for (int i = 0; i < 126; ++i) ones += "1+";
  // 253 characters; "*" grows to 257 and loses its last two digits: 126 + 327.
  expectCases({{ones + "*", 126 + 327}});
  // An expression longer than 255 characters is cut before it is evaluated.
  std::string sum;
  for (int i = 0; i < 200; ++i) sum += "1+";
  expectCases({{sum, 128}});
}

TEST(ExpressionEvaluator, DivisionByZeroGivesZeroAndIsReportedInPass2) {
  const std::string order = "Multiplication is done before division: A/B*C means A/(B*C)";
  const struct {
    const char* expression;
    int32_t value;
    bool productAfterQuotient = false;  // warned of before the division
  } cases[] = {
      {"6/0", 0}, {"LOOP/0", 0}, {"6/", 0}, {"1+6/0", 1}, {"6/0*5", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    AssemblerFixture fx;
    prepare(1);
    EXPECT_EQ(evaluate(c.expression), c.value);
    EXPECT_TRUE(fx.takeMessages().empty());
    state.pass.number = 2;
    EXPECT_EQ(evaluate(c.expression), c.value);
    std::vector<std::string> expected{"Division by zero"};
    if (c.productAfterQuotient) expected.insert(expected.begin(), order);
    EXPECT_EQ(fx.takeMessages(), expected);
  }
  AssemblerFixture fx;
  prepare(2);
  EXPECT_EQ(evaluate("-2147483648/-1"), kMin);
  EXPECT_EQ(evaluate("$80000000/-1"), kMin);
  EXPECT_EQ(evaluate("-2147483648/1"), kMin);
  EXPECT_TRUE(fx.takeMessages().empty());
}

TEST(ExpressionEvaluator, UndefinedNamesAreReportedInPass2Only) {
  using Messages = std::vector<std::string>;
  const struct {
    const char* expression;
    int32_t value;
    Messages pass2;
    // clang-format off
  } cases[] = {
      {"NOWHERE", 0, {"Undefined label in NOWHERE"}},
      {"FOO+BAR", 0, {"Undefined label in BAR", "Undefined label in FOO"}},
      {"-FOO+3", 3, {"Undefined label in FOO"}},
      {"<FOO", 0, {"Undefined label in FOO"}},
      {"A.C*2", 0, {"Undefined label in A.C"}},
      {"LOOP", 0x8010, {}},
      {"5ABC", 0, {"Digit not valid in number 5ABC"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    AssemblerFixture fx;
    prepare(1);
    EXPECT_EQ(evaluate(c.expression), c.value);
    EXPECT_EQ(fx.takeMessages(), Messages{});
    state.pass.number = 2;
    EXPECT_EQ(evaluate(c.expression), c.value);
    size_t undefined = 0;
    for (const std::string& m : c.pass2) undefined += m.starts_with("Undefined") ? 1 : 0;
    EXPECT_EQ(state.line.undefinedCount, undefined);
    EXPECT_EQ(fx.takeMessages(), c.pass2);
  }
}

TEST(ExpressionEvaluator, ForwardReferenceCountsAsZeroInPass1) {
  AssemblerFixture fx;
  prepare(1);
  EXPECT_EQ(evaluate("FWD+2"), 2);
  EXPECT_EQ(state.line.undefinedCount, 1);
  EXPECT_TRUE(fx.takeMessages().empty());
  addLabel("FWD", 0x8040, 1);
  state.pass.number = 2;
  EXPECT_EQ(evaluate("FWD+2"), 0x8042);
  EXPECT_EQ(state.line.undefinedCount, 0);
  EXPECT_TRUE(fx.takeMessages().empty());
}

TEST(ExpressionEvaluator, DecidedFormsInStatements) {
  // The forms that a sign after an operator or a lone "*" take, as the
  // encoders and data directives see them (pass 2, at $8000).
  const struct {
    const char* line;
    const char* code;
    std::vector<std::string> messages;
    // clang-format off
  } cases[] = {
      {" BRA *", "80 FE", {}},          // branches to itself
      {" LDA #2*-3", "A9 FA", {}},      // -6
      {" DCB 6/-2,5--3,-2*-3", "FD 08 06", {}},
      {" DCW $9000-*", "00 10", {}},    // $9000 minus the location $8000
      {" LDA #1/0", "A9 00", {"Division by zero"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    AssemblerFixture fx;
    state.pass.location = 0x8000;
    state.pass.input.setLineNumber(1);
    EXPECT_EQ(fx.statement(c.line, 2), c.messages);
    std::string code(codeText().view());
    while (!code.empty() && code.back() == ' ') code.pop_back();
    EXPECT_EQ(code, c.code);
  }
}

TEST(ExpressionEvaluator, ReadNumber) {
  const struct {
    const char* text;
    int32_t value;
    // clang-format off
  } cases[] = {
      {"", 0},       {"+", 0},       {"-", 0},          {"12", 12},
      {"+12", 12},   {"-12", -12},   {"  -12", -12},    {"12 ", 0},
      {"1x", 0},     {"- 1", 0},     {"--1", 0},        {"2147483647", 2147483647},
      {"-2147483648", kMin},         {"2147483648", 0}, {"-2147483649", 0},
      {"99999999999999999999", 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readNumber(c.text), c.value);
  }
}

}  // namespace
