#include "text/header_word_filter.h"

#include <string_view>

#include "text/directive_words.h"

namespace {

HeaderWordPieces buildPieces() {
  HeaderWordPieces w;
  for (const DirectiveWord& row : directiveWords()) {
    std::string_view word = row.word;
    if (row.headerRead == nullptr || word.size() < 3 || w.count == HeaderWordPieces::kMost) continue;
    size_t from = (word.size() - 3) / 2;
    unsigned char piece[3];
    for (size_t i = 0; i < 3; ++i) piece[i] = static_cast<unsigned char>(word[from + i] | 0x20);
    bool known = false;
    for (int k = 0; k < w.count; ++k)
      known = known || (w.piece[k][0] == piece[0] && w.piece[k][1] == piece[1] && w.piece[k][2] == piece[2]);
    if (known) continue;
    for (size_t i = 0; i < 3; ++i) {
      w.piece[w.count][i] = piece[i];
#if defined(__SSE2__)
      w.wide[w.count][i] = _mm_set1_epi8(static_cast<char>(piece[i]));
#endif
    }
    ++w.count;
  }
  return w;
}

}  // namespace

const HeaderWordPieces kHeaderWordPieces = buildPieces();
