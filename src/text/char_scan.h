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

// Whether p[0..n) holds one of ORG, NAM, COU and VER, in any case.
inline bool containsHeaderWord(const char* p, size_t n) {
  auto at = [&](size_t i, const char* w) {
    return (p[i] | 0x20) == w[0] && (p[i + 1] | 0x20) == w[1] && (p[i + 2] | 0x20) == w[2];
  };
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i fold = _mm_set1_epi8(0x20);
  auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  for (; i + 18 <= n; i += 16) {
    __m128i v0 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), fold);
    __m128i v1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1)), fold);
    __m128i v2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2)), fold);
    __m128i org = _mm_and_si128(_mm_and_si128(eq(v0, 'o'), eq(v1, 'r')), eq(v2, 'g'));
    __m128i nam = _mm_and_si128(_mm_and_si128(eq(v0, 'n'), eq(v1, 'a')), eq(v2, 'm'));
    __m128i cou = _mm_and_si128(_mm_and_si128(eq(v0, 'c'), eq(v1, 'o')), eq(v2, 'u'));
    __m128i ver = _mm_and_si128(_mm_and_si128(eq(v0, 'v'), eq(v1, 'e')), eq(v2, 'r'));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(org, nam), _mm_or_si128(cou, ver))) != 0) return true;
  }
#endif
  for (; i + 2 < n; ++i)
    if (at(i, "org") || at(i, "nam") || at(i, "cou") || at(i, "ver")) return true;
  return false;
}
