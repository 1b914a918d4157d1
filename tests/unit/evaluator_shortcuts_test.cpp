// evaluate takes shorter roads for plain expressions; every one of them must
// give what the rewriting steps give: the value, the count of undefined
// names, the messages in their order and the marks left on label entries.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "expr/expression_evaluator.h"
#include "labels/label_table.h"
#include "support/test_support.h"

namespace {

// All that one evaluation leaves behind, so that two evaluators can be compared on side effects as
// well as on the value. marks holds readBeforeConfirmed of each label, in table order.
struct Outcome {
  int32_t value;
  int undefined;
  std::vector<std::string> messages;
  std::vector<bool> marks;
  bool operator==(const Outcome&) const = default;
};

// NOWHERE is never given to addLabel, so expressions that use it exercise the undefined count.
const char* const kNames[] = {"ZERO", "ONE", "NEG", "BIG", "MIN", "MAX", "LOOP.X", "_U", "PROV", "NOWHERE", "zp"};

// The values sit where arithmetic is delicate: zero as a divisor, a negative number, and both ends
// of int32_t, where a negation or one more step leaves the range. BIG has four different bytes, so
// taking the wrong one changes the result.
void defineLabels() {
  addLabel("ZERO", 0, 1);
  addLabel("ONE", 1, 1);
  addLabel("NEG", -5, 1);
  addLabel("BIG", 0x12345678, 1);
  addLabel("MIN", INT32_MIN, 1);
  addLabel("MAX", INT32_MAX, 1);
  addLabel("LOOP.X", 0x8010, 2);
  addLabel("_U", 255, 1);
  addLabel("PROV", 7, 129);
  addLabel("ZP", 0x12, 1);
}

// Evaluates the text once and collects its effects. Both evaluators work on the same global state
// and label table, so each call must start from the same point for the outcomes to be comparable.
Outcome run(AssemblerFixture& fx, int32_t (*evaluator)(std::string_view), const std::string& text, int pass) {
  // Without this reset, marks set by the first evaluator would still be there for the second and
  // hide one that it failed to set.
  for (int32_t i = 0; i < state.run.labelCount; ++i) labelAt(i).readBeforeConfirmed = false;
  state.pass.number = static_cast<uint8_t>(pass);
  Outcome o;
  o.value = evaluator(text);
  o.undefined = state.line.undefinedCount;
  // Taking the messages also clears them, so the next outcome holds only its own.
  o.messages = fx.takeMessages();
  for (int32_t i = 0; i < state.run.labelCount; ++i) o.marks.push_back(labelAt(i).readBeforeConfirmed);
  return o;
}

// One draw in eight gives "*"; the rest split evenly between names and numbers. The numbers lie
// around the 31 and 32 bit limits, and some carry leading zeros, so that a long text can still
// mean a small value such as 2.
std::string randomOperand(std::mt19937& rng) {
  static const char* const numbers[] = {"0",
                                        "1",
                                        "7",
                                        "255",
                                        "2147483647",
                                        "2147483648",
                                        "4294967296",
                                        "$FF",
                                        "$ffff",
                                        "$FFFFFFFF",
                                        "$80000000",
                                        "$7FFFFFFF",
                                        "$0",
                                        "%101",
                                        "%11111111111111111111111111111111",
                                        "%0",
                                        "12",
                                        "$1234",
                                        "65536",
                                        "3",
                                        "0000000000002",
                                        "000000000004294967296",
                                        "00000000000000000000000000001"};
  if (rng() % 8 == 0) return "*";  // the location counter, or an operator beside another
  if (rng() % 2 == 0) return kNames[rng() % (sizeof kNames / sizeof kNames[0])];
  return numbers[rng() % (sizeof numbers / sizeof numbers[0])];
}

// Builds an optional "<" or ">", an optional minus, then one to six operands with joins between
// them. Many results are malformed on purpose: the two evaluators must agree on those too.
std::string randomExpression(std::mt19937& rng) {
  static const char* const joins[] = {"+", "-", "*", "/", "*-", "/-", "--", "+-", "-+", "**", " ", ""};
  std::string text;
  if (rng() % 4 == 0) text += (rng() % 2 == 0) ? "<" : ">";
  if (rng() % 4 == 0) text += "-";
  int operands = 1 + static_cast<int>(rng() % 6);
  for (int k = 0; k < operands; ++k) {
    // Two times in three only the first six joins can be drawn, otherwise all twelve. The empty
    // join runs operands together: "12" and "7" become the number 127, "ONE" and "7" the name
    // ONE7.
    if (k > 0) text += joins[rng() % (rng() % 3 == 0 ? 12 : 6)];
    text += randomOperand(rng);
  }
  // One expression in ten ends in an operator with nothing after it, such as "7+".
  if (rng() % 10 == 0) text += joins[rng() % 4];
  return text;
}

TEST(EvaluatorShortcuts, AgreeWithTheRewritingSteps) {
  AssemblerFixture fx;
  defineLabels();
  state.pass.location = 0x8123;
  // The fixed seed gives the same generator sequence on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  const std::vector<std::string> fixed = {
      "1+2*3", "8/2*2", "100/10*2", "10/3*3", "-7/2", "2*-3", "6/-2", "-2*-3", "5-$FFFFFFFF", "2*-$FFFFFFFF", "1-NEG",
      "NEG*2", "2*NEG", "-MIN", "MIN/-1", "6/ZERO", "6/0/0", "NOWHERE+BIG/X", "A-B-C", "<BIG+1", ">BIG-1", "ZP+4*4",
      "LOOP.X-2", "-%1-%1", "1+0000000000002", "1+00000000002147483647", "2*-0000000000003",
      // the location counter, and "*" that is none
      "*", "-*", "<*", ">*+1", "*+1", "*-3", "*/2", "*--3", "ONE-*-3", "ONE-*", "ONE+*", "ONE/*", "6/-*", "ONE-*/3",
      "2*-*", "2*-*+1", "ONE+*-3", "2**", "2**3", "**", "*2", "ONE+*5", "ONE+**3", "*ONE", "ONE**-2", "-*-*",
      // texts that warn in pass 2
      "$8G", "%10000002", "12O", "0X80", "BIG/1024*4", "4294967296", "1+4294967296", "-$FFFFFFFF", "12 34"};
  // The fixed texts take the first rounds and 20000 random ones follow, so adding a fixed text
  // does not cost a random round.
  for (int round = 0; round < 20000 + static_cast<int>(fixed.size()); ++round) {
    std::string text =
        round < static_cast<int>(fixed.size()) ? fixed[static_cast<size_t>(round)] : randomExpression(rng);
    for (int pass : {1, 2}) {
      SCOPED_TRACE("\"" + text + "\" in pass " + std::to_string(pass));
      // The same text goes through both evaluators in the same pass. The fields are asserted one
      // at a time, so a failure shows which effect differs, and the trace above gives the text and
      // the pass.
      Outcome shortcut = run(fx, evaluate, text, pass);
      Outcome reference = run(fx, evaluateByRewriting, text, pass);
      ASSERT_EQ(shortcut.value, reference.value);
      ASSERT_EQ(shortcut.undefined, reference.undefined);
      ASSERT_EQ(shortcut.messages, reference.messages);
      ASSERT_EQ(shortcut.marks, reference.marks);
    }
  }
}

}  // namespace

