#include "driver/statement_processing.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/assembler_state.h"
#include "base/debug_lines.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "directives/conditional_assembly.h"
#include "directives/macro_definition.h"
#include "directives/macro_expansion.h"
#include "driver/pass_chunks.h"
#include "driver/split_ahead.h"
#include "encoder/instruction_groups.h"
#include "encoder/operation_table.h"
#include "labels/label_definition.h"
#include "labels/label_reads.h"
#include "labels/label_table.h"
#include "output/listing_output.h"
#include "text/directive_words.h"
#include "text/header_word_filter.h"
#include "text/line_splitter.h"
#include "text/text_helpers.h"

namespace {

bool splitIntoState(std::string_view line) {
  return splitLine(line, state.line.labelField, state.line.operationField, state.line.operandField,
                   state.line.commentField);
}

}  // namespace

void buildKeys() {
  upperCaseText(state.line.labelKey, state.line.labelField);
  upperCaseText(state.line.operationKey, state.line.operationField);
  upperCaseText(state.line.operandKey, state.line.operandField);
  if (!state.line.labelKey.empty() && state.line.labelKey.back() == ':') {
    state.line.labelKey.truncate(state.line.labelKey.len - 1);
    trimTrailing(state.line.labelKey);
  }
}

namespace {

void splitIntoFields(std::string_view line) {
  state.line.cut = splitIntoState(line);
  buildKeys();
}

}  // namespace

void readFields(std::string_view line) {
  state.line = {};
  splitIntoFields(line);
}

