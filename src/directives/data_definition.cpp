#include "directives/data_definition.h"

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "expr/expression_evaluator.h"
#include "text/char_scan.h"
#include "text/text_helpers.h"

namespace {

// Appends one byte of the statement; the listing shows each of its bytes
// followed by a space.
void emitByte(int32_t value) {
  ++state.line.size;
  if (state.pass.number != 2) return;
  putCode(value);
  state.line.code.spaceAfter = true;
}

void stringItem(std::string_view item) {
  std::string_view body = item.substr(1);
  size_t close = body.find('"');
  if (close != std::string_view::npos) body = body.substr(0, close);
  for (char c : body) emitByte(static_cast<unsigned char>(c));
}

void numericItem(std::string_view item, bool words) {
  int32_t value = evaluate(upperCase(item));
  bool fits = words ? (value >= -32768 && value <= 65535) : (value >= -128 && value <= 255);
  if (!fits) reportError(msg::kDataTooLarge);
  emitByte(value & 0xFF);
  if (words) emitByte((value >> 8) & 0xFF);
}

// Cuts the operand at the commas outside double quotes. A string left open
// swallows the rest of the operand, including the closing comma.
void defineData(bool words) {
  state.line.size = 0;
  clearCode();
  std::string_view key = state.line.operandKey.view();
  std::string_view field = state.line.operandField.view();
  bool quoted = false;
  size_t start = 0;
  for (size_t p = 0; p <= key.size(); ++p) {
    p += findFirstOf3(key.data() + p, key.size() - p, ',', '"', '"');
    char c = p < key.size() ? key[p] : ',';  // the comma appended at the end
    if (c == '"') quoted = !quoted;
    if (c != ',' || quoted) continue;
    std::string_view item = trimmedView(field.substr(start, p - start));
    if (!item.empty() && item[0] == '"')
      stringItem(item);
    else
      numericItem(item, words);
    start = p + 1;
  }
}

}  // namespace

void defineBytes() { defineData(false); }
void defineWords() { defineData(true); }
