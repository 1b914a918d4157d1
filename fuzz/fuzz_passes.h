// The passes of a run as the fuzz targets drive them themselves: the source
// of the scratch folder read as runPass reads it, with a look at every line,
// and the --define labels of the option byte. The statement target checks
// each line on the way; the whole-run target counts the expansions of an
// input before it assembles it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/assembler_state.h"
#include "base/debug_lines.h"
#include "directives/conditional_assembly.h"
#include "directives/macro_definition.h"
#include "driver/statement_processing.h"
#include "expr/expression_evaluator.h"
#include "fuzz_input.h"
#include "labels/label_table.h"

namespace fuzzpasses {

inline std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The labels of the --define options, entered before pass 0 as the run
// enters them: a name given again takes the last value, and each value is
// evaluated with the names entered before it.
inline void enterDefinedLabels(uint8_t choice) {
  for (const std::string& option : fuzzinput::defines(choice)) {
    size_t equals = option.find('=');
    std::string name = option.substr(0, equals), value = equals == std::string::npos ? "1" : option.substr(equals + 1);
    bool again = false;
    for (DefinedLabel& label : state.run.definedLabels)
      if (upperAscii(label.name) == upperAscii(name)) {
        label.value = value;
        again = true;
      }
    if (!again) state.run.definedLabels.push_back({name, value});
  }
  for (const DefinedLabel& label : state.run.definedLabels) {
    addLabel(label.name, evaluate(upperAscii(label.value)), kLabelConfirmed);
    noteLabelAsWritten(state.run.labelCount - 1, Text(label.name));
  }
}

// The nesting limit bounds the depth of expansions but not their number: a
// macro whose body calls it twice expands 2^16 times before the limit
// refuses its calls, one that calls it three times 3^16 times. A pass that
// the targets drive ends after this many lines of expansions, so that such
// an input costs no more than any other long one.
inline constexpr size_t kExpansionLineBudget = 5000;

// One pass (state.pass set up for it) of the source in the current folder,
// as runPass reads it: pass 0 passes over the plain lines (inside a body it
// reads every line); a frame that ends closes its IFs and a body it held.
// `before` sees each line before it is processed, `after` after it. False
// when the pass ended at the budget of expansion lines.
template <class Before, class After>
bool readPass(Before&& before, After&& after) {
  SourceStack& input = state.pass.input;
  if (!input.openSource(fuzzinput::kSourceName, state.run.sourceIdentity, state.pass.number == 0)) {
    std::perror(fuzzinput::kSourceName);
    std::abort();
  }
  state.pass.location = state.run.origin;
  std::string_view line;
  size_t expansionLines = 0;
  for (;;) {
    if (state.pass.number == 0 && !state.pass.readingBody)
      state.pass.lineCount += static_cast<int32_t>(input.skipPlainLines());
    if (!input.readLine(line)) {
      if (input.atEnd()) return true;
      closeFrameConditions();
      endBodyWithFrame();
      input.pop();
      continue;
    }
    if (input.where().macroLine == 0) {
      ++state.pass.lineCount;
    } else if (++expansionLines > kExpansionLineBudget) {
      while (!input.atEnd()) input.pop();
      return false;
    }
    before(line);
    processSourceLine(line, input.lostCode());
    after();
  }
}

}  // namespace fuzzpasses