namespace {

// What tells that pass 2 reads the very line pass 1 read at a place: a line
// of the source is known by its number and length, since the source is the
// same file in every pass (its reader stops the run when it changed). Lines
// of included files, which may change between passes, keep no record: they
// are split again. 0 for a line that keeps none.
uint32_t recordCheck(std::string_view line) {
  const SourceLocation& where = state.pass.input.where();
  return where.depth == 0 ? lineRecordCheck(where.line, line.size()) : 0;
}

// Pass 1: splits the line and keeps its record at its place in reading order.
void readAndRecordFields(std::string_view line) {
  FieldSpans spans;
  state.line.cut = splitLine(line, state.line.labelField, state.line.operationField, state.line.operandField,
                             state.line.commentField, spans);
  buildKeys();
  if (state.pass.lineCount <= 0) return;
  size_t index = static_cast<size_t>(state.pass.lineCount - 1);
  LineRecords& records = state.run.lineRecords;
  uint32_t check = spans.valid() ? recordCheck(line) : 0;
  if (check == 0) spans.invalidate();
  uint32_t nameHash = state.run.fetchAhead ? operandNameHash(state.line.operandKey.view()) : 0;
  LineRecord record{spans, check, 0, nameHash};
  if (index < records.size())
    records[index] = record;
  else if (index == records.size())
    records.push_back(record);
}

// Pass 2 reads a line's first name some lines after it fetched the name's
// slot into the cache, and half as many after it fetched its entry.
constexpr size_t kSlotFetchAhead = 16, kEntryFetchAhead = 8;

// Pass 2: puts the line into its fields from pass 1's record when that
// record is of this very line; false when the line must be split again.
bool fieldsFromRecord(std::string_view line) {
  if (state.pass.lineCount <= 0) return false;
  size_t index = static_cast<size_t>(state.pass.lineCount - 1);
  const LineRecords& records = state.run.lineRecords;
  if (index >= records.size()) return false;
  if (state.run.fetchAhead && index + kSlotFetchAhead < records.size()) {
    prefetchLabelSlot(records[index + kSlotFetchAhead].nameHash);
    prefetchLabelEntry(records[index + kEntryFetchAhead].nameHash);
  }
  const LineRecord& record = records[index];
  uint32_t check = recordCheck(line);
  if (check == 0 || !record.spans.valid() || record.check != check) return false;
  Text* fields[4] = {&state.line.labelField, &state.line.operationField, &state.line.operandField,
                     &state.line.commentField};
  for (int i = 0; i < 4; ++i)
    if (static_cast<size_t>(record.spans.offset[i]) + record.spans.length[i] > line.size()) return false;
  for (int i = 0; i < 4; ++i)
    fields[i]->assign(std::string_view(line.data() + record.spans.offset[i], record.spans.length[i]));
  state.line.cut = false;  // a line with spans lost nothing at the cut
  buildKeys();
  return true;
}

// Pass 2 warns of the first line whose size differs from pass 1's, once a
// run: every later difference follows from it.
void reportSizeChange(int32_t before) {
  state.run.sizeChangeReported = true;
  Text tail(msg::kSizeChangedTo);
  tail.append(decimalText(state.line.size).view());
  tail.append(msg::kSizeChangedBytes);
  reportWarning(msg::kSizeChanged, decimalText(before).view(), tail.view());
}

// Pass 1 keeps the line's size; pass 2 compares with what pass 1 kept.
inline void keepOrCompareSize(int32_t& kept) {
  if (state.pass.number == 1)
    kept = state.line.size;
  else if (kept != state.line.size && !state.run.sizeChangeReported)
    reportSizeChange(kept);
}

// A line of a macro expansion: its size is kept in the pass's order of
// expansion lines.
void compareExpansionLineSize() {
  size_t index = state.pass.expansionLines++;
  std::vector<int32_t>& sizes = state.run.expansionSizes;
  if (state.pass.number == 1 && index == sizes.size()) sizes.push_back(0);
  if (index < sizes.size()) keepOrCompareSize(sizes[index]);
}

// A line of a file: its size is kept in the line's record (made before the
// statement ran).
inline void compareLineSize() {
  if (state.pass.input.where().macroLine > 0) [[unlikely]] {
    compareExpansionLineSize();
    return;
  }
  size_t index = static_cast<size_t>(state.pass.lineCount) - 1;
  LineRecords& records = state.run.lineRecords;
  if (state.pass.lineCount > 0 && index < records.size()) keepOrCompareSize(records[index].size);
}

// A label alone of four characters whose first three are a mnemonic, and
// that pass 1 never read, is likely an implied instruction misspelt (TXSS).
void checkMisspeltInstruction() {
  const Text& label = state.line.labelField;
  if (label.len != 4) return;
  char upper[3] = {upperChar(label[0]), upperChar(label[1]), upperChar(label[2])};
  if (!isInstruction(findOperation3(upper)) || wasReadInPass1(state.line.labelKey.view())) return;
  reportWarning(msg::kMisspeltInstruction, label.view());
}

// After the statement: pass 2's output, and the advance of the location.
inline void finishLine() {
  if (state.pass.number != 0) compareLineSize();
  if (state.pass.number == 2) emitLine();
  state.pass.location = wrapAdd(state.pass.location, state.line.size) | 0x8000;
  if (state.pass.scopeChanges) {
    state.pass.scopeLabel = state.pass.nextScopeLabel;
    state.pass.scopeChanges = false;
  }
}

// The line's statement, pass 2's output, and the advance of the location.
inline void runLine() {
  if (state.line.cut) reportError(msg::kLineTooLong);
  if (!state.line.labelKey.empty() || !state.line.operationKey.empty() || !state.line.operandKey.empty())
    processStatement();
  finishLine();
}

// A line that the conditions or a macro took: its handler has run; it has
// no bytes, and pass 2 lists it as a statement.
void finishControlLine() {
  if (state.line.cut) reportError(msg::kLineTooLong);
  finishLine();
}

// A line whose first word names a defined macro is its call: the first word
// becomes the operation and the rest, spaces kept, the operand. The macro,
// or nullptr for a line whose first word is none.
const MacroDefinition* takeFirstWordAsCall() {
  LineState& line = state.line;
  if (line.labelField.empty() || line.labelField.back() == ':') return nullptr;
  const MacroDefinition* macro = findMacro(line.labelKey);
  if (macro == nullptr) return nullptr;
  Text operand = line.operationField;
  if (!line.operandField.empty()) {
    operand.append(' ');
    operand.append(line.operandField.view());
  }
  line.operationField = line.labelField;
  line.operandField = operand;
  line.labelField.clear();
  buildKeys();
  return macro;
}

// Pass 0: the conditions, the bodies it passes over, and the header words
// and INCLUDE of the lines that they let through.
void processPassZeroLine(std::string_view line) {
  if (!state.pass.readingBody && !mayHoldHeaderWord(line.data(), line.size())) return;
  readFields(line);
  state.line.asRead = line;
  const DirectiveWord* control = controlRowOf(state.line.operationKey);
  if (state.pass.readingBody) {
    takeBodyLine(control);
    return;
  }
  if (control != nullptr && control->stage == LineStage::condition) {
    control->handler(*control);
    return;
  }
  if (!state.pass.linesActive) return;
  if (control != nullptr && control->stage == LineStage::definition) {
    control->handler(*control);
    return;
  }
  readHeaderDirective();
}

// The same in pass 2 with option D: a statement that put bytes into the
// object is noted with the location it began at.
void runLineNotingBytes() {
  const int32_t start = state.pass.location;
  const int64_t objectBytes = state.run.objectBytes;
  runLine();
  if (state.run.objectBytes != objectBytes) noteStatementBytes(start);
}

}  // namespace

