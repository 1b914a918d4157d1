// Whether the characters that a source line loses at its 255-character cut
// held any of the statement: a lost character counts unless it is blank (a
// space, or a tab, which would have become spaces) or lies in the comment,
// which begins at the first ";" outside quotes. Single and double quotes
// toggle one quoted state, as the line splitter reads them.
#pragma once

#include <string_view>

struct LineCut {
  bool quoted = false;    // inside quotes after the characters seen so far
  bool comment = false;   // the comment mark has been seen
  bool lostCode = false;  // a lost character held part of the statement

  // The characters that are kept, in order from the start of the line.
  void keep(std::string_view s);
  // The characters that are lost, in order after those kept; returns
  // lostCode.
  bool lose(std::string_view s);
};
