// The label file: every entry of the label table with its value.
#pragma once

// Writes labelName when option $ is on and the table holds any entry.
void writeLabelFile();
