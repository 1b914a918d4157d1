// Pass 0 looks only at ORG, NAM, COU and VER. The operation word is a piece of
// the line, so a line that holds none of them, in any case, needs no splitting
// there.
#pragma once

#include <cstddef>

// Whether p[0..n) holds one of ORG, NAM, COU and VER, in any case, anywhere.
bool mayHoldHeaderWord(const char* p, size_t n);
// The same, a byte at a time: the road where the processor has no SSE2.
bool mayHoldHeaderWordScalar(const char* p, size_t n);
