#include "output/label_file.h"

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "labels/label_table.h"
#include "text/text_helpers.h"

void writeLabelFile() {
  if (state.run.labelCount == 0 || !state.run.optSaveLabels) return;
  OutputFile file;
  file.create(state.run.labelName);
  for (int32_t i = 0; i < state.run.labelCount; ++i) {
    const LabelEntry& entry = labelAt(i);
    Text line = padRight(entry.nameView(), 16, ' ');
    line.append(" = ");
    line.append(hexText(entry.value, 7).view());
    file.writeLine(line);
  }
  file.close();
}
