// The search for a file that a statement names (BIN, INCLUDE): as written,
// then beside the file that holds the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The name that a BIN or INCLUDE operand gives: the operand, without the
// double quotes around it when it begins and ends with one.
inline std::string_view unquotedName(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// The folder of the file that holds the line being processed: its name up to
// its last "/" or "\", or empty.
std::string_view currentFolder();

// The name in the folder of the file that holds the line, in a buffer that
// the next call reuses.
std::string_view besideCurrentFile(std::string_view name);

// The folders of --include-dir, in the order given.
size_t includeFolderCount();
// The name in include folder i (DIR + "/" + name; no "/" added when DIR is
// empty or ends in one), in a buffer that the next call reuses.
std::string_view inIncludeFolder(size_t i, std::string_view name);

// Notes a file that INCLUDE or BIN accepted, by the path it was opened
// under, for the dependency file (--deps): each path once.
void noteDependency(std::string_view path);

// Looks for a file that a statement names: under the name as written, then
// under its upper-case key, then, for a name that does not begin with "/" or
// "\", both again in the folder of the file that holds the line and then in
// each include folder. tryOpen(path) tells whether the path opened; the first
// that does ends the search. An empty name names no file.
template <class TryOpen>
bool openNamedFile(std::string_view written, std::string_view key, TryOpen&& tryOpen) {
  if (written.empty()) return false;
  if (tryOpen(written) || (key != written && tryOpen(key))) return true;
  if (written[0] == '/' || written[0] == '\\') return false;
  if (!currentFolder().empty() &&
      (tryOpen(besideCurrentFile(written)) || (key != written && tryOpen(besideCurrentFile(key)))))
    return true;
  for (size_t i = 0; i < includeFolderCount(); ++i)
    if (tryOpen(inIncludeFolder(i, written)) || (key != written && tryOpen(inIncludeFolder(i, key)))) return true;
  return false;
}
