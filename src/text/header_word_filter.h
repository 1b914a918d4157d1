// Pass 0 looks only at ORG, NAM, COU and VER, and at INCLUDE, which reads the
// header words of another file. The operation word is a piece of the line, so
// a line that holds none of ORG, NAM, COU, VER and CLU (the middle of INCLUDE),
// in any case, needs no splitting there.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whether one of ORG, NAM, COU, VER and CLU, in any case, starts at p[i]:
// reads p[i..i+3).
template <class Byte>
inline bool headerWordAt(const Byte* p, size_t i) {
  auto wordAt = [p, i](const char* w) {
    return (p[i] | 0x20) == w[0] && (p[i + 1] | 0x20) == w[1] && (p[i + 2] | 0x20) == w[2];
  };
  return wordAt("org") || wordAt("nam") || wordAt("cou") || wordAt("ver") || wordAt("clu");
}

// Whether p[0..n) holds one of the words anywhere, a byte at a time: the road
// where the processor has no SSE2, and the tail of the wide road.
inline bool mayHoldHeaderWordScalar(const char* p, size_t n) {
  for (size_t i = 0; i + 2 < n; ++i)
    if (headerWordAt(p, i)) return true;
  return false;
}

#if defined(__SSE2__)
// The places among the sixteen from p where one of the words starts, as the
// bits of a mask: reads p[0..18).
inline uint32_t headerWordStarts(const void* at) {
  const char* p = static_cast<const char*>(at);
  const __m128i fold = _mm_set1_epi8(0x20);
  auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  __m128i v0 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), fold);
  __m128i v1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), fold);
  __m128i v2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), fold);
  __m128i org = _mm_and_si128(_mm_and_si128(eq(v0, 'o'), eq(v1, 'r')), eq(v2, 'g'));
  __m128i nam = _mm_and_si128(_mm_and_si128(eq(v0, 'n'), eq(v1, 'a')), eq(v2, 'm'));
  __m128i cou = _mm_and_si128(_mm_and_si128(eq(v0, 'c'), eq(v1, 'o')), eq(v2, 'u'));
  __m128i ver = _mm_and_si128(_mm_and_si128(eq(v0, 'v'), eq(v1, 'e')), eq(v2, 'r'));
  __m128i clu = _mm_and_si128(_mm_and_si128(eq(v0, 'c'), eq(v1, 'l')), eq(v2, 'u'));
  __m128i any = _mm_or_si128(_mm_or_si128(org, nam), _mm_or_si128(cou, ver));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(any, clu)));
}
#endif

// The same, sixteen starting places a step where the processor has SSE2
// (inline: pass 0 asks it of every line).
inline bool mayHoldHeaderWord(const char* p, size_t n) {
#if defined(__SSE2__)
  if (n < 18) return mayHoldHeaderWordScalar(p, n);
  size_t i = 0;
  for (; i + 18 <= n; i += 16)
    if (headerWordStarts(p + i) != 0) return true;
  // The last places by one more step that ends at the end of the text,
  // overlapping the steps before it.
  return i + 2 < n && headerWordStarts(p + n - 18) != 0;
#else
  return mayHoldHeaderWordScalar(p, n);
#endif
}

// The lines at the front of a buffer of source text that pass 0 can pass
// over: where the first line begins that may hold one of the words or holds
// character 26 (the end of the text), or that runs to the end of the buffer
// (it may go on in the next one); and how many line ends come before it (CR,
// LF or CR LF, each once). A word that the end of the buffer cuts belongs to
// that last line.
struct PlainLines {
  size_t lineStart = 0;
  size_t lineEnds = 0;
  bool afterCarriageReturn = false;  // the last line end before lineStart is a CR
};

// The same a byte at a time from `from`, with the counts so far (the tail of
// the wide road).
inline PlainLines plainLinesScalar(const unsigned char* p, size_t n, size_t from, PlainLines found) {
  for (size_t i = from; i < n; ++i) {
    unsigned char c = p[i];
    if (c == 26) return found;
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < n && p[i + 1] == '\n') continue;  // the LF ends the line
      ++found.lineEnds;
      found.lineStart = i + 1;
      found.afterCarriageReturn = c == '\r';
      continue;
    }
    if (i + 2 < n && headerWordAt(p, i)) return found;
  }
  return found;
}

// p[0..n), sixteen places a step where the processor has SSE2: one pass
// that finds the words, character 26 and the line ends together.
inline PlainLines plainLinesAhead(const unsigned char* p, size_t n) {
  PlainLines found;
  size_t i = 0;
#if defined(__SSE2__)
  auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  for (; i + 18 <= n; i += 16) {
    const char* q = reinterpret_cast<const char*>(p + i);
    __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
    uint32_t stop = headerWordStarts(q) | static_cast<uint32_t>(_mm_movemask_epi8(eq(r0, 26)));
    uint32_t lf = static_cast<uint32_t>(_mm_movemask_epi8(eq(r0, '\n')));
    uint32_t cr = static_cast<uint32_t>(_mm_movemask_epi8(eq(r0, '\r')));
    uint32_t lfNext = static_cast<uint32_t>(_mm_movemask_epi8(eq(r1, '\n')));
    uint32_t ends = lf | (cr & ~lfNext);              // a CR before an LF is not counted
    if (stop != 0) ends &= (stop & (0u - stop)) - 1;  // the ends before the first stop
    if (ends != 0) {
      found.lineEnds += static_cast<size_t>(__builtin_popcount(ends));
      unsigned last = 31u - static_cast<unsigned>(__builtin_clz(ends));
      found.lineStart = i + last + 1;
      found.afterCarriageReturn = ((cr >> last) & 1u) != 0;
    }
    if (stop != 0) return found;
  }
#endif
  return plainLinesScalar(p, n, i, found);
}
