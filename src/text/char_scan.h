// Fast searches for a few byte values at once, 16 bytes at a step where the
// processor has SSE2.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Index of the first byte of p[0..n) equal to a, b or c; n when there is none.
inline size_t findFirstOf3(const char* p, size_t n, char a, char b, char c) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  if (i < n) {
    // The last few bytes, through a copy so that nothing past p + n is read.
    char tail[16] = {};
    std::memcpy(tail, p + i, n - i);
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)) & ((1u << (n - i)) - 1);
    return mask != 0 ? i + static_cast<size_t>(__builtin_ctz(mask)) : n;
  }
  return n;
#else
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b || p[i] == c) return i;
  return n;
#endif
}

// Index of the first byte of p[0..n) that is one of the letters a, b, c, d
// in either case (the arguments are lower case); n when there is none.
inline size_t findFirstLetterOf4(const char* p, size_t n, char a, char b, char c, char d) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c), vd = _mm_set1_epi8(d);
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), fold);
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                               _mm_or_si128(_mm_cmpeq_epi8(v, vc), _mm_cmpeq_epi8(v, vd)));
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < n; ++i) {
    char x = static_cast<char>(p[i] | 0x20);
    if (x == a || x == b || x == c || x == d) return i;
  }
  return n;
}
