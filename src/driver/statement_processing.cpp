#include "driver/statement_processing.h"

#include <cstdint>
#include <cstring>

#include "directives/data_definition.h"
#include "directives/space_padding.h"
#include "driver/assembler_state.h"
#include "driver/error_report.h"
#include "driver/header_word_filter.h"
#include "driver/messages.h"
#include "encoder/instruction_groups.h"
#include "expr/expression_evaluator.h"
#include "labels/label_definition.h"
#include "output/listing_output.h"
#include "text/line_splitter.h"
#include "text/text_helpers.h"

namespace {

void readOrigin() { state.origin = evaluate(state.operandKey); }
void readTitle() { state.romTitle = state.operandField; }
void readCountry() { state.countryCode = static_cast<uint8_t>(evaluate(state.operandKey)); }
void readVersion() { state.versionCode = static_cast<uint8_t>(evaluate(state.operandKey)); }

// How a row's word is held against the statement: by the first three
// characters of the operation word, or by the whole of it.
enum class KeyMatch : uint8_t { firstThree, wholeKey };

struct DirectiveRow {
  const char* word;
  KeyMatch match;
  // The statement's label is defined (and a line of a label alone stops)
  // before this row and every later one is tested.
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

struct PackedWords {
  uint64_t of[kDirectiveCount] = {};
  constexpr PackedWords() {
    for (size_t i = 0; i < kDirectiveCount; ++i) of[i] = packWord(kDirectives[i].word, lengthOf(kDirectives[i].word));
  }
};
constexpr PackedWords kPacked;

inline uint64_t packText(const Text& t) { return packWord(t.chars, static_cast<size_t>(t.len)); }

bool splitIntoState(std::string_view line) {
  return splitLine(line, state.labelField, state.operationField, state.operandField, state.commentField);
}

}  // namespace

void buildKeys() {
  upperCaseText(state.labelKey, state.labelField);
  upperCaseText(state.operationKey, state.operationField);
  upperCaseText(state.operandKey, state.operandField);
  if (!state.labelKey.empty() && state.labelKey.back() == ':') {
    state.labelKey.truncate(state.labelKey.len - 1);
    trimTrailing(state.labelKey);
  }
}

void readFields(std::string_view line) {
  state.lineCut = splitIntoState(line);
  buildKeys();
}

void processSourceLine(std::string_view line, bool lostAtCut) {
  if (state.pass == 0) {
    if (!mayHoldHeaderWord(line.data(), line.size())) return;
    readFields(line);
    readHeaderDirective();
    return;
  }
  readFields(line);
  if (lostAtCut) state.lineCut = true;
  processLine();
}

PassStatus runPass() {
  if (!state.sourceFile.open(state.sourceName)) return PassStatus::sourceUnreadable;
  state.lineNumber = 0;
  state.location = state.origin;
  std::string_view line;
  while (state.sourceFile.readLine(line)) {
    ++state.lineNumber;
    processSourceLine(line, state.sourceFile.lostCode());
  }
  state.sourceFile.close();
  return PassStatus::completed;
}

void readHeaderDirective() {
  uint64_t key = packText(state.operationKey);
  for (size_t i = 0; i < kDirectiveCount; ++i)
    if (kDirectives[i].headerRead != nullptr && kPacked.of[i] == key) kDirectives[i].headerRead();
}

void processLine() {
  state.emitCode = true;
  state.lineSize = 0;
  state.codeText.clear();
  state.extraCodeCount = 0;
  if (state.lineCut) reportError(msg::kLineTooLong);
  if (!state.labelKey.empty() || !state.operationKey.empty() || !state.operandKey.empty()) processStatement();
  if (state.pass == 2) emitLine();
  state.location = wrapAdd(state.location, state.lineSize) | 0x8000;
}

void processStatement() {
  const Text& op = state.operationKey;
  state.firstThree.assign(op.view().substr(0, 3));
  const uint64_t firstThree = packText(state.firstThree);
  const uint64_t whole = packText(op);

  bool labelDefined = false;
  for (size_t i = 0; i < kDirectiveCount; ++i) {
    const DirectiveRow& row = kDirectives[i];
    if (row.afterLabel && !labelDefined) {
      labelDefined = true;
      if (!state.labelKey.empty()) defineLabel();
      if (op.empty() && state.operandKey.empty()) return;  // a label alone
    }
    if (kPacked.of[i] != (row.match == KeyMatch::firstThree ? firstThree : whole)) continue;
    if (row.handler != nullptr) row.handler();
    return;
  }
  if (op.len == 3 || (op.len == 5 && op[3] == '.')) {
    assembleInstruction();
    return;
  }
  // No directive and no instruction takes the word.
  if (!op.empty()) reportError(msg::kUnknownOperator);
}