namespace {

// Operands that warn in pass 2 mixed with plain ones: both roads give the
// same warnings, in the same order.
TEST(EvaluatorShortcuts, AgreeOnWarnings) {
  AssemblerFixture fx;
  defineLabels();
  state.pass.location = 0x8123;
  std::mt19937 rng(2024);
  // About half of these are malformed or too large for 32 bits, so one expression often holds
  // several doubtful operands and the order of their warnings is put to the test.
  static const char* const operands[] = {"$8G", "%102", "%1X", "12O",       "0X80", "(1",         "2)", "1|2",
                                         "ONE", "NEG",  "7",   "$FFFFFFFF", "%1",   "4294967296", "*",  "0"};
  static const char* const joins[] = {"+", "-", "*", "/", "*-", "/-"};
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    // One to four operands; a single one checks an operand's warning without any operator around
    // it.
    int count = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < count; ++k) {
      if (k > 0) text += joins[rng() % (sizeof joins / sizeof joins[0])];
      text += operands[rng() % (sizeof operands / sizeof operands[0])];
    }
    SCOPED_TRACE("\"" + text + "\"");
    Outcome shortcut = run(fx, evaluate, text, 2);
    Outcome reference = run(fx, evaluateByRewriting, text, 2);
    ASSERT_EQ(shortcut.value, reference.value);
    // Messages are compared as whole lists, so a missing, repeated or swapped warning fails even
    // when the values agree.
    ASSERT_EQ(shortcut.messages, reference.messages);
  }
}

}  // namespace
