#include "output/symbol_file.h"

#include <cstdint>

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "labels/label_table.h"
#include "text/text.h"

namespace {

constexpr int32_t kHighestAddress = 0xFFFFFF;

void appendLowerHex(Text& line, int32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) line.append(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

void writeSymbolFile() {
  if (!state.run.optSaveSymbols) return;
  OutputFile file;
  file.create(state.run.symbolName);
  file.writeLine("[labels]");
  for (int32_t i = 0; i < state.run.labelCount; ++i) {
    const LabelEntry& entry = labelAt(i);
    if (entry.value < 0 || entry.value > kHighestAddress) continue;
    Text line;
    appendLowerHex(line, entry.value >> 16, 2);
    line.append(':');
    appendLowerHex(line, entry.value & 0xFFFF, 4);
    line.append(' ');
    line.append(entry.nameView());
    file.writeLine(line);
  }
  file.close();
}
