#include "output/symbol_file.h"

#include <cstdint>

#include "base/assembler_state.h"
#include "base/debug_lines.h"
#include "base/file_io.h"
#include "labels/label_table.h"
#include "text/text.h"

namespace {

constexpr int32_t kHighestAddress = 0xFFFFFF;

// At least digits lower-case hexadecimal digits, more when the value needs them.
void appendLowerHex(Text& line, uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  while (digits < 8 && (value >> (digits * 4)) != 0) ++digits;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) line.append(kDigits[(value >> shift) & 0xF]);
}

void appendAddress(Text& line, int32_t address) {
  appendLowerHex(line, static_cast<uint32_t>(address) >> 16, 2);
  line.append(':');
  appendLowerHex(line, static_cast<uint32_t>(address) & 0xFFFF, 4);
}

void writeLabels(OutputFile& file) {
  file.writeLine("[labels]");
  for (int32_t i = 0; i < state.run.labelCount; ++i) {
    const LabelEntry& entry = labelAt(i);
    if (entry.value < 0 || entry.value > kHighestAddress) continue;
    Text line;
    appendAddress(line, entry.value);
    line.append(' ');
    // A name as written may fill a whole line: it is written beside the text.
    file.writeText(line.view());
    file.writeLine(labelNameAsWritten(i, entry.nameView()));
  }
}

// The files pass 2 read, "ffff cccccccc PATH" (a path of any length).
void writeSourceFiles(OutputFile& file) {
  file.writeLine("");
  file.writeLine("[source files]");
  const std::vector<DebugFile>& files = state.run.debugRecord.files;
  for (size_t i = 0; i < files.size(); ++i) {
    Text line;
    appendLowerHex(line, static_cast<uint32_t>(i), 4);
    line.append(' ');
    appendLowerHex(line, files[i].crc, 8);
    line.append(' ');
    file.writeText(line.view());
    file.writeLine(files[i].path);
  }
}

// "bb:aaaa ffff:llllllll" for each statement that put bytes, in object order.
void writeAddressLines(OutputFile& file) {
  file.writeLine("");
  file.writeLine("[addr-to-line mapping]");
  for (const AddressLine& entry : state.run.debugRecord.lines) {
    Text line;
    appendAddress(line, entry.address);
    line.append(' ');
    appendLowerHex(line, entry.file, 4);
    line.append(':');
    appendLowerHex(line, static_cast<uint32_t>(entry.line), 8);
    file.writeLine(line);
  }
}

}  // namespace

void writeSymbolFile() {
  if (!state.run.optSaveSymbols) return;
  OutputFile file;
  file.create(state.run.symbolName);
  writeLabels(file);
  writeSourceFiles(file);
  writeAddressLines(file);
  file.close();
}
