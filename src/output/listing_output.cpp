#include "output/listing_output.h"

#include "driver/assembler_state.h"
#include "text/text_helpers.h"

namespace {

void appendPadded(std::string& out, std::string_view s, size_t width) {
  out.append(s);
  if (s.size() < width) out.append(width - s.size(), ' ');
}

void appendLineNumberAndLocation(std::string& out) {
  Text number = decimalText(state.lineNumber);
  if (number.len < 6) out.append(static_cast<size_t>(6 - number.len), ' ');
  out.append(number.view());
  out.push_back(' ');
  out.append(hexText(state.location, 6).view());
}

}  // namespace

void formatListingLine(std::string& out) {
  out.clear();
  appendLineNumberAndLocation(out);
  out.append("  ");
  appendPadded(out, state.codeText.view(), 12);
  out.append("  ");
  appendPadded(out, state.labelField.view(), 16);
  appendPadded(out, state.operationField.view(), 7);
  appendPadded(out, state.operandField.view(), 16);
  if (!state.commentField.empty()) {
    out.append("; ");
    out.append(state.commentField.view());
  }
}

void emitLine() {
  static std::string line;  // reused: no allocation once it has grown
  if (state.optSaveListing || state.optShowListing) {
    formatListingLine(line);
    if (state.optSaveListing) state.listingFile.writeLine(line);
    if (state.optShowListing) state.screen.writeLine(line);
  }
  if (state.optShowLineNumbers && !state.optShowListing) {
    line.clear();
    appendLineNumberAndLocation(line);
    state.screen.writeLine(line);
  }

  if (state.lineSize <= 0 || !state.emitCode) return;
  const Text& code = state.codeText;
  for (int32_t i = 0; i < state.lineSize; ++i) {
    if (i >= kCodeTextBytes) {
      int32_t k = i - kCodeTextBytes;
      state.objectFile.writeByte(k < state.extraCodeCount ? state.extraCode[k] : 0);
      continue;
    }
    // Two characters read as hex, the low 8 bits kept.
    int p = 3 * i;
    std::string_view pair = p < code.len ? code.view().substr(static_cast<size_t>(p), 2) : std::string_view();
    int32_t value;
    if (pair.size() == 2 && hexDigitValue(pair[0]) >= 0 && hexDigitValue(pair[1]) >= 0)
      value = hexDigitValue(pair[0]) * 16 + hexDigitValue(pair[1]);
    else
      value = hexValue(pair);
    state.objectFile.writeByte(static_cast<uint8_t>(value & 0xFF));
  }
}
