// DSB / DS.B / DS, DSW / DS.W, PAD and BIN: reserved space, padding and
// included files, written to the object file directly.
#pragma once

void reserveBytes();
void reserveWords();
void padBank();
void includeBinary();
