#include "labels/label_definition.h"

#include "base/assembler_state.h"
#include "base/debug_lines.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "expr/expression_evaluator.h"
#include "labels/label_table.h"
#include "text/text_helpers.h"

namespace {

void reportWithLabel(const char* message) { reportError(message, state.line.labelField); }

// Pass 2 confirms an entry. When an expression of pass 2 read the entry
// before this point and the value now moves, code already encoded with the
// old value is wrong: say so.
void confirm(LabelEntry& entry, int32_t value) {
  bool moved = entry.readBeforeConfirmed && entry.value != value;
  entry.value = value;
  entry.state = kLabelConfirmed;
  entry.readBeforeConfirmed = false;
  if (moved) reportWithLabel(msg::kLabelValueChanged);
}

}  // namespace

void defineLabel() {
  if (state.line.labelKey == "-") {
    state.run.backLabel = state.pass.location;
    return;
  }
  // "+" enters nothing: pass 1 notes where each one stands.
  if (state.line.labelKey == "+") {
    if (state.pass.number == 1) state.run.forwardLabels.push_back(state.pass.location);
    ++state.pass.forwardLabelsPassed;
    return;
  }
  int32_t index = findLabel(state.line.labelKey);
  if (state.pass.number == 1) {
    if (index < 0) {
      addLabel(state.line.labelKey, state.pass.location, kLabelDefined);
      noteLabelAsWritten(state.run.labelCount - 1, state.line.labelField);
    } else
      reportWithLabel(msg::kDuplicateLabel);
    return;
  }
  if (index >= 0 && labelAt(index).state == kLabelDefined)
    confirm(labelAt(index), state.pass.location);
  else
    reportWithLabel(msg::kDuplicateLabel);
}

void defineEquate(const DirectiveWord&) {
  int32_t value = evaluate(state.line.operandKey);
  int32_t index = findLabel(state.line.labelKey);
  if (state.pass.number == 1) {
    if (index < 0) {
      addLabel(state.line.labelKey, value, state.line.undefinedCount > 0 ? kLabelProvisional : kLabelDefined);
      noteLabelAsWritten(state.run.labelCount - 1, state.line.labelField);
    } else
      reportWithLabel(msg::kDuplicateLabel);
    return;
  }
  if (index >= 0 && (labelAt(index).state == kLabelDefined || labelAt(index).state == kLabelProvisional))
    confirm(labelAt(index), value);
  else
    reportWithLabel(msg::kDuplicateLabel);
}
