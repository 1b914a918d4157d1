#include "driver/statement_processing.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "directives/data_definition.h"
#include "directives/include_source.h"
#include "directives/space_padding.h"
#include "encoder/instruction_groups.h"
#include "expr/expression_evaluator.h"
#include "labels/label_definition.h"
#include "output/listing_output.h"
#include "text/header_word_filter.h"
#include "text/line_splitter.h"
#include "text/text_helpers.h"

namespace {

void readOrigin() { state.run.origin = evaluate(state.line.operandKey); }
void readTitle() { state.run.romTitle = state.line.operandField; }
void readCountry() { state.run.countryCode = static_cast<uint8_t>(evaluate(state.line.operandKey)); }
void readVersion() { state.run.versionCode = static_cast<uint8_t>(evaluate(state.line.operandKey)); }

// How a row's word is held against the statement: by the first three
// characters of the operation word, or by the whole of it.
enum class KeyMatch : uint8_t { firstThree, wholeKey };

struct DirectiveRow {
  const char* word;
  KeyMatch match;
  // The statement's label is defined (and a line of a label alone stops)
  // before this row and every later one is tested; the rows that come after
  // the label stand after all those that come before it.
  bool afterLabel;
  void (*handler)();     // passes 1 and 2; none: accepted and ignored
  void (*headerRead)();  // pass 0, which compares the whole word; none: not read there
};

// In the order of the dispatch's tests; the first row that matches decides.
constexpr DirectiveRow kDirectives[] = {
    {"ORG", KeyMatch::firstThree, false, nullptr, readOrigin},
    {"NAM", KeyMatch::firstThree, false, nullptr, readTitle},
    {"COU", KeyMatch::firstThree, false, nullptr, readCountry},
    {"VER", KeyMatch::firstThree, false, nullptr, readVersion},
    {"INT", KeyMatch::firstThree, false, nullptr, nullptr},
    {"BIN", KeyMatch::firstThree, false, includeBinary, nullptr},
    {"PAD", KeyMatch::firstThree, false, padBank, nullptr},
    {"EQU", KeyMatch::firstThree, false, defineEquate, nullptr},
    {"=", KeyMatch::firstThree, false, defineEquate, nullptr},
    {"DCB", KeyMatch::wholeKey, true, defineBytes, nullptr},
    {"DC.B", KeyMatch::wholeKey, true, defineBytes, nullptr},
    {"DB", KeyMatch::wholeKey, true, defineBytes, nullptr},
    {"DC", KeyMatch::wholeKey, true, defineBytes, nullptr},
    {"DCW", KeyMatch::wholeKey, true, defineWords, nullptr},
    {"DC.W", KeyMatch::wholeKey, true, defineWords, nullptr},
    {"DW", KeyMatch::wholeKey, true, defineWords, nullptr},
    {"DSB", KeyMatch::wholeKey, true, reserveBytes, nullptr},
    {"DS.B", KeyMatch::wholeKey, true, reserveBytes, nullptr},
    {"DS", KeyMatch::wholeKey, true, reserveBytes, nullptr},
    {"DSW", KeyMatch::wholeKey, true, reserveWords, nullptr},
    {"DS.W", KeyMatch::wholeKey, true, reserveWords, nullptr},
    {"INCLUDE", KeyMatch::wholeKey, true, includeSource, includeSource},
};

// A word of up to 7 characters packed with its length into one number, so
// that a row is tested by one comparison; longer words pack to 0, which no
// row holds.
constexpr uint64_t packWord(const char* w, size_t n) {
  if (n == 0 || n > 7) return 0;
  uint64_t key = n;
  for (size_t i = 0; i < n; ++i) key |= static_cast<uint64_t>(static_cast<unsigned char>(w[i])) << (8 * (i + 1));
  return key;
}

constexpr size_t lengthOf(const char* w) {
  size_t n = 0;
  while (w[n] != '\0') ++n;
  return n;
}

constexpr size_t kDirectiveCount = sizeof(kDirectives) / sizeof(kDirectives[0]);
static_assert(kDirectiveCount <= 32, "the rows of a first character are kept as bits of one word");

// Each row's packed word, and which rows a statement may match by its first
// character, its second (0 for a word of one character) and its length, so
// that nearly every instruction is held against no row at all.
constexpr size_t kLengthSlots = 9;  // 0 to 7, and 8 for every longer word
struct DirectiveIndex {
  uint64_t packed[kDirectiveCount] = {};
  uint32_t rowsByFirst[256] = {};
  uint32_t rowsBySecond[256] = {};
  uint32_t rowsByLength[kLengthSlots] = {};
  constexpr DirectiveIndex() {
    for (size_t i = 0; i < kDirectiveCount; ++i) {
      const char* w = kDirectives[i].word;
      size_t n = lengthOf(w);
      uint32_t bit = 1u << i;
      packed[i] = packWord(w, n);
      rowsByFirst[static_cast<unsigned char>(w[0])] |= bit;
      rowsBySecond[n > 1 ? static_cast<unsigned char>(w[1]) : 0] |= bit;
      // A word matched by its first three characters matches every
      // operation word that begins with it; a whole word only itself.
      bool prefix = kDirectives[i].match == KeyMatch::firstThree && n == 3;
      for (size_t len = n; len < kLengthSlots; ++len)
        if (len == n || prefix) rowsByLength[len] |= bit;
    }
  }
  uint32_t candidates(const Text& op) const {
    if (op.empty()) return 0;
    unsigned char second = op.len > 1 ? static_cast<unsigned char>(op[1]) : 0;
    size_t length = op.len < static_cast<int>(kLengthSlots) ? static_cast<size_t>(op.len) : kLengthSlots - 1;
    return rowsByFirst[static_cast<unsigned char>(op[0])] & rowsBySecond[second] & rowsByLength[length];
  }
};
constexpr DirectiveIndex kIndex;

// packWord of the first n characters of a text, by one load: the buffer of a
// text holds 256 bytes, so eight can always be read.
inline uint64_t packPrefix(const Text& t, int n) {
  if (n <= 0 || n > 7) return 0;
  uint64_t w;
  std::memcpy(&w, t.chars, sizeof w);
  uint64_t mask = (uint64_t{1} << (8 * n)) - 1;
  return ((w & mask) << 8) | static_cast<uint64_t>(n);
}

inline uint64_t packText(const Text& t) { return packPrefix(t, t.len); }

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
  constexpr int32_t kNumbered = 1 << 23;
  const SourceLocation& where = state.pass.input.where();
  if (where.depth == 0 && where.line > 0 && where.line < kNumbered && line.size() <= 0xFF)
    return static_cast<uint32_t>(where.line) << 8 | static_cast<uint32_t>(line.size());
  return 0;
}

