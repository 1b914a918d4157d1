// Defining labels across the passes: locations and equates, duplicates,
// provisional values, the back label, and the label file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "expr/expression_evaluator.h"
#include "labels/label_definition.h"
#include "labels/label_table.h"
#include "output/label_file.h"
#include "support/test_support.h"

namespace {

// The location counter is given by hand for each line, so a case can place a label anywhere
// without depending on how many bytes the earlier statements take.
struct Line {
  const char* text;
  int32_t location;        // in pass 1
  // A negative value means "as in pass 1", which leaves 0 usable as a real location. LOOP in the
  // first case moves from 0x8000 to 0x8003 this way.
  int32_t location2 = -1;  // in pass 2, when it differs
};

// A copy of one table entry in plain types, so that a whole table can be compared with a single
// ==, order included.
struct Entry {
  std::string name;
  int32_t value;
  // In the cases below 1 is a value settled in pass 1, 129 a provisional one and 2 one confirmed
  // in pass 2. It is an int so that it prints as a number and not as a character.
  int state;
  bool operator==(const Entry&) const = default;
};

// GoogleTest finds this operator by argument lookup and uses it to show entries readably when two
// tables differ.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.name << ", " << e.value << ", " << e.state << "}";
}

// The names are copied into strings, so the result stays as it was when later statements change
// the table.
std::vector<Entry> tableEntries() {
  std::vector<Entry> entries;
  for (int32_t i = 0; i < state.run.labelCount; ++i)
    entries.push_back({std::string(labelAt(i).nameView()), labelAt(i).value, labelAt(i).state});
  return entries;
}

// Runs the lines through one pass; returns the messages as "N: message".
std::vector<std::string> runPassOver(AssemblerFixture& fx, const std::vector<Line>& lines, int pass) {
  std::vector<std::string> messages;
  for (size_t i = 0; i < lines.size(); ++i) {
    state.pass.input.setLineNumber(static_cast<int32_t>(i + 1));
    // Set anew before each statement, so nothing an earlier line did to the location carries over.
    // The second location counts in pass 2 only.
    state.pass.location = (pass == 2 && lines[i].location2 >= 0) ? lines[i].location2 : lines[i].location;
    for (const std::string& m : fx.statement(lines[i].text, pass)) messages.push_back(std::to_string(i + 1) + ": " + m);
  }
  return messages;
}

// Pass 2 runs the same lines over the table that pass 1 left, so the last two fields depend on the
// whole history and not on pass 2 alone.
struct DefinitionCase {
  const char* name;
  std::vector<Line> lines;
  std::vector<std::string> pass1Messages;
  std::vector<Entry> afterPass1;
  std::vector<std::string> pass2Messages;
  std::vector<Entry> afterPass2;
};

