#include "text/header_word_filter.h"

#include <string_view>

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
