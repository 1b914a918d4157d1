#include "labels/label_definition.h"

#include "base/assembler_state.h"
#include "base/debug_lines.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "expr/expression_evaluator.h"
#include "expr/operand_values.h"
#include "labels/label_table.h"
#include "text/text_helpers.h"

namespace {

void reportWithLabel(const char* message) { reportError(message, state.line.labelField); }

// Pass 2 confirms an entry. When an expression of pass 2 read the entry
// before this point and the value now moves, code already encoded with the
// old value is wrong: say so. The pass counts what it confirmed (a chunk of
// pass 2 checks it against the entries pass 1 entered in the same lines).
void confirm(int32_t index, int32_t value) {
  LabelEntry& entry = labelAt(index);
  PassState& pass = state.pass;
  ++pass.confirmations;
  if (index < pass.firstConfirmed) pass.firstConfirmed = index;
  if (index > pass.lastConfirmed) pass.lastConfirmed = index;
  if (entry.value != value) {
    if (pass.movedCount < PassState::kMovedKept) {
      pass.movedEntries[pass.movedCount] = index;
      pass.movedValues[pass.movedCount++] = value;
    } else {
      pass.movedNotKept = true;
    }
  }
  bool moved = entry.readBeforeConfirmed && entry.value != value;
  entry.value = value;
  entry.state = kLabelConfirmed;
  entry.readBeforeConfirmed = false;
  if (moved) reportWithLabel(msg::kLabelValueChanged);
}

// A location label of this line (its entry in the table) is the scope of
// local labels from the next line on.
void noteScope(int32_t index) {
  state.pass.nextScopeLabel = index;
  state.pass.scopeChanges = true;
}

// The symbol file's name for the entry just added: a local label's with its
// scope's name as written before it.
void noteNameAsWritten() {
  if (!state.run.optSaveSymbols) return;
  if (state.line.labelKey[0] != '.') {
    noteLabelAsWritten(state.run.labelCount - 1, state.line.labelField);
    return;
  }
  int32_t scope = state.pass.scopeLabel;
  Text written(scope >= 0 ? labelNameAsWritten(scope, labelAt(scope).nameView()) : std::string_view());
  written.append(state.line.labelField.view());
  noteLabelAsWritten(state.run.labelCount - 1, written);
}

// The entry of a label this line defines, in pass 2: most often the one
// after the entry of the definition before.
int32_t findDefinition(std::string_view key) {
  int32_t index = findLabelAt(key, state.pass.nextDefinition);
  if (index >= state.pass.nextDefinition) state.pass.nextDefinition = index + 1;
  return index;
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
  const bool local = state.line.labelKey[0] == '.';
  std::string_view key = scopedName(state.line.labelKey.view());
  if (state.pass.number == 1) {
    bool added = false;
    int32_t index = findOrAddLabel(key, state.pass.location, kLabelDefined, added);
    if (added)
      noteNameAsWritten();
    else
      reportWithLabel(msg::kDuplicateLabel);
    if (!local) noteScope(index);
    return;
  }
  int32_t index = findDefinition(key);
  if (!local) noteScope(index);
  if (index >= 0 && labelAt(index).state == kLabelDefined)
    confirm(index, state.pass.location);
  else
    reportWithLabel(msg::kDuplicateLabel);
}

void defineEquate(const DirectiveWord&) {
  int32_t value = evaluate(state.line.operandKey);
  std::string_view key = scopedName(state.line.labelKey.view());
  if (state.pass.number == 1) {
    bool added = false;
    findOrAddLabel(key, value, state.line.undefinedCount > 0 ? kLabelProvisional : kLabelDefined, added);
    if (added)
      noteNameAsWritten();
    else
      reportWithLabel(msg::kDuplicateLabel);
    return;
  }
  int32_t index = findDefinition(key);
  if (index >= 0 && (labelAt(index).state == kLabelDefined || labelAt(index).state == kLabelProvisional))
    confirm(index, value);
  else
    reportWithLabel(msg::kDuplicateLabel);
}
