// Pass 0 reads only the lines that may hold a word it acts on: the directive
// words whose rows say so (ORG, NAM, COU, VER and INCLUDE), the conditional
// words and MACRO. The operation word is a piece of the line, so a line that
// holds no piece of one of them, in any case, needs no splitting there: the
// middle three characters of a word, or a word of two characters whole (IF),
// which also stands for every word that holds it (IFDEF, IFNDEF, ENDIF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The pieces the filter looks for, lower case, one for each word that pass 0
// reads and that holds no other's piece; built once from the directive word
// list. A piece of two characters matches whatever follows it.
struct HeaderWordPieces {
  static constexpr int kMost = 8;
  int count = 0;
  unsigned char piece[kMost][3] = {};
  bool shortPiece[kMost] = {};  // two characters
  bool anyShort = false;
#if defined(__SSE2__)
  __m128i wide[kMost][3] = {};   // each character sixteen times
  __m128i anyThird[kMost] = {};  // all ones for a piece of two characters
#endif
};
extern const HeaderWordPieces kHeaderWordPieces;

// Whether one of the pieces, in any case, starts at p[i]: reads p[i..i+3).
template <class Byte>
inline bool headerWordAt(const Byte* p, size_t i) {
  const HeaderWordPieces& w = kHeaderWordPieces;
  unsigned char a = static_cast<unsigned char>(p[i] | 0x20), b = static_cast<unsigned char>(p[i + 1] | 0x20),
                c = static_cast<unsigned char>(p[i + 2] | 0x20);
  for (int k = 0; k < w.count; ++k)
    if (a == w.piece[k][0] && b == w.piece[k][1] && (c == w.piece[k][2] || w.shortPiece[k])) return true;
  return false;
}

// Whether a piece of two characters ends the text p[0..n).
inline bool shortPieceEnds(const char* p, size_t n) {
  const HeaderWordPieces& w = kHeaderWordPieces;
  if (!w.anyShort || n < 2) return false;
  unsigned char a = static_cast<unsigned char>(p[n - 2] | 0x20), b = static_cast<unsigned char>(p[n - 1] | 0x20);
  for (int k = 0; k < w.count; ++k)
    if (w.shortPiece[k] && a == w.piece[k][0] && b == w.piece[k][1]) return true;
  return false;
}

// Whether p[0..n) holds one of the pieces anywhere, a byte at a time: the
// road where the processor has no SSE2, and the tail of the wide road.
inline bool mayHoldHeaderWordScalar(const char* p, size_t n) {
  for (size_t i = 0; i + 2 < n; ++i)
    if (headerWordAt(p, i)) return true;
  return shortPieceEnds(p, n);
}

// The routines below are made for the number of pieces, which the list
// fixes, so that the wide road tests each piece without a loop around it:
// call(std::integral_constant<int, N>{}) for N pieces.
template <class Call>
inline auto forPieceCount(Call&& call) {
  switch (kHeaderWordPieces.count) {
    case 1: return call(std::integral_constant<int, 1>{});
    case 2: return call(std::integral_constant<int, 2>{});
    case 3: return call(std::integral_constant<int, 3>{});
    case 4: return call(std::integral_constant<int, 4>{});
    case 5: return call(std::integral_constant<int, 5>{});
    case 6: return call(std::integral_constant<int, 6>{});
    case 7: return call(std::integral_constant<int, 7>{});
    case 8: return call(std::integral_constant<int, 8>{});
    default: return call(std::integral_constant<int, 0>{});
  }
}
static_assert(HeaderWordPieces::kMost == 8, "forPieceCount has a case for every count");

#if defined(__SSE2__)
// The places among the sixteen from p where one of the first N pieces
// starts, as the bits of a mask: reads p[0..18).
template <int N>
inline uint32_t headerWordStarts(const void* at) {
  const HeaderWordPieces& w = kHeaderWordPieces;
  const char* p = static_cast<const char*>(at);
  const __m128i fold = _mm_set1_epi8(0x20);
  __m128i v0 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), fold);
  __m128i v1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), fold);
  __m128i v2 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), fold);
  __m128i any = _mm_setzero_si128();
  for (int k = 0; k < N; ++k) {
    __m128i third = _mm_or_si128(_mm_cmpeq_epi8(v2, w.wide[k][2]), w.anyThird[k]);
    __m128i found =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(v0, w.wide[k][0]), _mm_cmpeq_epi8(v1, w.wide[k][1])), third);
    any = _mm_or_si128(any, found);
  }
  return static_cast<uint32_t>(_mm_movemask_epi8(any));
}
#endif