void processSourceLine(std::string_view line, bool lostAtCut) {
  if (state.pass.number == 0) {
    processPassZeroLine(line);
    return;
  }
  state.line = {};
  state.line.asRead = line;
  const bool fromFile = state.pass.input.where().macroLine == 0;
  // Pass 2 takes the fields from pass 1's record of the line, and pass 1
  // from the record the worker splitting ahead made, if it did.
  const bool recorded =
      fromFile && (state.pass.number == 2 || splitAheadReady(static_cast<size_t>(state.pass.lineCount) - 1));
  if (!recorded || !fieldsFromRecord(line)) {
    if (state.pass.number == 1 && fromFile)
      readAndRecordFields(line);
    else
      splitIntoFields(line);
  }
  if (lostAtCut) state.line.cut = true;

  // In this order: a body being read takes the line; the conditional words
  // move the conditions, active or not; an inactive line ends there; then
  // MACRO, a macro call (the operation word, or else the first word) and the
  // statement.
  const DirectiveWord* control = controlRowOf(state.line.operationKey);
  if (state.pass.readingBody) [[unlikely]] {
    takeBodyLine(control);
    finishControlLine();
    return;
  }
  if (control != nullptr && control->stage == LineStage::condition) {
    control->handler(*control);
    if (!state.line.inactive) finishControlLine();
    return;
  }
  if (!state.pass.linesActive) return;
  if (control != nullptr && control->stage == LineStage::definition) {
    if (fromFile)
      control->handler(*control);
    else
      reportError(msg::kMacroInsideMacro);
    finishControlLine();
    return;
  }
  if (!state.pass.macros.empty()) [[unlikely]] {
    const MacroDefinition* macro = findMacro(state.line.operationKey);
    const bool byFirstWord = macro == nullptr;
    if (byFirstWord) macro = takeFirstWordAsCall();
    if (macro != nullptr) {
      expandMacro(*macro, byFirstWord);
      finishControlLine();
      return;
    }
  }
  processLine();
}

namespace {

// The end of the top frame: the IFs it left open and a body it held end
// with it.
void endTopFrame() {
  closeFrameConditions();
  endBodyWithFrame();
  state.pass.input.pop();
}

}  // namespace

PassStatus runPass() {
  SourceStack& input = state.pass.input;
  if (!input.openSource(state.run.sourceName, state.run.sourceIdentity, state.pass.number == 0))
    return PassStatus::sourceUnreadable;
  noteFileRead(state.run.sourceName);
  state.pass.location = state.run.origin;
  beginPassChunks();
  std::string_view line;
  for (;;) {
    // Pass 1 notes where a chunk of pass 2 starts; pass 2 ends its chunk.
    if (state.pass.lineCount == state.pass.chunkLine) [[unlikely]] {
      if (state.pass.number == 1)
        noteChunkStart();
      else if (endChunk())
        break;
    }
    // Pass 0 reads only the lines that its filter may take; the others are
    // counted (inside a body it reads every line, for its end).
    if (state.pass.number == 0 && !state.pass.readingBody)
      state.pass.lineCount += static_cast<int32_t>(input.skipPlainLines());
    if (!input.readLine(line)) {
      if (input.atEnd()) break;
      endTopFrame();
      continue;
    }
    // The summary counts the lines read from files.
    if (input.where().macroLine == 0) ++state.pass.lineCount;
    processSourceLine(line, input.lostCode());
  }
  endPassChunks();
  return PassStatus::completed;
}

void readHeaderDirective() {
  const DirectiveWord* row = findDirectiveWord(state.line.operationKey.view());
  if (row != nullptr && row->headerRead != nullptr) row->headerRead(*row);
}

void processLine() {
  if (state.pass.number == 2 && state.run.optSaveSymbols) [[unlikely]] {
    runLineNotingBytes();
    return;
  }
  runLine();
}

void processStatement() {
  const Text& op = state.line.operationKey;
  // firstThree: three characters copied at once (the buffers hold 256 bytes).
  std::memcpy(state.line.firstThree.chars, op.chars, 3);
  state.line.firstThree.len = op.len < 3 ? op.len : 3;

  // The candidate rows in their order: those before the label's definition,
  // then the label, then the rest, then the instruction branch.
  const DirectiveIndex& index = kDirectiveIndex;
  DirectiveRows candidates = index.candidates(op);
  const uint64_t firstThree = candidates != 0 ? packPrefix(op, state.line.firstThree.len) : 0;
  const uint64_t whole = candidates != 0 ? packText(op) : 0;
  // Runs the first candidate row that matches, up to the first row that comes
  // after the label when untilLabel; true when one did.
  auto runFirstMatch = [&](bool untilLabel) {
    for (; candidates != 0; candidates &= candidates - 1) {
      size_t i = static_cast<size_t>(__builtin_ctzll(candidates));
      const DirectiveWord& row = index.rows[i];
      if (untilLabel && row.afterLabel) return false;
      if (index.packed[i] != (row.match == KeyMatch::firstThree ? firstThree : whole)) continue;
      if (row.handler != nullptr) row.handler(row);
      return true;
    }
    return false;
  };
  if (runFirstMatch(true)) return;
  if (!state.line.labelKey.empty()) defineLabel();
  if (op.empty() && state.line.operandKey.empty()) {  // a label alone
    if (state.pass.number == 2) checkMisspeltInstruction();
    return;
  }
  if (runFirstMatch(false)) return;
  if (op.len == 3 || (op.len == 5 && op[3] == '.')) {
    assembleInstruction();
    return;
  }
  // No directive and no instruction takes the word.
  if (!op.empty()) reportError(msg::kUnknownOperator);
}
