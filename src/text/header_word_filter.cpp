#include "text/header_word_filter.h"

#include <cstdint>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// glibc's answer on the processor; its header is C that only GCC also takes
// as C++.
#if !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define QUORBEL_LIBC_CPU_FEATURES 1
#endif
#define QUORBEL_WIDE_FILTER 1
#endif

#include "text/directive_words.h"

namespace {

// The words pass 0 acts on: those it reads as header words or INCLUDE, the
// conditional words and MACRO (ENDM matters only inside a body, where pass 0
// reads every line).
bool readInPassZero(const DirectiveWord& row) {
  return row.headerRead != nullptr || row.stage == LineStage::condition || row.stage == LineStage::definition;
}

bool holdsPiece(std::string_view word, const HeaderWordPieces& w, int k) {
  size_t n = w.shortPiece[k] ? 2 : 3;
  for (size_t i = 0; i + n <= word.size(); ++i) {
    bool same = true;
    for (size_t j = 0; j < n; ++j) same = same && static_cast<unsigned char>(word[i + j] | 0x20) == w.piece[k][j];
    if (same) return true;
  }
  return false;
}

HeaderWordPieces buildPieces() {
  HeaderWordPieces w;
  // Shorter words first, so that a word that holds a shorter word's piece
  // needs none of its own.
  for (size_t length = 2; length <= 7; ++length)
    for (const DirectiveWord& row : directiveWords()) {
      std::string_view word = row.word;
      if (!readInPassZero(row) || word.size() != length) continue;
      bool held = false;
      for (int k = 0; k < w.count; ++k) held = held || holdsPiece(word, w, k);
      if (held || w.count == HeaderWordPieces::kMost) continue;
      bool isShort = length == 2;
      size_t from = isShort ? 0 : (length - 3) / 2;
      for (size_t i = 0; i < (isShort ? 2u : 3u); ++i)
        w.piece[w.count][i] = static_cast<unsigned char>(word[from + i] | 0x20);
      w.shortPiece[w.count] = isShort;
      w.anyShort = w.anyShort || isShort;
#if defined(__SSE2__)
      for (size_t i = 0; i < 3; ++i) w.wide[w.count][i] = _mm_set1_epi8(static_cast<char>(w.piece[w.count][i]));
      w.anyThird[w.count] = isShort ? _mm_set1_epi8(-1) : _mm_setzero_si128();
#endif
      ++w.count;
    }
  return w;
}

}  // namespace

const HeaderWordPieces kHeaderWordPieces = buildPieces();

#if defined(QUORBEL_WIDE_FILTER)
namespace {

// For each of the three characters of a piece, the pieces (as bits) whose
// character there has each low half, and each high half, twice over for the
// two lanes of a 32-byte register. A byte whose halves both hold bit k is
// piece k's character; a piece of two characters holds every half at its
// third.
struct alignas(32) HalfTables {
  uint8_t low[3][32];
  uint8_t high[3][32];
};

HalfTables buildHalfTables() {
  HalfTables t{};
  const HeaderWordPieces& w = kHeaderWordPieces;
  for (int k = 0; k < w.count; ++k)
    for (int j = 0; j < 3; ++j)
      for (int lane = 0; lane < 2; ++lane) {
        uint8_t bit = static_cast<uint8_t>(1u << k);
        if (j == 2 && w.shortPiece[k]) {
          for (int h = 0; h < 16; ++h) {
            t.low[j][lane * 16 + h] |= bit;
            t.high[j][lane * 16 + h] |= bit;
          }
        } else {
          t.low[j][lane * 16 + (w.piece[k][j] & 15)] |= bit;
          t.high[j][lane * 16 + (w.piece[k][j] >> 4)] |= bit;
        }
      }
  return t;
}

const HalfTables kHalves = buildHalfTables();

// The places among the thirty-two from p where a piece starts, as bits:
// reads p[0..34).
__attribute__((target("avx2"))) inline uint32_t pieceStarts32(const char* p) {
  const __m256i fold = _mm256_set1_epi8(0x20), halfMask = _mm256_set1_epi8(0x0F);
  __m256i all = _mm256_set1_epi8(-1);
  for (int j = 0; j < 3; ++j) {
    __m256i v = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j)), fold);
    __m256i low = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(kHalves.low[j])),
                                      _mm256_and_si256(v, halfMask));
    __m256i high = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(kHalves.high[j])),
                                       _mm256_and_si256(_mm256_srli_epi16(v, 4), halfMask));
    all = _mm256_and_si256(all, _mm256_and_si256(low, high));
  }
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(all, _mm256_setzero_si256())));
}

__attribute__((target("avx2"))) bool mayHoldHeaderWordAvx2(const char* p, size_t n) {
  if (n < 34) return mayHoldHeaderWordSse2(p, n);
  size_t i = 0;
  for (; i + 34 <= n; i += 32)
    if (pieceStarts32(p + i) != 0) return true;
  return (i + 2 < n && pieceStarts32(p + n - 34) != 0) || shortPieceEnds(p, n);
}

__attribute__((target("avx2,popcnt,lzcnt"))) PlainLines plainLinesAvx2(const unsigned char* p, size_t n) {
  PlainLines found;
  size_t i = 0;
  const __m256i endOfText = _mm256_set1_epi8(26), lineFeed = _mm256_set1_epi8('\n'),
                carriageReturn = _mm256_set1_epi8('\r');
  for (; i + 34 <= n; i += 32) {
    const char* q = reinterpret_cast<const char*>(p + i);
    __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
    uint32_t stop = pieceStarts32(q) | static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(r0, endOfText)));
    uint32_t lf = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(r0, lineFeed)));
    uint32_t cr = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(r0, carriageReturn)));
    uint32_t lfNext = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(r1, lineFeed)));
    if (countBlockLineEnds(i, lf, cr, lfNext, stop, found)) return found;
  }
  return plainLinesSse2(p, n, i, found);
}

// What the wide roads need. The C library has asked the processor already
// when it has the answer to give (glibc): every question to the processor
// costs microseconds in a virtual machine, and the compiler's own
// detection asks more than a dozen.
bool hasAvx2() {
#if defined(QUORBEL_LIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT) && CPU_FEATURE_ACTIVE(LZCNT);
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#endif
}

const bool kAvx2 = hasAvx2();

}  // namespace

bool mayHoldHeaderWord(const char* p, size_t n) {
  return kAvx2 ? mayHoldHeaderWordAvx2(p, n) : mayHoldHeaderWordSse2(p, n);
}

PlainLines plainLinesAhead(const unsigned char* p, size_t n) {
  return kAvx2 ? plainLinesAvx2(p, n) : plainLinesSse2(p, n, 0, PlainLines{});
}

#else

bool mayHoldHeaderWord(const char* p, size_t n) { return mayHoldHeaderWordSse2(p, n); }
PlainLines plainLinesAhead(const unsigned char* p, size_t n) { return plainLinesSse2(p, n, 0, PlainLines{}); }

#endif
