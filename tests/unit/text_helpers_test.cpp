// The text and number helpers: upper-casing, decimal and hexadecimal texts,
// digit-text values, trimming and padding, and the 255-character cap of Text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/text.h"
#include "text/text_helpers.h"

namespace {

TEST(TextHelpers, UpperCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(upperCase("lda #$ff ; x").view(), "LDA #$FF ; X");
  EXPECT_EQ(upperCase("az{`@[").view(), "AZ{`@[");  // neighbours of the letter ranges stay
  // Characters 128 to 255 are unchanged, whatever their meaning in a code page.
  std::string high;
  for (int c = 128; c < 256; ++c) high.push_back(static_cast<char>(c));
  EXPECT_EQ(upperCase(high).view(), high);
  EXPECT_EQ(upperCase("").view(), "");
}

TEST(TextHelpers, DecimalText) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"}, {7, "7"}, {-1, "-1"}, {1000, "1000"}, {-2147483647 - 1, "-2147483648"}, {2147483647, "2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(decimalText(c.value).view(), c.text);
  }
}

TEST(TextHelpers, HexTextGivesExactlyTheDigitCount) {
  const struct {
    int32_t value;
    int digits;
    const char* text;
  } cases[] = {
      {0x123456, 4, "3456"},   {5, 2, "05"},
      {-1, 2, "FF"},           {-1, 6, "FFFFFF"},
      {0xABCDEF, 6, "ABCDEF"}, {0x8010, 7, "0008010"},
      {-1, 7, "FFFFFFF"},      {-1, 8, "FFFFFFFF"},
      {0x7F, 1, "F"},          {-2147483647 - 1, 8, "80000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " with " + std::to_string(c.digits) + " digits");
    EXPECT_EQ(hexText(c.value, c.digits).view(), c.text);
  }
}

TEST(TextHelpers, HexValueCountsForeignCharactersAsMinusOne) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"ff", 255},
      {"FF", 255},
      {"aBcD", 0xABCD},
      {"1G", 15},  // 1 * 16 - 1
      {"G", -1},
      {"G0", -16},  // the foreign digit keeps its weight
      {"FFFFFFFF", -1},
      {"80000000", -2147483647 - 1},
      {"123456789", 0x23456789},  // only the last eight characters count
      {"Z00000000", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hexValue(c.text), c.value);
  }
  EXPECT_EQ(hexValue("123456789"), hexValue("23456789"));
}

TEST(TextHelpers, BinaryValueCountsForeignCharactersAsMinusOne) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"101", 5},
      {"12", 1},  // 1 * 2 - 1
      {"2", -1},
      {"00001111", 15},
      {"11111111111111111111111111111111", -1},
      // Only the last 32 characters contribute.
      {"111111111111111111111111111111110", -2},
      {"1000000000000000000000000000000000", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(binaryValue(c.text), c.value);
  }
}

TEST(TextHelpers, TrimmingRemovesSpacesOnly) {
  const struct {
    const char* text;
    const char* leading;
    const char* trailing;
  } cases[] = {
      {"   A B ", "A B ", "   A B"}, {"A B   ", "A B   ", "A B"},   {"    ", "", ""}, {"", "", ""},
      {"\tA ", "\tA ", "\tA"},                                       // a tab stops the trimming
      {" A\t", "A\t", " A\t"},       {" \xA0X", "\xA0X", " \xA0X"},  // so does any other character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Text t(c.text);
    trimLeading(t);
    EXPECT_EQ(t.view(), c.leading);
    Text u(c.text);
    trimTrailing(u);
    EXPECT_EQ(u.view(), c.trailing);
  }
}

TEST(TextHelpers, PaddingNeverShortens) {
  EXPECT_EQ(padRight("AB", 5, '.').view(), "AB...");
  EXPECT_EQ(padRight("ABCDEF", 3, '.').view(), "ABCDEF");
  EXPECT_EQ(padRight("ABC", 3, '.').view(), "ABC");
  EXPECT_EQ(padRight("", 2, '-').view(), "--");
  EXPECT_EQ(padLeft("7", 6, ' ').view(), "     7");
  EXPECT_EQ(padLeft("ABCDEF", 3, '0').view(), "ABCDEF");
  EXPECT_EQ(padLeft("", 0, '0').view(), "");
}

TEST(TextHelpers, PaddingToTheWidestWidthStopsAtTheCap) {
  // Width 255 is the largest an 8-bit width can ask for; the result is then
  // exactly 255 characters, the text itself first or last.
  Text right = padRight("X", 255, '.');
  ASSERT_EQ(right.size(), 255);
  EXPECT_EQ(right[0], 'X');
  EXPECT_EQ(right[254], '.');
  Text left = padLeft("X", 255, '.');
  ASSERT_EQ(left.size(), 255);
  EXPECT_EQ(left[0], '.');
  EXPECT_EQ(left[254], 'X');
  // A width beyond the cap gives the capped text and returns.
  EXPECT_EQ(padRight("X", 300, '.').size(), 255);
}

// Assigning moves exactly the characters of the view at every length, also
// a view of the text itself; moveShort moves as memmove does whichever way
// the two places overlap, and writes nothing beyond the bytes it moves.
TEST(TextHelpers, AssignAndShortMovesAtEveryLength) {
  std::string source;
  for (int i = 0; i < 300; ++i) source += static_cast<char>('!' + i % 90);
  for (size_t n = 0; n <= 255; ++n) {
    SCOPED_TRACE(n);
    Text t(std::string(255, '#'));
    t.assign(std::string_view(source).substr(3, n));
    ASSERT_EQ(t.view(), std::string_view(source).substr(3, n));
    for (size_t from : {size_t{1}, size_t{7}}) {
      Text own(source.substr(0, 255));
      size_t m = n + from > 255 ? 255 - from : n;
      own.assign(own.view().substr(from, m));
      ASSERT_EQ(own.view(), std::string_view(source).substr(from, m)) << from;
    }
  }
  for (size_t n = 1; n <= 40; ++n) {
    for (int shift : {-9, -3, -1, 1, 2, 8, 17}) {
      SCOPED_TRACE(std::to_string(n) + " bytes moved by " + std::to_string(shift));
      std::string model = source.substr(0, 100), moved = model;
      size_t from = 40, to = static_cast<size_t>(40 + shift);
      std::memmove(model.data() + to, model.data() + from, n);
      moveShort(moved.data() + to, moved.data() + from, n);
      ASSERT_EQ(moved, model);
    }
  }
}

TEST(TextHelpers, TextIsCutAt255Characters) {
  std::string long300(300, 'A');
  Text t(long300);
  EXPECT_EQ(t.size(), 255);

  Text a(std::string(250, 'B'));
  a.append("0123456789");
  EXPECT_EQ(a.size(), 255);
  EXPECT_EQ(a.view().substr(250), "01234");

  // A replacement that grows the text loses what is pushed beyond 255.
  Text r(std::string(254, 'C') + "Z");
  r.replace(0, 1, "123");
  ASSERT_EQ(r.size(), 255);
  EXPECT_EQ(r.view().substr(0, 3), "123");
  EXPECT_EQ(r[254], 'C');  // the "Z" at the end is gone

  // A replacement taken from the text itself works on a copy.
  Text s("AB+CD");
  s.replace(0, 2, s.view().substr(3, 2));
  EXPECT_EQ(s.view(), "CD+CD");
}

}  // namespace
