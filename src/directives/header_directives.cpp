#include "directives/header_directives.h"

#include <cstdint>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "expr/expression_evaluator.h"

void readOrigin(const DirectiveWord&) { state.run.origin = evaluate(state.line.operandKey); }
void readTitle(const DirectiveWord&) { state.run.romTitle = state.line.operandField; }
void readCountry(const DirectiveWord&) {
  state.run.countryCode = static_cast<uint8_t>(evaluate(state.line.operandKey));
}
void readVersion(const DirectiveWord&) {
  state.run.versionCode = static_cast<uint8_t>(evaluate(state.line.operandKey));
}

void checkHeaderPlacement(const DirectiveWord&) {
  // Pass 0 expands nothing, so it read no line of an expansion nor of a
  // file that an expansion included.
  if (state.pass.input.macroDepth() > 0)
    reportError(msg::kHeaderInsideMacro);
  else if (state.pass.underUndecided)
    reportError(msg::kHeaderUnderUndecided);
}
