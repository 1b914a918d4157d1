// Where the fields of a line begin, as the splitter cuts it, in columns of
// the line as read (a tab one column).
#include <gtest/gtest.h>

#include <string>

#include "text/field_columns.h"

namespace {

TEST(FieldColumns, EachFieldAsTheSplitterCutsIt) {
  const struct {
    std::string line;
    int label, operation, operand;
  } cases[] = {
      {"", 0, 0, 0},
      {"   ; only a comment", 0, 0, 0},
      {"start LDA #1 ; note", 1, 7, 11},
      {"  LDA   value", 0, 3, 9},
      {"LDA value", 0, 1, 5},  // an instruction word first is the operation
      {"LDA.W value", 0, 1, 7},
      {"dcb 1,2", 0, 1, 5},  // so is a directive word
      {"label", 1, 0, 0},
      {"label:   ; alone", 1, 0, 0},
      {"\tLDA\tvalue", 0, 2, 6},             // tabs: eight spaces for the splitter, one column here
      {"x\t\tNAM  \"my ; game\"", 1, 4, 9},  // a ";" in quotes is no comment
      {"top  NOP   ", 1, 6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    FieldColumns f = findFieldColumns(c.line);
    EXPECT_EQ(f.label, c.label);
    EXPECT_EQ(f.operation, c.operation);
    EXPECT_EQ(f.operand, c.operand);
  }
}

}  // namespace
