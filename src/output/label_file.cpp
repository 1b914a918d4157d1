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
    // A name may fill a whole line: it is written beside the value.
    file.writeText(padRight(entry.nameView(), 16, ' ').view());
    Text line(" = ");
    line.append(hexText(entry.value, 7).view());
    file.writeLine(line.view());
  }
  file.close();
}
