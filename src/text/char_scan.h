// Fast searches for a few byte values at once, 16 bytes at a step where the
// processor has SSE2.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Index of the first byte of p[0..n) equal to a, b or c; n when there is none.
// A byte at a time: the road where the processor has no SSE2, and the model
// that the tests hold the wide road against.
inline size_t findFirstOf3Scalar(const char* p, size_t n, char a, char b, char c) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] == a || p[i] == b || p[i] == c) return i;
  return n;
}

#if defined(__SSE2__)
// Bit i: byte i of the sixteen at p is a, b or c.
inline unsigned matchesOf3(const char* p, __m128i a, __m128i b, __m128i c) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)), _mm_cmpeq_epi8(v, c));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// The same, sixteen bytes at a step where the processor has SSE2.
inline size_t findFirstOf3(const char* p, size_t n, char a, char b, char c) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  size_t i = 0;
  for (; i + 16 <= n; i += 16)
    if (unsigned mask = matchesOf3(p + i, va, vb, vc); mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  if (i < n) {
    // The last few bytes, through a copy so that nothing past p + n is read.
    char tail[16] = {};
    std::memcpy(tail, p + i, n - i);
    unsigned mask = matchesOf3(tail, va, vb, vc) & ((1u << (n - i)) - 1);
    return mask != 0 ? i + static_cast<size_t>(__builtin_ctz(mask)) : n;
  }
  return n;
#else
  return findFirstOf3Scalar(p, n, a, b, c);
#endif
}

// The same where the 16 bytes from p + n on may be read too (room that the
// caller's buffer keeps after its data): the last step reads a whole block
// and drops what it finds past n, with no copy of the last few bytes.
inline size_t findFirstOf3Padded(const char* p, size_t n, char a, char b, char c) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  for (size_t i = 0; i < n; i += 16) {
    if (unsigned mask = matchesOf3(p + i, va, vb, vc); mask != 0) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      return at < n ? at : n;
    }
  }
  return n;
#else
  return findFirstOf3Scalar(p, n, a, b, c);
#endif
}
