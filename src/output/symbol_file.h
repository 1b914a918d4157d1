// The symbol file for debuggers: every label of the table that is an address,
// as "bb:aaaa NAME" lines under a "[labels]" heading (each name as first
// written), then the files pass 2 read under "[source files]" and the source
// line of each statement that put bytes under "[addr-to-line mapping]".
#pragma once

// Writes symbolName when option D is on, also for an empty table.
void writeSymbolFile();