// Pass 1: splits the line and keeps its record at its place in reading order.
void readAndRecordFields(std::string_view line) {
  FieldSpans spans;
  state.line.cut = splitLine(line, state.line.labelField, state.line.operationField, state.line.operandField,
                             state.line.commentField, spans);
  buildKeys();
  if (state.pass.lineCount <= 0) return;
  size_t index = static_cast<size_t>(state.pass.lineCount - 1);
  std::vector<LineRecord>& records = state.run.lineRecords;
  uint32_t check = spans.valid() ? recordCheck(line) : 0;
  if (check == 0) spans.invalidate();
  LineRecord record{spans, check};
  if (index < records.size())
    records[index] = record;
  else if (index == records.size())
    records.push_back(record);
}

// Pass 2: puts the line into its fields from pass 1's record when that
// record is of this very line; false when the line must be split again.
bool fieldsFromRecord(std::string_view line) {
  if (state.pass.lineCount <= 0) return false;
  size_t index = static_cast<size_t>(state.pass.lineCount - 1);
  if (index >= state.run.lineRecords.size()) return false;
  const LineRecord& record = state.run.lineRecords[index];
  uint32_t check = recordCheck(line);
  if (check == 0 || !record.spans.valid() || record.check != check) return false;
  Text* fields[4] = {&state.line.labelField, &state.line.operationField, &state.line.operandField,
                     &state.line.commentField};
  for (int i = 0; i < 4; ++i)
    if (static_cast<size_t>(record.spans.offset[i]) + record.spans.length[i] > line.size()) return false;
  for (int i = 0; i < 4; ++i) fields[i]->assign(line.substr(record.spans.offset[i], record.spans.length[i]));
  state.line.cut = false;  // a line with spans expanded no tabs
  buildKeys();
  return true;
}

}  // namespace

