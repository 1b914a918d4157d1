// DCB / DC.B / DB / DC and DCW / DC.W / DW: constant bytes, words and strings.
#pragma once

void defineBytes();
void defineWords();
