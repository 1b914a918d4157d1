// The directive word list against its readers: the splitter takes every
// first-word row as the operation (and every other as a label), pass 0's
// filter lets every line with a pass-0 word through, the operation table
// knows the three-letter words, and the data words give their width in bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "base/assembler_state.h"
#include "directives/data_definition.h"
#include "encoder/operation_table.h"
#include "support/test_support.h"
#include "text/directive_words.h"
#include "text/header_word_filter.h"
#include "text/line_splitter.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The first word followed by two words, as the splitter leaves them.
LineFields splitWithTwoWords(const std::string& first) {
  LineFields f;
  splitLine("  " + first + " one two", f);
  return f;
}

void expectFirstWord(const std::string& word, FirstWord rule) {
  SCOPED_TRACE("first word \"" + word + "\"");
  LineFields f = splitWithTwoWords(word);
  switch (rule) {
    case FirstWord::label:
      EXPECT_EQ(f.label.view(), word);
      EXPECT_EQ(f.operation.view(), "one");
      EXPECT_EQ(f.operand.view(), "two");
      break;
    case FirstWord::joined:
      EXPECT_EQ(f.label.view(), "");
      EXPECT_EQ(f.operation.view(), word);
      EXPECT_EQ(f.operand.view(), "onetwo");
      break;
    case FirstWord::spaced:
      EXPECT_EQ(f.label.view(), "");
      EXPECT_EQ(f.operation.view(), word);
      EXPECT_EQ(f.operand.view(), "one two");
      break;
  }
}

TEST(DirectiveWords, TheSplitterTakesEachRowAsItsFactsSay) {
  for (const DirectiveWord& row : directiveWords()) {
    std::string word = row.word;
    for (const std::string& written : {word, lower(word)}) {
      expectFirstWord(written, row.alone);
      expectFirstWord(written + ".B", row.sized);
      expectFirstWord(written + ".w", row.sized);
    }
  }
}

TEST(DirectiveWords, TheFirstWordFactsAreThoseOfTheLanguage) {
  // DC and DS with any size suffix and INCLUDE keep the space; NAM does only
  // alone; the three-letter words take the instructions' syntax; DB, DW and
  // "=" never stand first.
  const std::map<std::string, std::pair<FirstWord, FirstWord>> expected = {
      {"ORG", {FirstWord::joined, FirstWord::joined}},
      {"NAM", {FirstWord::spaced, FirstWord::joined}},
      {"COU", {FirstWord::joined, FirstWord::joined}},
      {"VER", {FirstWord::joined, FirstWord::joined}},
      {"INT", {FirstWord::joined, FirstWord::joined}},
      {"BIN", {FirstWord::joined, FirstWord::joined}},
      {"PAD", {FirstWord::joined, FirstWord::joined}},
      {"EQU", {FirstWord::joined, FirstWord::joined}},
      {"=", {FirstWord::label, FirstWord::label}},
      {"DCB", {FirstWord::joined, FirstWord::joined}},
      {"DC.B", {FirstWord::spaced, FirstWord::label}},
      {"DB", {FirstWord::label, FirstWord::label}},
      {"DC", {FirstWord::spaced, FirstWord::spaced}},
      {"DCW", {FirstWord::joined, FirstWord::joined}},
      {"DC.W", {FirstWord::spaced, FirstWord::label}},
      {"DW", {FirstWord::label, FirstWord::label}},
      {"DSB", {FirstWord::joined, FirstWord::joined}},
      {"DS.B", {FirstWord::spaced, FirstWord::label}},
      {"DS", {FirstWord::spaced, FirstWord::spaced}},
      {"DSW", {FirstWord::joined, FirstWord::joined}},
      {"DS.W", {FirstWord::spaced, FirstWord::label}},
      {"INCLUDE", {FirstWord::spaced, FirstWord::label}},
      {"DCL", {FirstWord::joined, FirstWord::joined}},
      {"DC.L", {FirstWord::spaced, FirstWord::label}},
      {"DL", {FirstWord::label, FirstWord::label}},
      // The conditional words, MACRO and ENDM stand first as the operation.
      {"IF", {FirstWord::spaced, FirstWord::label}},
      {"IFDEF", {FirstWord::spaced, FirstWord::label}},
      {"IFNDEF", {FirstWord::spaced, FirstWord::label}},
      {"ELSE", {FirstWord::spaced, FirstWord::label}},
      {"ENDIF", {FirstWord::spaced, FirstWord::label}},
      {"MACRO", {FirstWord::spaced, FirstWord::label}},
      {"ENDM", {FirstWord::spaced, FirstWord::label}},
  };
  ASSERT_EQ(directiveWords().size(), expected.size());
  for (const DirectiveWord& row : directiveWords()) {
    SCOPED_TRACE(row.word);
    auto it = expected.find(row.word);
    ASSERT_NE(it, expected.end());
    EXPECT_EQ(row.alone, it->second.first);
    EXPECT_EQ(row.sized, it->second.second);
  }
  // A suffix of DC or DS that no row holds keeps the space as DC does.
  expectFirstWord("DC.Q", FirstWord::spaced);
  expectFirstWord("ds.l", FirstWord::spaced);
  expectFirstWord("DC.B.W", FirstWord::label);
}

