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
  upperCaseText(state.labelKey, state.labelField);
  upperCaseText(state.operationKey, state.operationField);
  upperCaseText(state.operandKey, state.operandField);
  if (!state.labelKey.empty() && state.labelKey.back() == ':') {
    state.labelKey.truncate(state.labelKey.len - 1);
    trimTrailing(state.labelKey);
  }
}

namespace {

// Pass 0 looks only at ORG, NAM, COU and VER. The operation word is a piece
// of the line, so a line that holds none of them, in any case, needs no
// splitting there.
bool mayHoldHeaderDirective(std::string_view line) { return containsHeaderWord(line.data(), line.size()); }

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

namespace {

inline bool is3(const Text& t, const char* word) {
  return t.len == 3 && t[0] == word[0] && t[1] == word[1] && t[2] == word[2];
}

// The directives recognised by the first three characters of the operation
// word, before any label is defined.
enum class LeadingDirective { none, header, ignored, binary, pad, equate };

LeadingDirective leadingDirective(const Text& first) {
  if (first.len == 1) return first[0] == '=' ? LeadingDirective::equate : LeadingDirective::none;
  if (first.len != 3) return LeadingDirective::none;
  switch (first[0]) {
    case 'O': return is3(first, "ORG") ? LeadingDirective::header : LeadingDirective::none;
    case 'N': return is3(first, "NAM") ? LeadingDirective::header : LeadingDirective::none;
    case 'C': return is3(first, "COU") ? LeadingDirective::header : LeadingDirective::none;
    case 'V': return is3(first, "VER") ? LeadingDirective::header : LeadingDirective::none;
    case 'I': return is3(first, "INT") ? LeadingDirective::ignored : LeadingDirective::none;
    case 'B': return is3(first, "BIN") ? LeadingDirective::binary : LeadingDirective::none;
    case 'P': return is3(first, "PAD") ? LeadingDirective::pad : LeadingDirective::none;
    case 'E': return is3(first, "EQU") ? LeadingDirective::equate : LeadingDirective::none;
    default: return LeadingDirective::none;
  }
}

// The data and space directives, recognised by the whole operation word.
enum class DataDirective { none, bytes, words, reserveBytes, reserveWords };

DataDirective dataDirective(const Text& op) {
  if (op.len < 2 || op.len > 4 || op[0] != 'D') return DataDirective::none;
  std::string_view w = op.view();
  if (w == "DCB" || w == "DC.B" || w == "DB" || w == "DC") return DataDirective::bytes;
  if (w == "DCW" || w == "DC.W" || w == "DW") return DataDirective::words;
  if (w == "DSB" || w == "DS.B" || w == "DS") return DataDirective::reserveBytes;
  if (w == "DSW" || w == "DS.W") return DataDirective::reserveWords;
  return DataDirective::none;
}

}  // namespace

void processStatement() {
  const Text& op = state.operationKey;
  state.firstThree.assign(op.view().substr(0, 3));

  switch (leadingDirective(state.firstThree)) {
    case LeadingDirective::header: return;   // handled in pass 0
    case LeadingDirective::ignored: return;  // INT is accepted and ignored
    case LeadingDirective::binary: includeBinary(); return;
    case LeadingDirective::pad: padBank(); return;
    case LeadingDirective::equate: defineEquate(); return;
    case LeadingDirective::none: break;
  }
  if (!state.labelKey.empty()) defineLabel();
  if (op.empty() && state.operandKey.empty()) return;
  switch (dataDirective(op)) {
    case DataDirective::bytes: defineBytes(); return;
    case DataDirective::words: defineWords(); return;
    case DataDirective::reserveBytes: reserveBytes(); return;
    case DataDirective::reserveWords: reserveWords(); return;
    case DataDirective::none: break;
  }
  if (op.len == 3 || (op.len == 5 && op[3] == '.')) assembleInstruction();
}
