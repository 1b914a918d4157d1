// Cutting a source line into label, operation, operand and comment fields.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/directive_words.h"
#include "text/text.h"

struct LineFields {
  Text label, operation, operand, comment;
};

// Where the four fields lie in the line, when each is a plain piece of it
// (label, operation, operand, comment in that order): a line split once can
// be put back into its fields by copying those pieces. A line whose operand
// joins two pieces, or with a field that holds spaces a tab became, or
// whose tabs take it to the 255-character cut, has no spans.
struct FieldSpans {
  uint8_t offset[4];
  uint8_t length[4];
  bool valid() const { return !(offset[0] == 0xFF && length[0] == 0xFF); }
  void invalidate() { offset[0] = length[0] = 0xFF; }
};

// Splits the line (its first 255 characters). True when the expansion of its
// tabs pushed part of the statement beyond 255 characters, where it is lost.
bool splitLine(std::string_view line, LineFields& fields);
// The same into four texts kept elsewhere.
bool splitLine(std::string_view line, Text& label, Text& operation, Text& operand, Text& comment);
// The same, and the fields' spans in the line when it has them.
bool splitLine(std::string_view line, Text& label, Text& operation, Text& operand, Text& comment, FieldSpans& spans);

// What the splitter makes of a line's first word, in any case: an
// instruction word, alone or with a size suffix, is the operation (joined); a
// directive word, alone or with a size suffix, as its row says; any other
// word is a label.
FirstWord firstWordRule(std::string_view word);
