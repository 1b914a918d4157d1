#include "directives/data_definition.h"

#include <iterator>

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

// The values an item of each width may take: signed or unsigned.
struct ItemRange {
  int32_t lowest, highest;
};
constexpr ItemRange kItemRanges[] = {
    {0, 0},                // no data word has width 0
    {-128, 255},           // bytes
    {-32768, 65535},       // words
    {-8388608, 16777215},  // long addresses
};

// The item's bytes, low byte first; key is the item upper-cased.
void numericItem(std::string_view key, uint8_t width) {
  int32_t value = evaluate(key);
  const ItemRange& range = kItemRanges[width < std::size(kItemRanges) ? width : 0];
  if (value < range.lowest || value > range.highest) reportError(msg::kDataTooLarge);
  state.line.size += width;
  if (state.pass.number != 2) return;
  CodeBytes& code = state.line.code;
  if (code.count + width <= kCodeBytes) {
    for (uint8_t i = 0; i < width; ++i) code.bytes[code.count + i] = static_cast<uint8_t>(value >> (8 * i));
    code.count += width;
  } else {
    for (uint8_t i = 0; i < width; ++i) putCode(value >> (8 * i));
  }
  code.spaceAfter = true;
}

}  // namespace

// Cuts the operand at the commas outside double quotes. A string left open
// swallows the rest of the operand, including the closing comma.
void defineData(const DirectiveWord& row) {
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
    // The key is the field upper-cased, character for character: the item
    // lies at the same place in both.
    std::string_view item = trimmedView(field.substr(start, p - start));
    if (!item.empty() && item[0] == '"')
      stringItem(item);
    else
      numericItem(trimmedView(key.substr(start, p - start)), row.width);
    start = p + 1;
  }
}
