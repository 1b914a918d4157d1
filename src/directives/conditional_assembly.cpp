#include "directives/conditional_assembly.h"

#include <vector>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "expr/expression_evaluator.h"
#include "expr/operand_values.h"
#include "labels/label_definition.h"
#include "labels/label_table.h"

namespace {

void reportInPasses1And2(const char* message) {
  if (state.pass.number != 0) reportError(message);
}

// What the line's conditions let through, from the innermost IF.
void noteActiveLines() {
  const std::vector<ConditionLevel>& levels = state.pass.conditions;
  state.pass.linesActive = levels.empty() || levels.back().active();
  state.pass.underUndecided = !levels.empty() && levels.back().underUndecided;
}

// How a condition came out: its value, and whether pass 0 can decide it
// (numbers and the labels of the command line only).
struct Decision {
  bool value = false;
  bool decidedInPassZero = true;
};

bool isCommandLineLabel(int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < state.run.definedLabels.size();
}

Decision decideExpression() {
  Decision d;
  if (state.line.operandKey.empty()) {
    reportInPasses1And2(msg::kNoOperand);
    return d;
  }
  if (state.pass.number == 0) {
    // The table holds the command line's labels alone: a name not found
    // is any other label.
    d.value = evaluate(state.line.operandKey) != 0;
    d.decidedInPassZero = state.line.undefinedCount == 0;
    return d;
  }
  ConditionReads& reads = state.line.conditionReads;
  reads = ConditionReads{};
  reads.watching = true;
  d.value = evaluate(state.line.operandKey) != 0;
  reads.watching = false;
  d.decidedInPassZero = !reads.otherLabel;
  if (reads.laterLabel) {
    reportError(msg::kConditionUsesLaterLabel);
    d.value = false;
  }
  return d;
}

// IFDEF: a label of the command line, or one defined on an earlier line of
// this pass (pass 2: already confirmed).
Decision decideDefined() {
  Decision d;
  if (state.line.operandKey.empty()) {
    reportInPasses1And2(msg::kNoOperand);
    return d;
  }
  int32_t index = findLabel(scopedName(state.line.operandKey.view()));
  d.decidedInPassZero = isCommandLineLabel(index);
  d.value = index >= 0 && (state.pass.number != 2 || labelAt(index).state == kLabelConfirmed);
  return d;
}

enum class Test : uint8_t { expression, defined, notDefined };

void openCondition(Test test) {
  std::vector<ConditionLevel>& levels = state.pass.conditions;
  ConditionLevel level;
  level.at = state.pass.input.where();
  level.outerActive = state.pass.linesActive;
  level.underUndecided = state.pass.underUndecided;
  if (!level.outerActive) {
    // Counted for the nesting only.
    state.line.inactive = true;
    levels.push_back(level);
    return;
  }
  defineLineLabel();
  if (levels.size() >= kConditionLevels) {
    reportInPasses1And2(msg::kConditionsTooDeep);  // and it counts as false
  } else {
    Decision d = test == Test::expression ? decideExpression() : decideDefined();
    level.value = test == Test::notDefined ? !d.value : d.value;
    if (!d.decidedInPassZero) {
      level.underUndecided = true;
      level.noBranch = state.pass.number == 0;
    }
  }
  levels.push_back(level);
  noteActiveLines();
}

// The innermost IF, when it belongs to the file or expansion of the line;
// nullptr when none does.
ConditionLevel* innermostOfLine() {
  std::vector<ConditionLevel>& levels = state.pass.conditions;
  if (levels.size() <= static_cast<size_t>(state.pass.input.lineConditionDepth())) return nullptr;
  return &levels.back();
}

}  // namespace

void defineLineLabel() {
  if (state.pass.number != 0 && !state.line.labelKey.empty()) defineLabel();
}

void openConditionIf(const DirectiveWord&) { openCondition(Test::expression); }
void openConditionIfDefined(const DirectiveWord&) { openCondition(Test::defined); }
void openConditionIfNotDefined(const DirectiveWord&) { openCondition(Test::notDefined); }

void switchCondition(const DirectiveWord&) {
  ConditionLevel* level = innermostOfLine();
  if (level == nullptr) {
    defineLineLabel();
    reportInPasses1And2(msg::kElseWithoutIf);
    return;
  }
  if (!level->outerActive) {
    state.line.inactive = true;
    return;
  }
  defineLineLabel();
  if (level->inElse) {
    reportInPasses1And2(msg::kSecondElse);  // and it is ignored
    return;
  }
  level->inElse = true;
  noteActiveLines();
}

void closeCondition(const DirectiveWord&) {
  ConditionLevel* level = innermostOfLine();
  if (level == nullptr) {
    defineLineLabel();
    reportInPasses1And2(msg::kEndifWithoutIf);
    return;
  }
  bool outerActive = level->outerActive;
  state.pass.conditions.pop_back();
  noteActiveLines();
  if (!outerActive) {
    state.line.inactive = true;
    return;
  }
  defineLineLabel();
}

void closeFrameConditions() {
  std::vector<ConditionLevel>& levels = state.pass.conditions;
  SourceStack& input = state.pass.input;
  while (levels.size() > static_cast<size_t>(input.topConditionDepth())) {
    if (levels.back().outerActive && state.pass.number != 0) {
      input.setWhere(levels.back().at);
      reportError(msg::kIfWithoutEndif);
    }
    levels.pop_back();
  }
  noteActiveLines();
}
