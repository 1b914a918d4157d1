// Pass 1 on two or more processors: a worker process reads the source ahead
// of pass 1 and splits each line into its record (the fields' spans, and the
// hash of the operand's first name), which pass 1 then takes instead of
// splitting the line itself, and with which it fetches names into the cache
// some lines ahead, as pass 2 does. A record is taken only once the worker
// has written it and only when it is of the very line (its number in the
// source and its length): the worker changes no result, it only goes first.
// The first INCLUDE stops the worker, since lines of another file then stand
// between the source's lines.
#pragma once

#include <cstddef>

// Pass 1, with the source open: starts the worker when pass 2 is planned to
// run in chunks (two or more processors, a long enough source).
void startSplitAhead();
// Whether the worker has written the record of the line at this index of
// pass 1 (the lines read so far, less one); false once it is stopped.
bool splitAheadReady(size_t index);
// Stops the worker and waits for it (at the end of pass 1, or before the
// lines of an included file).
void stopSplitAhead();
