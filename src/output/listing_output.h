// Pass 2 output of one line: the listing line, the line-number line and the
// statement's bytes in the object file.
#pragma once

#include <cstddef>

#include "text/text.h"

// Room for the longest listing line and its line end: the line number (at
// most 11 characters), a space, the location (6), two spaces, the code
// text, two spaces, the label, operation and operand fields, "; " and the
// comment, each field at most one text long, and CR LF.
inline constexpr size_t kListingLineCapacity =
    11 + 1 + 6 + 2 + Text::kCapacity + 2 + 3 * Text::kCapacity + 2 + Text::kCapacity + 2;

// The room formatListingLine needs: the line and 16 characters of slack.
inline constexpr size_t kListingLineRoom = kListingLineCapacity + 16;

void emitLine();
// The statement's bytes as the listing shows them: the first kCodeTextBytes
// as two hex digits each, a space between them (and after the last one
// when codeSpaceAfter).
Text codeText();
// Writes the listing line of the current statement, without its line end,
// at out, which has room for kListingLineRoom characters; returns its
// length.
size_t formatListingLine(char* out);
