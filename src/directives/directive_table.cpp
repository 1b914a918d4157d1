// The directive word list: one row a word, with every fact about it. A new
// directive is a row here and its handler.
#include <iterator>

#include "directives/data_definition.h"
#include "directives/header_directives.h"
#include "directives/include_source.h"
#include "directives/space_padding.h"
#include "labels/label_definition.h"
#include "text/directive_words.h"

namespace {

using enum KeyMatch;
using enum FirstWord;

// clang-format off
// In the order of the dispatch's tests; the first row that matches decides.
// word       match       first word:      after  width  handler        pass 0
//                        alone   sized    label
constexpr DirectiveWord kRows[] = {
    {"ORG",     firstThree, joined, joined, false, 0, nullptr,        readOrigin},
    {"NAM",     firstThree, spaced, joined, false, 0, nullptr,        readTitle},
    {"COU",     firstThree, joined, joined, false, 0, nullptr,        readCountry},
    {"VER",     firstThree, joined, joined, false, 0, nullptr,        readVersion},
    {"INT",     firstThree, joined, joined, false, 0, nullptr,        nullptr},
    {"BIN",     firstThree, joined, joined, false, 0, includeBinary,  nullptr},
    {"PAD",     firstThree, joined, joined, false, 0, padBank,        nullptr},
    {"EQU",     firstThree, joined, joined, false, 0, defineEquate,   nullptr},
    {"=",       firstThree, label,  label,  false, 0, defineEquate,   nullptr},
    {"DCB",     wholeKey,   joined, joined, true,  1, defineData,     nullptr},
    {"DC.B",    wholeKey,   spaced, label,  true,  1, defineData,     nullptr},
    {"DB",      wholeKey,   label,  label,  true,  1, defineData,     nullptr},
    {"DC",      wholeKey,   spaced, spaced, true,  1, defineData,     nullptr},
    {"DCW",     wholeKey,   joined, joined, true,  2, defineData,     nullptr},
    {"DC.W",    wholeKey,   spaced, label,  true,  2, defineData,     nullptr},
    {"DW",      wholeKey,   label,  label,  true,  2, defineData,     nullptr},
    {"DCL",     wholeKey,   joined, joined, true,  3, defineData,     nullptr},
    {"DC.L",    wholeKey,   spaced, label,  true,  3, defineData,     nullptr},
    {"DL",      wholeKey,   label,  label,  true,  3, defineData,     nullptr},
    {"DSB",     wholeKey,   joined, joined, true,  0, reserveBytes,   nullptr},
    {"DS.B",    wholeKey,   spaced, label,  true,  0, reserveBytes,   nullptr},
    {"DS",      wholeKey,   spaced, spaced, true,  0, reserveBytes,   nullptr},
    {"DSW",     wholeKey,   joined, joined, true,  0, reserveWords,   nullptr},
    {"DS.W",    wholeKey,   spaced, label,  true,  0, reserveWords,   nullptr},
    {"INCLUDE", wholeKey,   spaced, label,  true,  0, includeSource,  includeSource},
};
// clang-format on

static_assert(std::size(kRows) <= kMostDirectiveWords, "the rows a word may match are kept as bits of one word");

}  // namespace

std::span<const DirectiveWord> directiveWords() { return kRows; }
