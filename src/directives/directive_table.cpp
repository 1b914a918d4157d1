// The directive word list: one row a word, with every fact about it. A new
// directive is a row here and its handler.
#include <iterator>

#include "directives/conditional_assembly.h"
#include "directives/data_definition.h"
#include "directives/header_directives.h"
#include "directives/include_source.h"
#include "directives/macro_definition.h"
#include "directives/space_padding.h"
#include "labels/label_definition.h"
#include "text/directive_words.h"

namespace {

using enum KeyMatch;
using enum FirstWord;
using enum LineStage;

// clang-format off
// In the order of the dispatch's tests; the first row that matches decides.
// word       match       first word:      after  width  handler                     pass 0        stage
//                        alone   sized    label
constexpr DirectiveWord kRows[] = {
    {"ORG",     firstThree, joined, joined, false, 0, checkHeaderPlacement,      readOrigin,   statement},
    {"NAM",     firstThree, spaced, joined, false, 0, checkHeaderPlacement,      readTitle,    statement},
    {"COU",     firstThree, joined, joined, false, 0, checkHeaderPlacement,      readCountry,  statement},
    {"VER",     firstThree, joined, joined, false, 0, checkHeaderPlacement,      readVersion,  statement},
    {"INT",     firstThree, joined, joined, false, 0, nullptr,                   nullptr,      statement},
    {"BIN",     firstThree, joined, joined, false, 0, includeBinary,             nullptr,      statement},
    {"PAD",     firstThree, joined, joined, false, 0, padBank,                   nullptr,      statement},
    {"EQU",     firstThree, joined, joined, false, 0, defineEquate,              nullptr,      statement},
    {"=",       firstThree, label,  label,  false, 0, defineEquate,              nullptr,      statement},
    {"DCB",     wholeKey,   joined, joined, true,  1, defineData,                nullptr,      statement},
    {"DC.B",    wholeKey,   spaced, label,  true,  1, defineData,                nullptr,      statement},
    {"DB",      wholeKey,   label,  label,  true,  1, defineData,                nullptr,      statement},
    {"DC",      wholeKey,   spaced, spaced, true,  1, defineData,                nullptr,      statement},
    {"DCW",     wholeKey,   joined, joined, true,  2, defineData,                nullptr,      statement},
    {"DC.W",    wholeKey,   spaced, label,  true,  2, defineData,                nullptr,      statement},
    {"DW",      wholeKey,   label,  label,  true,  2, defineData,                nullptr,      statement},
    {"DCL",     wholeKey,   joined, joined, true,  3, defineData,                nullptr,      statement},
    {"DC.L",    wholeKey,   spaced, label,  true,  3, defineData,                nullptr,      statement},
    {"DL",      wholeKey,   label,  label,  true,  3, defineData,                nullptr,      statement},
    {"DSB",     wholeKey,   joined, joined, true,  0, reserveBytes,              nullptr,      statement},
    {"DS.B",    wholeKey,   spaced, label,  true,  0, reserveBytes,              nullptr,      statement},
    {"DS",      wholeKey,   spaced, spaced, true,  0, reserveBytes,              nullptr,      statement},
    {"DSW",     wholeKey,   joined, joined, true,  0, reserveWords,              nullptr,      statement},
    {"DS.W",    wholeKey,   spaced, label,  true,  0, reserveWords,              nullptr,      statement},
    {"INCLUDE", wholeKey,   spaced, label,  true,  0, includeSource,             includeSource, statement},
    {"IF",      wholeKey,   spaced, label,  false, 0, openConditionIf,           nullptr,      condition},
    {"IFDEF",   wholeKey,   spaced, label,  false, 0, openConditionIfDefined,    nullptr,      condition},
    {"IFNDEF",  wholeKey,   spaced, label,  false, 0, openConditionIfNotDefined, nullptr,      condition},
    {"ELSE",    wholeKey,   spaced, label,  false, 0, switchCondition,           nullptr,      condition},
    {"ENDIF",   wholeKey,   spaced, label,  false, 0, closeCondition,            nullptr,      condition},
    {"MACRO",   wholeKey,   spaced, label,  false, 0, beginMacro,                nullptr,      definition},
    {"ENDM",    wholeKey,   spaced, label,  true,  0, endWithoutMacro,           nullptr,      bodyEnd},
};
// clang-format on

static_assert(std::size(kRows) <= kMostDirectiveWords, "the rows a word may match are kept as bits of one word");

}  // namespace

// The span views an array with static storage, so pointers to its rows stay valid for the whole
// run. The first match decides, so a new row must stand before any row that would also take its
// word. An empty pass 0 column does not mean that pass 0 ignores the word: the handlers of IF to
// ENDIF and of MACRO test the pass number themselves. INT has no handler at all, so test for
// nullptr before a call. defineData checks items by width, 1 to 3; a width of 4 would fall back to
// the range {0, 0} and report every value but 0.
std::span<const DirectiveWord> directiveWords() { return kRows; }
