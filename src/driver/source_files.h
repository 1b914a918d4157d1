// The files a pass reads its lines from: the source and the files that INCLUDE
// nests below it; and the search for a file that a statement names (BIN,
// INCLUDE).
#pragma once

#include <string>
#include <string_view>

#include "base/file_io.h"

// The file that holds the line being read.
SourceReader& currentSourceFile();
// The folder of that file: its name up to its last "/" or "\", or empty.
std::string_view currentFolder();

// The name in the folder of the file that holds the line, in a buffer that
// the next call reuses.
std::string_view besideCurrentFile(std::string_view name);

// Looks for a file that a statement names: under the name as written, then
// under its upper-case key, then, for a name that does not begin with "/" or
// "\", both again in the folder of the file that holds the line. tryOpen(path)
// tells whether the path opened; the first that does ends the search. An
// empty name names no file.
template <class TryOpen>
bool openNamedFile(std::string_view written, std::string_view key, TryOpen&& tryOpen) {
  if (written.empty()) return false;
  if (tryOpen(written) || (key != written && tryOpen(key))) return true;
  if (currentFolder().empty() || written[0] == '/' || written[0] == '\\') return false;
  return tryOpen(besideCurrentFile(written)) || (key != written && tryOpen(besideCurrentFile(key)));
}

// The INCLUDE statement in every pass: opens the named file as the next
// level (passes 1 and 2 report a file that cannot be opened, one nested too
// deeply and one already being read).
void includeSource();
// Moves the reading into the file that the last statement opened, from its
// first line on.
void enterInclude();
// Back to the file above when an included file has ended (closed).
void leaveInclude();