TEST(DirectiveWords, PassZerosFilterLetsEveryPassZeroWordThrough) {
  int passZeroWords = 0;
  for (const DirectiveWord& row : directiveWords()) {
    if (row.headerRead == nullptr && row.stage != LineStage::condition && row.stage != LineStage::definition) continue;
    ++passZeroWords;
    std::string word = row.word;
    // Alone, at the end of a long line and of a short one, and before a tab.
    for (const std::string& written : {word, lower(word)})
      for (const std::string& line : {" " + written + " 1", written, "LABEL " + written + " 1 ; and a comment",
                                      std::string(40, ' ') + written + " $8000", std::string(40, ' ') + written,
                                      "  " + written, std::string(17, ' ') + written, written + "\t1"}) {
        SCOPED_TRACE("line \"" + line + "\"");
        EXPECT_TRUE(mayHoldHeaderWord(line.data(), line.size()));
        EXPECT_TRUE(mayHoldHeaderWordScalar(line.data(), line.size()));
        // Pass 0 stops its skipping at the line that holds it.
        std::string text = " NOP\r\n LDA #1\r\n" + line + "\r\n NOP\r\n";
        PlainLines plain = plainLinesAhead(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        EXPECT_EQ(plain.lineEnds, 2u);
        EXPECT_EQ(plain.lineStart, 15u);
      }
  }
  // ORG, NAM, COU, VER, INCLUDE, the five conditional words and MACRO.
  EXPECT_EQ(passZeroWords, 11);
  // A line without any of them is passed over.
  for (const std::string& line : {std::string(" LDA #1 ; a note"), std::string(40, ' ') + "STA $12 ; I",
                                  std::string(" END"), std::string(" MAC")}) {
    SCOPED_TRACE("line \"" + line + "\"");
    EXPECT_FALSE(mayHoldHeaderWord(line.data(), line.size()));
    EXPECT_FALSE(mayHoldHeaderWordScalar(line.data(), line.size()));
  }
}

TEST(DirectiveWords, TheOperationTableKnowsTheThreeLetterWordsAndNoWordIsAnInstruction) {
  for (const DirectiveWord& row : directiveWords()) {
    std::string word = row.word;
    SCOPED_TRACE(word);
    bool threeLetters = word.size() == 3 && std::isupper(static_cast<unsigned char>(word[0])) &&
                        std::isupper(static_cast<unsigned char>(word[1])) &&
                        std::isupper(static_cast<unsigned char>(word[2]));
    EXPECT_EQ(findOperation(word), threeLetters ? kDirectiveWordIndex : -1);
    for (int i = 0; i < OperationTable::kSize; ++i) EXPECT_NE(word, OperationTable::mnemonic[i]);
    EXPECT_EQ(findDirectiveWord(word), &row);
  }
}

TEST(DirectiveWords, EveryDataWordGivesItsWidthInBytes) {
  // Bytes per item: the language's, not the table's.
  const std::map<std::string, int> widths = {{"DCB", 1},  {"DC.B", 1}, {"DB", 1},  {"DC", 1},   {"DCW", 2},
                                             {"DC.W", 2}, {"DW", 2},   {"DCL", 3}, {"DC.L", 3}, {"DL", 3}};
  int dataWords = 0;
  for (const DirectiveWord& row : directiveWords()) {
    if (row.handler != defineData) continue;
    ++dataWords;
    SCOPED_TRACE(row.word);
    ASSERT_TRUE(widths.count(row.word));
    int width = widths.at(row.word);
    // After a label, where DB and DW stand too.
    AssemblerFixture fx;
    std::string line = std::string("DATA ") + row.word + " -1,$1234";
    for (int pass = 1; pass <= 2; ++pass) {
      state.pass.location = 0x8000;
      EXPECT_EQ(fx.statement(line, pass).size(), width == 1 ? 1u : 0u);  // $1234 is no byte
    }
    EXPECT_EQ(state.line.size, 2 * width);
    ASSERT_EQ(state.line.code.count, 2 * width);
    const uint8_t expected[3][6] = {{0xFF, 0x34}, {0xFF, 0xFF, 0x34, 0x12}, {0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x00}};
    for (int i = 0; i < 2 * width; ++i) EXPECT_EQ(state.line.code.bytes[i], expected[width - 1][i]) << i;
  }
  EXPECT_EQ(dataWords, 10);
}

}  // namespace
