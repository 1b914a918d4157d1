#include "directives/macro_expansion.h"

#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "directives/conditional_assembly.h"
#include "directives/macro_definition.h"
#include "text/macro_text.h"

void expandMacro(const MacroDefinition& macro, bool byFirstWord) {
  defineLineLabel();
  SourceStack& input = state.pass.input;
  // Each call counts toward the pass's limit: an expansion its body lines,
  // a call refused for its depth its one message.
  if (state.pass.expansionBodyLines >= kMostExpansionLines) {
    reportError(msg::kTooManyExpansionLines);
    return;
  }
  if (input.macroDepth() >= kMacroLevels) {
    ++state.pass.expansionBodyLines;
    reportError(msg::kMacroTooDeep);
    return;
  }
  state.pass.expansionBodyLines += macro.lines.size();
  static std::vector<std::string> args;  // reused from call to call
  splitMacroArguments(state.line.operandField.view(), args);
  if (args.size() > macro.params.size()) {
    reportError(msg::kTooManyMacroArguments);  // expanded with those that have parameters
    args.resize(macro.params.size());
  }
  ++state.pass.expansions;
  input.pushMacro(macro, args, state.pass.expansions, state.line.asRead, byFirstWord,
                  static_cast<int>(state.pass.conditions.size()));
}
