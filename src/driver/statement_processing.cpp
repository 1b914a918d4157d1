#include "driver/statement_processing.h"

#include <cstdlib>

#include "directives/data_definition.h"
#include "directives/space_padding.h"
#include "driver/assembler_state.h"
#include "driver/messages.h"
#include "driver/run_driver.h"
#include "encoder/instruction_groups.h"
#include "expr/expression_evaluator.h"
#include "labels/label_definition.h"
#include "output/listing_output.h"
#include "text/char_scan.h"
#include "text/line_splitter.h"
#include "text/text_helpers.h"

void buildKeys() {
  upperCaseInto(state.labelKey, state.labelField.view());
  upperCaseInto(state.operationKey, state.operationField.view());
  upperCaseInto(state.operandKey, state.operandField.view());
  if (!state.labelKey.empty() && state.labelKey.back() == ':') {
    state.labelKey.truncate(state.labelKey.len - 1);
    trimTrailing(state.labelKey);
  }
}

namespace {

// Pass 0 looks only at ORG, NAM, COU and VER. The operation word is a piece
// of the line, so a line that holds none of them, in any case, needs no
// splitting there.
bool mayHoldHeaderDirective(std::string_view line) {
  for (size_t i = 0; i + 2 < line.size(); ++i) {
    i += findFirstLetterOf4(line.data() + i, line.size() - 2 - i, 'o', 'n', 'c', 'v');
    if (i + 2 >= line.size()) break;
    char a = upperChar(line[i]), b = upperChar(line[i + 1]), c = upperChar(line[i + 2]);
    if ((a == 'O' && b == 'R' && c == 'G') || (a == 'N' && b == 'A' && c == 'M') ||
        (a == 'C' && b == 'O' && c == 'U') || (a == 'V' && b == 'E' && c == 'R'))
      return true;
  }
  return false;
}

}  // namespace

void runPass() {
  if (!state.sourceFile.open(state.sourceName)) {
    reportError(msg::kUnableToReadSource);
    state.errorLog.close();
    if (state.optSaveListing) state.listingFile.close();
    state.screen.flush();
    std::exit(1);
  }
  state.lineNumber = 0;
  state.location = state.origin;
  std::string_view line;
  while (state.sourceFile.readLine(line)) {
    ++state.lineNumber;
    if (state.pass == 0 && !mayHoldHeaderDirective(line)) continue;
    splitLine(line);
    buildKeys();
    if (state.pass == 0)
      readHeaderDirective();
    else
      processLine();
  }
  state.sourceFile.close();
}

void readHeaderDirective() {
  const Text& key = state.operationKey;
  if (key == "ORG") state.origin = evaluate(state.operandKey);
  if (key == "NAM") state.romTitle = state.operandField;
  if (key == "COU") state.countryCode = static_cast<uint8_t>(evaluate(state.operandKey));
  if (key == "VER") state.versionCode = static_cast<uint8_t>(evaluate(state.operandKey));
}

void processLine() {
  state.emitCode = true;
  state.lineSize = 0;
  state.codeText.clear();
  state.extraCodeCount = 0;
  if (!state.labelKey.empty() || !state.operationKey.empty() || !state.operandKey.empty()) processStatement();
  if (state.pass == 2) emitLine();
  state.location = wrapAdd(state.location, state.lineSize) | 0x8000;
}

void processStatement() {
  const Text& op = state.operationKey;
  state.firstThree.assign(op.view().substr(0, 3));
  const Text& first = state.firstThree;

  if (first == "ORG" || first == "NAM" || first == "COU" || first == "VER") return;
  if (first == "INT") return;
  if (first == "BIN") {
    includeBinary();
    return;
  }
  if (first == "PAD") {
    padBank();
    return;
  }
  if (first == "EQU" || first == "=") {
    defineEquate();
    return;
  }
  if (!state.labelKey.empty()) defineLabel();
  if (op.empty() && state.operandKey.empty()) return;
  if (op == "DCB" || op == "DC.B" || op == "DB" || op == "DC") {
    defineBytes();
    return;
  }
  if (op == "DCW" || op == "DC.W" || op == "DW") {
    defineWords();
    return;
  }
  if (op == "DSB" || op == "DS.B" || op == "DS") {
    reserveBytes();
    return;
  }
  if (op == "DSW" || op == "DS.W") {
    reserveWords();
    return;
  }
  if (op.len == 3 || (op.len == 5 && op[3] == '.')) assembleInstruction();
}
