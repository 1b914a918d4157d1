// The symbol file for debuggers: every label of the table that is an address,
// as "bb:aaaa NAME" lines under a "[labels]" heading.
#pragma once

// Writes symbolName when option D is on, also for an empty table.
void writeSymbolFile();