// Whether p[0..n) holds one of the pieces, sixteen starting places a step
// where the processor has SSE2.
inline bool mayHoldHeaderWordSse2(const char* p, size_t n) {
#if defined(__SSE2__)
  if (n < 18) return mayHoldHeaderWordScalar(p, n);
  return forPieceCount([p, n](auto pieces) {
    constexpr int N = decltype(pieces)::value;
    size_t i = 0;
    for (; i + 18 <= n; i += 16)
      if (headerWordStarts<N>(p + i) != 0) return true;
    // The last places by one more step that ends at the end of the text,
    // overlapping the steps before it.
    return (i + 2 < n && headerWordStarts<N>(p + n - 18) != 0) || shortPieceEnds(p, n);
  });
#else
  return mayHoldHeaderWordScalar(p, n);
#endif
}

// The lines at the front of a buffer of source text that pass 0 can pass
// over: where the first line begins that may hold one of the pieces or holds
// character 26 (the end of the text), or that runs to the end of the buffer
// (it may go on in the next one); and how many line ends come before it (CR,
// LF or CR LF, each once). A piece that the end of the buffer cuts belongs to
// that last line.
struct PlainLines {
  size_t lineStart = 0;
  size_t lineEnds = 0;
  bool afterCarriageReturn = false;  // the last line end before lineStart is a CR
};

// Counts the line ends of one block that starts at p[i], given the masks of
// its LFs, its CRs, the LFs one place on, and its stops (a piece or
// character 26); true when the block holds a stop, which ends the scan.
inline bool countBlockLineEnds(size_t i, uint32_t lf, uint32_t cr, uint32_t lfNext, uint32_t stop, PlainLines& found) {
  uint32_t ends = lf | (cr & ~lfNext);              // a CR before an LF is not counted
  if (stop != 0) ends &= (stop & (0u - stop)) - 1;  // the ends before the first stop
  if (ends != 0) {
    found.lineEnds += static_cast<size_t>(__builtin_popcount(ends));
    unsigned last = 31u - static_cast<unsigned>(__builtin_clz(ends));
    found.lineStart = i + last + 1;
    found.afterCarriageReturn = ((cr >> last) & 1u) != 0;
  }
  return stop != 0;
}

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

// p[from..n), sixteen places a step where the processor has SSE2, with the
// counts so far: one pass that finds the pieces, character 26 and the line
// ends together.
inline PlainLines plainLinesSse2(const unsigned char* p, size_t n, size_t from, PlainLines found) {
#if defined(__SSE2__)
  return forPieceCount([p, n, from, found](auto pieces) mutable {
    constexpr int N = decltype(pieces)::value;
    size_t i = from;
    auto eq = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    for (; i + 18 <= n; i += 16) {
      const char* q = reinterpret_cast<const char*>(p + i);
      __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
      uint32_t stop = headerWordStarts<N>(q) | static_cast<uint32_t>(_mm_movemask_epi8(eq(r0, 26)));
      uint32_t lf = static_cast<uint32_t>(_mm_movemask_epi8(eq(r0, '\n')));
      uint32_t cr = static_cast<uint32_t>(_mm_movemask_epi8(eq(r0, '\r')));
      uint32_t lfNext = static_cast<uint32_t>(_mm_movemask_epi8(eq(r1, '\n')));
      if (countBlockLineEnds(i, lf, cr, lfNext, stop, found)) return found;
    }
    return plainLinesScalar(p, n, i, found);
  });
#else
  return plainLinesScalar(p, n, from, found);
#endif
}

// The fastest road the processor has (thirty-two places a step with AVX2,
// the pieces' characters looked up by their halves, whatever their number):
// whether p[0..n) holds one of the pieces, and the plain lines ahead in a
// buffer.
bool mayHoldHeaderWord(const char* p, size_t n);
PlainLines plainLinesAhead(const unsigned char* p, size_t n);
