// The operand form classifier: punctuation alone decides the form.
#include <gtest/gtest.h>

#include <string>

#include "encoder/operand_classifier.h"

namespace {

TEST(OperandClassifier, FormsByPunctuation) {
  struct Case {
    const char* operand;
    int form;
  };
  // clang-format off
  const Case cases[] = {
      // the plain forms
      {"$10", 10}, {"$10,X", 11}, {"$10,Y", 12}, {"3,S", 13}, {"#$10", 1},
      {"", 10},  // no caller passes it
      // the bracketed forms
      {"($10)", 20}, {"($10,X)", 21}, {"($10),Y", 22}, {"(3,S),Y", 23}, {"[$10]", 30}, {"[$10],Y", 32},
      // a parenthesised expression reads as an indirect operand
      {"(1+2)*3", 20},
      // "#" first wins over everything else
      {"#$10,X", 1}, {"#($10),Y", 1}, {"#[1]", 1},
      // "#" anywhere else counts for nothing
      {"$10#", 10},
      // parentheses win over square brackets
      {"([1])", 20}, {"[(1)]", 20}, {"[$10],(Y)", 0},
      // an unpaired bracket is no pair
      {"(5", 10}, {"5)", 10}, {"[5", 10}, {"$10]", 10}, {"($10],Y", 12}, {"[$10),Y", 12},
      // index markers: X before Y before S, found inside longer text
      {"TABLE,XYZ", 11}, {"$10,Y,X", 11}, {"$10,S,Y", 12}, {"$10,SP", 13},
      // forms that no group takes
      {"($10),X", 0}, {"($10,S)", 0}, {"($10,Y)", 0}, {"(1,2)", 0},
      {"[$10],X", 0}, {"[$10,Y]", 0}, {"[$10,S]", 0}, {"[$10],S", 0}, {"[$10,X]", 0}, {"[1,2]", 30},
      {"$10,Z", 0}, {"1,2", 0}, {"$10, X", 0}, {"$10 ,X", 11},
      // the order of the parenthesised tests
      {"($10,S),Y,X)", 23}, {"($10,X),Y", 21},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("operand \"") + c.operand + "\"");
    EXPECT_EQ(static_cast<int>(classifyOperand(c.operand)), c.form);
  }
}

}  // namespace
