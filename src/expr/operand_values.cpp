/*
 * Turns the operands left by the rewriting into 32-bit values: decimal text is parsed here, names
 * are looked up in the label table, and "+" is taken from the list that pass 1 filled. A failed
 * lookup gives 0 and raises undefinedCount, but only pass 2 reports it, since a later line may
 * still define the name.
 */
#include "expr/operand_values.h"

#include <cstdint>
#include <vector>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "labels/label_reads.h"
#include "labels/label_table.h"
#include "text/text_helpers.h"

int32_t readNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return 0;
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    magnitude = magnitude * 10 + (s[i] - '0');
    // Checking after each digit keeps the 64-bit product from overflowing. The bound is one above
    // INT32_MAX so that -2147483648 passes; +2147483648 is turned away below.
    if (magnitude > 2147483648LL) return 0;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

std::string_view localName(std::string_view name) {
  static Text full;
  full.clear();
  const SourceLocation& where = state.pass.input.where();
  if (where.expansion > 0) {
    // Inside an expansion its number is the scope: expansion 12 turns ".loop" into "@12.loop".
    full.append('@');
    full.append(decimalText(where.expansion).view());
  } else if (state.pass.scopeLabel >= 0) {
    full.assign(labelAt(state.pass.scopeLabel).nameView());
  }
  full.append(name);
  return full.view();
}

namespace {

// A condition's read of a label (its entry, -1 for none).
void noteConditionRead(int32_t index) {
  ConditionReads& reads = state.line.conditionReads;
  if (index < 0 || static_cast<size_t>(index) >= state.run.definedLabels.size()) reads.otherLabel = true;
  if (index < 0 || (state.pass.number == 2 && labelAt(index).state != kLabelConfirmed)) reads.laterLabel = true;
}

}  // namespace

int32_t labelValue(std::string_view name) {
  if (state.pass.number == 1) noteLabelRead(name);
  name = scopedName(name);
  int32_t index = findLabel(name);
  // One bit per entry, 64 to a word: index 70 sets bit 6 of word 1.
  if (state.pass.labelsRead != nullptr && index >= 0) state.pass.labelsRead[index >> 6] |= uint64_t{1} << (index & 63);
  if (state.line.conditionReads.watching) [[unlikely]] {
    noteConditionRead(index);
    if (index >= 0) return labelAt(index).value;  // a value not used when read too early
  }
  if (index >= 0) {
    LabelEntry& entry = labelAt(index);
    if (state.pass.number == 2 && (entry.state == kLabelDefined || entry.state == kLabelProvisional))
      entry.readBeforeConfirmed = true;
    return entry.value;
  }
  ++state.line.undefinedCount;
  if (state.pass.number == 2) reportError(msg::kUndefinedLabel, name);
  return 0;
}

int32_t forwardLabelValue() {
  const std::vector<int32_t>& lines = state.run.forwardLabels;
  if (state.line.conditionReads.watching) noteConditionRead(-1);  // always a later line
  // The count of "+" lines already passed is the index of the next one: after two, lines[2] is the
  // third.
  if (state.pass.number == 2 && state.pass.forwardLabelsPassed < lines.size())
    return lines[state.pass.forwardLabelsPassed];
  ++state.line.undefinedCount;
  if (state.pass.number == 2) reportError(msg::kUndefinedLabel, "+");
  return 0;
}
