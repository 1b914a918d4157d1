// The label table: entries in definition order, found by all their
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

TEST(LabelTable, NamesAreComparedByAllTheirCharactersWithoutCase) {
  AssemblerFixture fx;
  const std::string name255 = "Z" + std::string(253, 'q') + "!";
  addLabel("Loop", 1, 1);
  addLabel("VERY_LONG_LABEL_NAME_1", 2, 1);  // 22 characters: kept in the entry
  addLabel("SEVENTEEN_CHARS_X", 3, 1);
  addLabel("update_player_pos_x", 4, 1);
  addLabel("update_player_pos_y", 5, 1);
  addLabel("TWENTY_FOUR_CHARACTERS_A", 6, 1);    // 24: the most an entry holds
  addLabel("TWENTY_FOUR_CHARACTERS_AB", 7, 1);   // 25: in the name store
  addLabel("TWENTY_FOUR_CHARACTERS_AC", 8, 1);   // alike in the first 24
  addLabel("SIXTEEN_CHARS_AB_tail_one", 9, 1);   // alike in the 16 the entry keeps
  addLabel("SIXTEEN_CHARS_AB_tail_two", 10, 1);  // of a long name, and as long
  addLabel(name255, 11, 1);
  const struct {
    std::string name;
    int32_t index;
  } cases[] = {
      {"LOOP", 0},
      {"loop", 0},
      {"lOoP", 0},
      {"LOOP ", -1},  // whole texts are compared
      {"LOO", -1},
      {"VERY_LONG_LABEL_NAME_1", 1},
      {"very_long_label_name_1", 1},
      {"VERY_LONG_LABEL_NA", -1},
      {"VERY_LONG_LABEL_NAME_2", -1},
      {"VERY_LONG_LABEL_NAME_1X", -1},
      {"SEVENTEEN_CHARS_X", 2},
      {"SEVENTEEN_CHARS_XY", -1},
      {"UPDATE_PLAYER_POS_X", 3},
      {"Update_Player_Pos_Y", 4},
      {"update_player_pos_z", -1},
      {"update_player_pos_", -1},
      {"twenty_four_characters_a", 5},
      {"twenty_four_characters_ab", 6},
      {"Twenty_Four_Characters_AC", 7},
      {"TWENTY_FOUR_CHARACTERS_AD", -1},
      {"TWENTY_FOUR_CHARACTERS_ABC", -1},
      {"sixteen_chars_ab_TAIL_ONE", 8},
      {"sixteen_chars_ab_TAIL_TWO", 9},
      {"SIXTEEN_CHARS_AB_TAIL_TWX", -1},
      {"SIXTEEN_CHARS_AB", -1},
      {name255, 10},
      {"z" + std::string(253, 'Q') + "!", 10},
      {name255.substr(0, 254), -1},
      {name255.substr(0, 254) + "?", -1},
      {name255 + "beyond the limit", 10},  // the first 255 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findLabel(c.name), c.index);
  }
  // The whole name, upper-cased.
  EXPECT_EQ(labelAt(1).nameView(), "VERY_LONG_LABEL_NAME_1");
  EXPECT_EQ(labelAt(6).nameView(), "TWENTY_FOUR_CHARACTERS_AB");
  EXPECT_EQ(labelAt(9).nameView(), "SIXTEEN_CHARS_AB_TAIL_TWO");
  EXPECT_EQ(labelAt(10).nameView(), "Z" + std::string(253, 'Q') + "!");
  EXPECT_EQ(labelAt(10).value, 11);
}

TEST(LabelTable, ALongNameEnteredAgainIsFoundAtItsFirstEntry) {
  AssemblerFixture fx;
  const std::string name = "a_routine_name_longer_than_any_entry_holds";
  addLabel(name, 1, 1);
  addLabel("other", 2, 1);
  addLabel("A_ROUTINE_NAME_LONGER_THAN_ANY_ENTRY_HOLDS", 3, 1);
  ASSERT_EQ(state.run.labelCount, 3);
  EXPECT_EQ(findLabel(name), 0);
  EXPECT_EQ(labelAt(2).nameView(), labelAt(0).nameView());
  EXPECT_EQ(labelAt(2).value, 3);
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
  std::string key = name;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return key;
}

