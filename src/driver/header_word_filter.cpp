/*
 * Tells whether a piece of text holds one of four three-letter words in any case. With SSE2,
 * mayHoldHeaderWord tests sixteen starting places at a time and leaves the rest to the scalar
 * version; otherwise the scalar version does it all.
 */
#include "driver/header_word_filter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline bool wordAt(const char* p, size_t i, const char* w) {
  // Setting bit 0x20 turns "O" (0x4F) into "o" (0x6F), so w must be in lower case.
  return (p[i] | 0x20) == w[0] && (p[i + 1] | 0x20) == w[1] && (p[i + 2] | 0x20) == w[2];
}

inline bool headerWordAt(const char* p, size_t i) {
  return wordAt(p, i, "org") || wordAt(p, i, "nam") || wordAt(p, i, "cou") || wordAt(p, i, "ver");
}

}  // namespace

bool mayHoldHeaderWordScalar(const char* p, size_t n) {
  // Fewer than three bytes give false, with none read.
  for (size_t i = 0; i + 2 < n; ++i)
    if (headerWordAt(p, i)) return true;
  return false;
}

bool mayHoldHeaderWord(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i fold = _mm_set1_epi8(0x20);
  auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  // Sixteen starting places a step; the three loads end within p[0..n).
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
  // With n = 20 the SSE2 loop tests starts 0 to 15, and this call tests 16 and 17.
  return i < n && mayHoldHeaderWordScalar(p + i, n - i);
}
