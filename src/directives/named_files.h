// The search for a file that a statement names (BIN, INCLUDE): as written,
// then beside the file that holds the line.
#pragma once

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
