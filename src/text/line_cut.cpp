#include "text/line_cut.h"

namespace {

// Moves the quoted and comment states over one character; true when the
// character is part of the statement.
bool step(LineCut& cut, char c) {
  if (cut.comment) return false;
  if (c == '\'' || c == '"') {
    cut.quoted = !cut.quoted;
    return true;
  }
  if (c == ';' && !cut.quoted) {
    cut.comment = true;
    return false;
  }
  return c != ' ' && c != '\t';
}

}  // namespace

void LineCut::keep(std::string_view s) {
  for (char c : s) {
    if (comment) return;
    step(*this, c);
  }
}

bool LineCut::lose(std::string_view s) {
  for (char c : s) {
    if (lostCode || comment) break;
    if (step(*this, c)) lostCode = true;
  }
  return lostCode;
}