TEST(LabelTable, IndexFindsWhatALinearSearchFinds) {
  // Names that share prefixes, differ in case or only in their last
  // characters, short and long (up to 255, beyond what an entry holds),
  // across several growths of the index. Some names are entered a second
  // time: a search in definition order finds their first entry.
  AssemblerFixture fx;
  std::mt19937 rng(12345);
  const char alphabet[] = "ABab_01.";
  auto randomName = [&] {
    std::string s = rng() % 4 == 0 ? "LONG_PREFIX_SHARED_BY_MANY_NAMES_" : "P_";
    size_t n = rng() % 8 == 0 ? rng() % 222 : rng() % 22;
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

// A definition enters its name only when no entry has it, and gets the
// entry a lookup finds either way; names short and long, across growths of
// the index, against a map of the names entered so far.
TEST(LabelTable, FindOrAddEntersANameOnlyWhenNoEntryHasIt) {
  AssemblerFixture fx;
  addLabel("twice", 1, 2);
  addLabel("TWICE", 2, 2);  // entered again: the first entry stands
  std::map<std::string, int32_t> firstOf = {{"TWICE", 0}};
  std::mt19937 rng(2468);
  const std::string longPrefix = "A_NAME_LONGER_THAN_AN_ENTRY_HOLDS_";
  for (int i = 0; i < 30000; ++i) {
    std::string name = (rng() % 3 == 0 ? longPrefix : std::string("n")) + std::to_string(rng() % 20000);
    if (i % 7 == 0) name[0] = static_cast<char>(name[0] ^ 0x20);  // the same name in the other case
    const int32_t before = state.run.labelCount;
    bool added = true;
    const int32_t index = findOrAddLabel(name, i, 129, added);
    auto it = firstOf.find(keyOf(name));
    if (it == firstOf.end()) {
      ASSERT_TRUE(added) << name;
      ASSERT_EQ(index, before);
      ASSERT_EQ(state.run.labelCount, before + 1);
      EXPECT_EQ(labelAt(index).value, i);
      EXPECT_EQ(labelAt(index).state, 129);
      firstOf.emplace(keyOf(name), index);
    } else {
      ASSERT_FALSE(added) << name;
      ASSERT_EQ(index, it->second) << name;
      ASSERT_EQ(state.run.labelCount, before);
    }
  }
  for (const auto& [key, index] : firstOf) ASSERT_EQ(findLabel(key), index) << key;
}

// A lookup that tries an expected entry first finds what findLabel finds,
// whatever the entry tried: the name's own entry, a later entry of the same
// name, another name's, none at all.
TEST(LabelTable, ALookupFromAnExpectedEntryFindsWhatALookupFinds) {
  AssemblerFixture fx;
  const std::vector<std::string> names = {
      "Loop",  "LOOP2", "loop", "SEVENTEEN_CHARS_X", "TWENTY_FOUR_CHARACTERS_X", "TWENTY_FIVE_CHARACTERS_XY",
      "Loop2", "",      "x"};
  for (size_t i = 0; i < names.size(); ++i) addLabel(names[i], static_cast<int32_t>(i), 1);
  const int32_t count = state.run.labelCount;
  for (const std::string& name : names) {
    for (int32_t expected = -2; expected <= count + 1; ++expected) {
      SCOPED_TRACE(name + " tried at " + std::to_string(expected));
      EXPECT_EQ(findLabelAt(name, expected), findLabel(name));
    }
  }
  EXPECT_EQ(findLabelAt("LOOP", 2), 0);  // entry 2 has the name but is not its first
  EXPECT_EQ(findLabelAt("loop2", 1), 1);
  EXPECT_EQ(findLabelAt("NONE", 0), -1);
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
