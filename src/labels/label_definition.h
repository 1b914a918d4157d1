// Defining labels across the passes, the back label, and the label file.
#pragma once

void defineLabel();
void defineEquate();
void writeLabelFile();