// The forward equate shows the rules together. In pass 1 Y is unknown and counts as 0, so X is 0+1
// = 1 with state 129, and Z is 1*2 = 2 with state 1, although X is still provisional. In pass 2 Y
// is known from pass 1, so X becomes 0x8001 and Z 0x10002, and all three end in state 2.
TEST(LabelDefinition, StatesValuesAndDuplicatesAcrossThePasses) {
  // clang-format off
  const DefinitionCase cases[] = {
      {"a label takes the location of its line in each pass",
       {{"LOOP NOP", 0x8000, 0x8003}, {"Next: NOP", 0x8001, 0x8004}},
       {}, {{"LOOP", 0x8000, 1}, {"NEXT", 0x8001, 1}},
       {}, {{"LOOP", 0x8003, 2}, {"NEXT", 0x8004, 2}}},
      {"a duplicate is reported once in each pass and the first value stands",
       {{"A NOP", 0x8000}, {"A NOP", 0x8001}},
       {"2: Duplicate label A"}, {{"A", 0x8000, 1}},
       {"2: Duplicate label A"}, {{"A", 0x8000, 2}}},
      {"the duplicate message shows the label as written",
       {{"LOOP: NOP", 0x8000}, {"LOOP:", 0x8001}, {"loop NOP", 0x8002}},
       {"2: Duplicate label LOOP:", "3: Duplicate label loop"}, {{"LOOP", 0x8000, 1}},
       {"2: Duplicate label LOOP:", "3: Duplicate label loop"}, {{"LOOP", 0x8000, 2}}},
      {"names that agree in their first 18 characters are two labels",
       {{"VERY_LONG_LABEL_NAME_1 NOP", 0x8000}, {"very_long_label_name_2 NOP", 0x8001},
        {"Very_Long_Label_Name_1 NOP", 0x8002}},
       {"3: Duplicate label Very_Long_Label_Name_1"},
       {{"VERY_LONG_LABEL_NAME_1", 0x8000, 1}, {"VERY_LONG_LABEL_NAME_2", 0x8001, 1}},
       {"3: Duplicate label Very_Long_Label_Name_1"},
       {{"VERY_LONG_LABEL_NAME_1", 0x8000, 2}, {"VERY_LONG_LABEL_NAME_2", 0x8001, 2}}},
      {"a forward equate is provisional in pass 1 and confirmed in pass 2",
       {{"X EQU Y+1", 0x8000}, {"Y NOP", 0x8000}, {"Z EQU X*2", 0x8001}},
       {}, {{"X", 1, 129}, {"Y", 0x8000, 1}, {"Z", 2, 1}},
       {}, {{"X", 0x8001, 2}, {"Y", 0x8000, 2}, {"Z", 0x10002, 2}}},
      {"an equate and a location label of the same name",
       {{"X EQU 5", 0x8000}, {"X NOP", 0x8000}},
       {"2: Duplicate label X"}, {{"X", 5, 1}},
       {"2: Duplicate label X"}, {{"X", 5, 2}}},
      {"a location label and an equate of the same name",
       {{"X NOP", 0x8000}, {"X EQU 5", 0x8001}},
       {"2: Duplicate label X"}, {{"X", 0x8000, 1}},
       {"2: Duplicate label X"}, {{"X", 0x8000, 2}}},
      {"an equate defined twice",
       {{"X EQU FWD", 0x8000}, {"X EQU 3", 0x8000}, {"FWD NOP", 0x8000}},
       {"2: Duplicate label X"}, {{"X", 0, 129}, {"FWD", 0x8000, 1}},
       {"2: Duplicate label X"}, {{"X", 0x8000, 2}, {"FWD", 0x8000, 2}}},
      {"\"=\" is the same as EQU",
       {{"X = $10", 0x8000}, {"Y=1 NOP", 0x8000}},
       {}, {{"X", 16, 1}, {"Y=1", 0x8000, 1}},
       {}, {{"X", 16, 2}, {"Y=1", 0x8000, 2}}},
      {"an equate reports its undefined labels in pass 2",
       {{"X EQU NOWHERE+1", 0x8000}},
       {}, {{"X", 1, 129}},
       {"1: Undefined label in NOWHERE"}, {{"X", 1, 2}}},
      {"an equate without a label enters an empty name",
       {{"EQU 5", 0x8000}, {" EQU 6", 0x8000}},
       {"2: Duplicate label "}, {{"", 5, 1}},
       {"2: Duplicate label "}, {{"", 5, 2}}},
      {"\"-\" with EQU is an ordinary entry",
       {{"- EQU 5", 0x8000}},
       {}, {{"-", 5, 1}},
       {}, {{"-", 5, 2}}},
      {"header directives, INT and a comment define no label",
       {{"A ORG $9000", 0x8000}, {"B NAM X", 0x8000}, {"C COU 1", 0x8000}, {"D VER 1", 0x8000},
        {"E INT $8000", 0x8000}, {"F ; note", 0x8000}},
       {}, {{"F", 0x8000, 1}},
       {}, {{"F", 0x8000, 2}}},
  };
  // clang-format on
  for (const DefinitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One fixture spans both passes, because pass 2 needs the entries of pass 1, and each case
    // gets its own, because the expected tables hold that case's labels only.
    AssemblerFixture fx;
    EXPECT_EQ(runPassOver(fx, c.lines, 1), c.pass1Messages);
    EXPECT_EQ(tableEntries(), c.afterPass1);
    EXPECT_EQ(runPassOver(fx, c.lines, 2), c.pass2Messages);
    EXPECT_EQ(tableEntries(), c.afterPass2);
  }
}

// A location label finds its name taken in state 129 or 2. An equate finds it taken only in state
// 2; over 1 or 129 it stores its value and sets state 2.
TEST(LabelDefinition, PassTwoTreatsAProvisionalOrConfirmedEntryAsTaken) {
  // The rows of the state table that source order alone cannot reach.
  const struct {
    const char* line;
    int before;
    int after;
    bool duplicate;
    // clang-format off
  } cases[] = {
      {"X NOP", 129, 129, true},
      {"X NOP", 2, 2, true},
      {"X EQU 9", 2, 2, true},
      {"X EQU 9", 129, 2, false},
      {"X EQU 9", 1, 2, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " on state " + std::to_string(c.before));
    AssemblerFixture fx;
    // The entry is planted directly, without a pass 1. Its value 4 differs from both 9 and the
    // location 0x8000, so any overwriting shows.
    addLabel("X", 4, static_cast<uint8_t>(c.before));
    state.pass.location = 0x8000;
    std::vector<std::string> messages = fx.statement(c.line, 2);
    EXPECT_EQ(messages, c.duplicate ? std::vector<std::string>{"Duplicate label X"} : std::vector<std::string>{});
    EXPECT_EQ(labelAt(0).state, c.after);
    // A duplicate must leave the 4 alone. The rows without a duplicate are all "X EQU 9", hence
    // the single other value.
    EXPECT_EQ(labelAt(0).value, c.duplicate ? 4 : 9);
  }
}

