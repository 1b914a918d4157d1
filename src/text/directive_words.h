// The directive words. Each word is one row that holds every fact about it:
// how a statement's operation word matches it, what the splitter makes of it
// as the first word of a line, whether pass 0 reads it, where it stands
// against the label's definition, its handler and, for data words, the bytes
// of an item. The rows themselves are defined with their handlers
// (directives/directive_table.cpp); the splitter, pass 0's filter, the
// operation table and the dispatch all read them through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "text/text.h"

// How a row's word is held against the statement: by the first three
// characters of the operation word, or by the whole of it.
enum class KeyMatch : uint8_t { firstThree, wholeKey };

// What the splitter makes of the row's word as the first word of a line.
enum class FirstWord : uint8_t {
  label,   // a label, as any other word
  joined,  // the operation; the former operation word leads the operand, joined to the rest without a space
  spaced,  // the operation; the operand keeps the space between the two
};

// When a row's handler runs, against the conditions and the macro
// definitions around the line.
enum class LineStage : uint8_t {
  statement,   // the statement of an active line, in passes 1 and 2
  condition,   // every line whose operation it is, active or not, in every pass: it moves the conditions
  definition,  // an active line, in every pass, before pass 0's words and macro calls: it begins a definition
  bodyEnd,     // the line that ends the macro body being read; elsewhere a statement
};

struct DirectiveWord {
  const char* word;  // upper case, at most 7 characters
  KeyMatch match;
  // As the first word of a line: the word alone, and the word with a size
  // suffix ("." and one character, as in DC.B or ORG.W).
  FirstWord alone, sized;
  // The statement's label is defined (and a line of a label alone stops)
  // before this row and every later one is tested; the rows that come after
  // the label stand after all those that come before it.
  bool afterLabel;
  uint8_t width;                             // data words: bytes per item
  void (*handler)(const DirectiveWord&);     // passes 1 and 2; none: accepted and ignored
  void (*headerRead)(const DirectiveWord&);  // pass 0, by the whole word; none: not read there
  LineStage stage = LineStage::statement;
};

// Every row, in the order of the dispatch's tests: the first row that
// matches decides.
std::span<const DirectiveWord> directiveWords();

// The rows a word may match are kept as the bits of one word.
using DirectiveRows = uint64_t;
inline constexpr size_t kMostDirectiveWords = 64;

// A word of up to 7 characters packed with its length into one number, so
// that a row is tested by one comparison; longer words pack to 0, which no
// row holds.
constexpr uint64_t packWord(std::string_view w) {
  if (w.empty() || w.size() > 7) return 0;
  uint64_t key = w.size();
  for (size_t i = 0; i < w.size(); ++i) key |= static_cast<uint64_t>(static_cast<unsigned char>(w[i])) << (8 * (i + 1));
  return key;
}

// packWord of the first n characters of a text, by one load: the buffer of a
// text holds 256 bytes, so eight can always be read.
inline uint64_t packPrefix(const Text& t, int n) {
  if (n <= 0 || n > 7) return 0;
  uint64_t w;
  std::memcpy(&w, t.chars, sizeof w);
  uint64_t mask = (uint64_t{1} << (8 * n)) - 1;
  return ((w & mask) << 8) | static_cast<uint64_t>(n);
}

inline uint64_t packText(const Text& t) { return packPrefix(t, t.len); }

// Each row's packed word, and which rows a word may match by its first
// character, its second (0 for a word of one character) and its length, so
// that nearly every instruction is held against no row at all.
struct DirectiveIndex {
  static constexpr size_t kLengthSlots = 9;  // 0 to 7, and 8 for every longer word
  const DirectiveWord* rows = nullptr;
  size_t count = 0;
  uint64_t packed[kMostDirectiveWords] = {};
  DirectiveRows rowsByFirst[256] = {};
  DirectiveRows rowsBySecond[256] = {};
  // A statement's operation word: the rows matched by a first three that
  // begins it, and the whole words of its length.
  DirectiveRows rowsByLength[kLengthSlots] = {};
  // A whole word of this length.
  DirectiveRows wordsByLength[kLengthSlots] = {};
  // The rows of a stage other than the statement's, and the lengths of
  // their words (bit n: n characters).
  DirectiveRows controlRows = 0;
  uint32_t controlLengths = 0;

  // The rows an operation word (upper case) may match.
  DirectiveRows candidates(const Text& op) const {
    if (op.empty()) return 0;
    unsigned char second = op.len > 1 ? static_cast<unsigned char>(op[1]) : 0;
    size_t length = op.len < static_cast<int>(kLengthSlots) ? static_cast<size_t>(op.len) : kLengthSlots - 1;
    return rowsByFirst[static_cast<unsigned char>(op[0])] & rowsBySecond[second] & rowsByLength[length];
  }
};

// Built once from the rows, before the run starts.
extern const DirectiveIndex kDirectiveIndex;

// The row whose word is exactly this (upper-case) word, or nullptr.
const DirectiveWord* findDirectiveWord(std::string_view word);

// The stage of a line whose operation word (upper case) is that of a row of
// another stage than the statement's, and that row; nullptr for every other
// line (inline: every line of passes 1 and 2 asks it).
const DirectiveWord* findControlRow(const Text& op);
inline const DirectiveWord* controlRowOf(const Text& op) {
  const DirectiveIndex& x = kDirectiveIndex;
  if (op.len >= 32 || ((x.controlLengths >> op.len) & 1u) == 0) return nullptr;
  if ((x.rowsByFirst[static_cast<unsigned char>(op[0])] & x.controlRows) == 0) return nullptr;
  return findControlRow(op);
}
