// The label table: entries in definition order, found by their first 18
// characters without regard to case, with no fixed capacity.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "labels/label_table.h"
#include "support/test_support.h"

namespace {

// prefix followed by the decimal digits of n.
std::string numbered(const char* prefix, int n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

TEST(LabelTable, EmptyTableFindsNothing) {
  AssemblerFixture fx;
  createLabelTable();
  EXPECT_EQ(state.run.labelCount, 0);
  for (const char* name : {"", "A", "LOOP", "-"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(findLabel(name), -1);
  }
}

TEST(LabelTable, EntriesKeepDefinitionOrderNameValueAndState) {
  AssemblerFixture fx;
  addLabel("First", 0x8000, 1);
  addLabel("SECOND", -1, 129);
  addLabel("", 5, 1);  // an EQU without a label enters an empty name
  ASSERT_EQ(state.run.labelCount, 3);
  EXPECT_EQ(findLabel("FIRST"), 0);
  EXPECT_EQ(findLabel("second"), 1);
  EXPECT_EQ(findLabel(""), 2);
  EXPECT_EQ(labelAt(0).nameView(), "FIRST");  // stored upper-cased
  EXPECT_EQ(labelAt(0).value, 0x8000);
  EXPECT_EQ(labelAt(0).state, 1);
  EXPECT_EQ(labelAt(1).value, -1);
  EXPECT_EQ(labelAt(1).state, 129);
  // Value and state are changed through the index.
  labelAt(1).value = 7;
  labelAt(1).state = 2;
  EXPECT_EQ(labelAt(findLabel("SECOND")).value, 7);
  EXPECT_EQ(labelAt(findLabel("SECOND")).state, 2);
}

TEST(LabelTable, NamesAreComparedByTheirFirst18CharactersWithoutCase) {
  AssemblerFixture fx;
  addLabel("Loop", 1, 1);
  addLabel("VERY_LONG_LABEL_NAME_1", 2, 1);  // 22 characters
  addLabel("SEVENTEEN_CHARS_X", 3, 1);
  const struct {
    const char* name;
    int32_t index;
  } cases[] = {
      {"LOOP", 0},
      {"loop", 0},
      {"lOoP", 0},
      {"LOOP ", -1},  // whole texts are compared
      {"LOO", -1},
      {"VERY_LONG_LABEL_NA", 1},      // the 18 stored characters
      {"VERY_LONG_LABEL_NAME_2", 1},  // agrees in the first 18
      {"very_long_label_naMEXXXXXX", 1},
      {"VERY_LONG_LABEL_N", -1},  // 17 characters
      {"SEVENTEEN_CHARS_X", 2},
      {"SEVENTEEN_CHARS_XY", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findLabel(c.name), c.index);
  }
  EXPECT_EQ(labelAt(1).nameView(), "VERY_LONG_LABEL_NA");
}

TEST(LabelTable, CreateAndReleaseEmptyTheTable) {
  AssemblerFixture fx;
  addLabel("A", 1, 1);
  addLabel("B", 2, 1);
  createLabelTable();
  EXPECT_EQ(state.run.labelCount, 0);
  EXPECT_EQ(findLabel("A"), -1);
  addLabel("B", 3, 1);
  EXPECT_EQ(findLabel("B"), 0);
  EXPECT_EQ(labelAt(0).value, 3);
  releaseLabelTable();
  EXPECT_EQ(state.run.labelCount, 0);
  EXPECT_EQ(findLabel("B"), -1);
}

std::string keyOf(const std::string& name) {
  std::string key = name.substr(0, 18);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return key;
}

TEST(LabelTable, IndexFindsWhatALinearSearchFinds) {
  // Names that share prefixes, differ in case or only beyond the 18th
  // character, across several growths of the index. Some names are entered
  // a second time: a search in definition order finds their first entry.
  AssemblerFixture fx;
  std::mt19937 rng(12345);
  const char alphabet[] = "ABab_01.";
  auto randomName = [&] {
    std::string s = "P_";
    size_t n = rng() % 22;
    for (size_t i = 0; i < n; ++i) s.push_back(alphabet[rng() % 8]);
    return s;
  };
  std::vector<std::string> names;          // as entered
  std::map<std::string, int32_t> firstOf;  // key -> first index in definition order
  for (int i = 0; i < 40000; ++i) {
    std::string name = (i % 5 == 4) ? names[rng() % names.size()] : randomName();
    if (i % 10 == 9) name[0] = 'p';  // the same label in other case
    addLabel(name, i, 1);
    firstOf.emplace(keyOf(name), static_cast<int32_t>(names.size()));
    names.push_back(name);
  }
  ASSERT_EQ(state.run.labelCount, static_cast<int32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(labelAt(static_cast<int32_t>(i)).nameView(), keyOf(names[i]));
    ASSERT_EQ(findLabel(names[i]), firstOf.at(keyOf(names[i]))) << names[i];
  }
  for (int i = 0; i < 20000; ++i) {
    std::string probe = randomName();
    auto it = firstOf.find(keyOf(probe));
    ASSERT_EQ(findLabel(probe), it == firstOf.end() ? -1 : it->second) << probe;
  }
}

TEST(LabelTable, HoldsMoreThan8193LabelsWithIndicesBeyond16Bits) {
  AssemblerFixture fx;
  const int count = 100000;
  for (int i = 0; i < count; ++i) addLabel(numbered("L", i), i * 3, 1);
  ASSERT_EQ(state.run.labelCount, count);
  for (int i : {0, 8192, 8193, 8194, 32767, 32768, 65535, 65536, 65537, 99999}) {
    SCOPED_TRACE(i);
    std::string name = numbered("l", i);
    ASSERT_EQ(findLabel(name), i);
    EXPECT_EQ(labelAt(i).value, i * 3);
    EXPECT_EQ(labelAt(i).nameView(), numbered("L", i));
  }
  EXPECT_EQ(findLabel("L100000"), -1);
}

TEST(LabelTable, RepeatedNamesBeyondTheIndexSizeKeepEveryNameReachable) {
  // Entries of one repeated name outnumber the slots the table starts with;
  // the names entered after them must still be found, and the repeated name
  // at its first entry.
  AssemblerFixture fx;
  const int repeats = 40000;
  addLabel("SAME", 1, 1);
  for (int i = 1; i < repeats; ++i) addLabel("same", i, 1);
  for (int i = 0; i < 1000; ++i) addLabel(numbered("N", i), i, 1);
  ASSERT_EQ(state.run.labelCount, repeats + 1000);
  EXPECT_EQ(findLabel("SAME"), 0);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(findLabel(numbered("n", i)), repeats + i) << i;
  EXPECT_EQ(findLabel("N1000"), -1);
}

}  // namespace
