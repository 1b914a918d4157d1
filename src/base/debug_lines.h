// Notes what the symbol file's debug sections need, as the passes go: each
// routine does nothing unless option D is on (and, but for the names, in
// pass 2).
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

// Pass 2 reads a file as source text (the source, an INCLUDE file) under
// path: it joins the list of files once, with the CRC-32 of its bytes.
void noteFileRead(std::string_view path);
// The label of the line was entered at index of the label table: its name
// as the label field writes it, without a trailing ":".
void noteLabelAsWritten(int32_t index, const Text& labelField);
// The statement of the line being processed, which began at location, put
// bytes into the object.
void noteStatementBytes(int32_t location);

// The name the symbol file gives the entry at index: as first written, else
// the table's own.
std::string_view labelNameAsWritten(int32_t index, std::string_view tableName);