TEST(LabelDefinition, BackLabelFollowsTheMinusLinesOfBothPasses) {
  AssemblerFixture fx;
  state.pass.number = 1;
  EXPECT_EQ(evaluate("-"), 0);  // before the first "-" line of the run
  // No second location is given, so the first line stands at 0x8004 in pass 2 as well.
  const std::vector<Line> lines = {{"- NOP", 0x8004}, {"-: NOP", 0x8010}};
  // The lines are run one at a time so that the back label can be evaluated between them.
  EXPECT_TRUE(runPassOver(fx, {lines[0]}, 1).empty());
  EXPECT_EQ(evaluate("-"), 0x8004);
  EXPECT_TRUE(runPassOver(fx, {lines[1]}, 1).empty());
  EXPECT_EQ(evaluate("-"), 0x8010);
  // Pass 2 begins with the last "-" of pass 1 and is never reset.
  state.pass.number = 2;
  EXPECT_EQ(evaluate("-"), 0x8010);
  EXPECT_TRUE(runPassOver(fx, {lines[0]}, 2).empty());
  EXPECT_EQ(evaluate("-"), 0x8004);
  // The back label is no entry of the table, and repeating it is no duplicate.
  EXPECT_EQ(state.run.labelCount, 0);
  // Only a "-" on a location line stays out of the table; "- EQU 5" in the cases above does enter
  // it.
  EXPECT_EQ(findLabel("-"), -1);
}

// Names are padded to 16 characters but never cut: one of 17 or 18 pushes the " = " to the right,
// while one of exactly 16 still lines up.
TEST(LabelFile, OneLinePerEntryInDefinitionOrder) {
  AssemblerFixture fx;
  TempDir dir;
  state.run.labelName.assign(dir.file("prog.lab"));
  state.run.optSaveLabels = true;
  // An existing file must be replaced as a whole, not appended to.
  dir.write("prog.lab", "old content that must go\r\n");
  addLabel("LOOP", 0x008010, 2);
  addLabel("END", 0x008100, 2);
  addLabel("SEVENTEEN_CHARS_X", 1, 2);
  addLabel("EIGHTEEN_CHARS_XYZ", 2, 2);
  addLabel("SIXTEEN_CHARS_XY", 3, 2);
  addLabel("NEG", -1, 1);            // every entry is written, whatever its state
  addLabel("BIG", 0x12345678, 129);  // the low 28 bits, seven digits
  addLabel("", 0xABC, 2);
  writeLabelFile();
  // The file is read only after this call, which follows the writing of the label file.
  placeOutputs();
  // The value -1 is FFFFFFFF in 32 bits, and its low 28 bits give FFFFFFF; 0x12345678 loses its
  // leading 1 in the same way.
  EXPECT_EQ(dir.read("prog.lab"),
            "LOOP             = 0008010\r\n"
            "END              = 0008100\r\n"
            "SEVENTEEN_CHARS_X = 0000001\r\n"
            "EIGHTEEN_CHARS_XYZ = 0000002\r\n"
            "SIXTEEN_CHARS_XY = 0000003\r\n"
            "NEG              = FFFFFFF\r\n"
            "BIG              = 2345678\r\n"
            "                 = 0000ABC\r\n");
}

// Both conditions are needed for a file, so each row meets just one of them.
TEST(LabelFile, NoFileWithoutLabelsOrWithoutTheOption) {
  const struct {
    const char* name;
    bool option;
    bool withLabel;
  } cases[] = {{"option without labels", true, false}, {"labels without option", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AssemblerFixture fx;
    TempDir dir;
    state.run.labelName.assign(dir.file("prog.lab"));
    state.run.optSaveLabels = c.option;
    if (c.withLabel) addLabel("A", 1, 2);
    writeLabelFile();
    placeOutputs();
    // A repeated call must not bring the file into being either.
    placeOutputs();
    EXPECT_FALSE(dir.exists("prog.lab"));
  }
}

}  // namespace
