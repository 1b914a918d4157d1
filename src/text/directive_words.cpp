/*
 * Builds the directive index and answers exact word lookups from it. Each table row is one bit,
 * and a lookup intersects the row sets for first character, second character and length before
 * comparing packed words. Results point into the row table itself, not into a copy.
 */
#include "text/directive_words.h"

namespace {

DirectiveIndex buildIndex() {
  DirectiveIndex index;
  std::span<const DirectiveWord> rows = directiveWords();
  index.rows = rows.data();
  // A row's number is its bit in a 64-bit set, so rows past the 64th are not indexed.
  index.count = rows.size() < kMostDirectiveWords ? rows.size() : kMostDirectiveWords;
  for (size_t i = 0; i < index.count; ++i) {
    std::string_view w = rows[i].word;
    size_t n = w.size();
    DirectiveRows bit = DirectiveRows{1} << i;
    index.packed[i] = packWord(w);
    index.rowsByFirst[static_cast<unsigned char>(w[0])] |= bit;
    index.rowsBySecond[n > 1 ? static_cast<unsigned char>(w[1]) : 0] |= bit;
    // A word matched by its first three characters matches every operation
    // word that begins with it; a whole word only itself.
    bool prefix = rows[i].match == KeyMatch::firstThree && n == 3;
    // A three-character prefix word fills slots 3 to 8, the last standing for every longer word.
    for (size_t len = n; len < DirectiveIndex::kLengthSlots; ++len)
      if (len == n || prefix) index.rowsByLength[len] |= bit;
    if (n < DirectiveIndex::kLengthSlots) index.wordsByLength[n] |= bit;
    if (rows[i].stage != LineStage::statement) {
      index.controlRows |= bit;
      index.controlLengths |= 1u << n;
    }
  }
  return index;
}

}  // namespace

const DirectiveIndex kDirectiveIndex = buildIndex();

const DirectiveWord* findDirectiveWord(std::string_view word) {
  const DirectiveIndex& x = kDirectiveIndex;
  // The bound also keeps the length inside the slots of wordsByLength.
  if (word.empty() || word.size() > 7) return nullptr;
  unsigned char second = word.size() > 1 ? static_cast<unsigned char>(word[1]) : 0;
  DirectiveRows rows =
      x.rowsByFirst[static_cast<unsigned char>(word[0])] & x.rowsBySecond[second] & x.wordsByLength[word.size()];
  if (rows == 0) return nullptr;
  uint64_t key = packWord(word);
  // Clears the lowest bit each turn, so among equal words the earliest row wins: bits 1100 test
  // row 2, then row 3.
  for (; rows != 0; rows &= rows - 1) {
    size_t i = static_cast<size_t>(__builtin_ctzll(rows));
    if (x.packed[i] == key) return &x.rows[i];
  }
  return nullptr;
}

const DirectiveWord* findControlRow(const Text& op) {
  const DirectiveWord* row = findDirectiveWord(op.view());
  return row != nullptr && row->stage != LineStage::statement ? row : nullptr;
}