void processSourceLine(std::string_view line, bool lostAtCut) {
  if (state.pass.number == 0) {
    if (!mayHoldHeaderWord(line.data(), line.size())) return;
    readFields(line);
    readHeaderDirective();
    return;
  }
  state.line = {};
  if (state.pass.number == 1)
    readAndRecordFields(line);
  else if (!fieldsFromRecord(line))
    splitIntoFields(line);
  if (lostAtCut) state.line.cut = true;
  processLine();
}

PassStatus runPass() {
  SourceStack& input = state.pass.input;
  if (!input.openSource(state.run.sourceName, state.run.sourceIdentity, state.pass.number == 0))
    return PassStatus::sourceUnreadable;
  state.pass.location = state.run.origin;
  std::string_view line;
  for (;;) {
    // Pass 0 reads only the lines that its filter may take; the others are
    // counted.
    if (state.pass.number == 0) state.pass.lineCount += static_cast<int32_t>(input.skipPlainLines());
    if (!input.readLine(line)) break;
    ++state.pass.lineCount;
    processSourceLine(line, input.lostCode());
  }
  return PassStatus::completed;
}

void readHeaderDirective() {
  uint64_t key = packText(state.line.operationKey);
  for (size_t i = 0; i < kDirectiveCount; ++i)
    if (kDirectives[i].headerRead != nullptr && kIndex.packed[i] == key) kDirectives[i].headerRead();
}

void processLine() {
  if (state.line.cut) reportError(msg::kLineTooLong);
  if (!state.line.labelKey.empty() || !state.line.operationKey.empty() || !state.line.operandKey.empty())
    processStatement();
  if (state.pass.number == 2) emitLine();
  state.pass.location = wrapAdd(state.pass.location, state.line.size) | 0x8000;
}

void processStatement() {
  const Text& op = state.line.operationKey;
  // firstThree: three characters copied at once (the buffers hold 256 bytes).
  std::memcpy(state.line.firstThree.chars, op.chars, 3);
  state.line.firstThree.len = op.len < 3 ? op.len : 3;

  // The candidate rows in their order: those before the label's definition,
  // then the label, then the rest, then the instruction branch.
  uint32_t candidates = kIndex.candidates(op);
  const uint64_t firstThree = candidates != 0 ? packPrefix(op, state.line.firstThree.len) : 0;
  const uint64_t whole = candidates != 0 ? packText(op) : 0;
  // Runs the first candidate row that matches, up to the first row that comes
  // after the label when untilLabel; true when one did.
  auto runFirstMatch = [&](bool untilLabel) {
    for (; candidates != 0; candidates &= candidates - 1) {
      size_t i = static_cast<size_t>(__builtin_ctz(candidates));
      if (untilLabel && kDirectives[i].afterLabel) return false;
      if (kIndex.packed[i] != (kDirectives[i].match == KeyMatch::firstThree ? firstThree : whole)) continue;
      if (kDirectives[i].handler != nullptr) kDirectives[i].handler();
      return true;
    }
    return false;
  };
  if (runFirstMatch(true)) return;
  if (!state.line.labelKey.empty()) defineLabel();
  if (op.empty() && state.line.operandKey.empty()) return;  // a label alone
  if (runFirstMatch(false)) return;
  if (op.len == 3 || (op.len == 5 && op[3] == '.')) {
    assembleInstruction();
    return;
  }
  // No directive and no instruction takes the word.
  if (!op.empty()) reportError(msg::kUnknownOperator);
}
