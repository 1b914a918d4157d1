#include "text/field_columns.h"

#include "text/line_splitter.h"
#include "text/text.h"

namespace {

// The line as the splitter works on it (tabs as eight spaces, at most 255
// characters), with the column in the line of each character.
struct WorkingText {
  char chars[Text::kCapacity];
  int32_t column[Text::kCapacity];
  size_t len = 0;
};

void expand(std::string_view line, WorkingText& w) {
  for (size_t i = 0; i < line.size() && w.len < sizeof(w.chars); ++i) {
    int copies = line[i] == '\t' ? 8 : 1;
    for (int k = 0; k < copies && w.len < sizeof(w.chars); ++k) {
      w.chars[w.len] = line[i] == '\t' ? ' ' : line[i];
      w.column[w.len++] = static_cast<int32_t>(i + 1);
    }
  }
}

size_t skipSpaces(const WorkingText& w, size_t p, size_t end) {
  while (p < end && w.chars[p] == ' ') ++p;
  return p;
}

// The first ";" outside quotes at or after from, or end.
size_t commentMark(const WorkingText& w, size_t from, size_t end) {
  bool quoted = false;
  for (size_t i = from; i < end; ++i) {
    char c = w.chars[i];
    if (c == '\'' || c == '"') quoted = !quoted;
    if (c == ';' && !quoted) return i;
  }
  return end;
}

}  // namespace

FieldColumns findFieldColumns(std::string_view line) {
  WorkingText w;
  expand(line, w);
  size_t end = w.len;
  while (end > 0 && w.chars[end - 1] == ' ') --end;
  size_t lead = skipSpaces(w, 0, end);
  end = commentMark(w, lead, end);
  while (end > lead && w.chars[end - 1] == ' ') --end;
  FieldColumns c;
  if (lead >= end) return c;

  // The first word, then the operation word (up to a space outside quotes),
  // then the rest.
  size_t p = lead;
  while (p < end && w.chars[p] != ' ') ++p;
  std::string_view first(w.chars + lead, p - lead);
  size_t op = skipSpaces(w, p, end), q = op;
  bool quoted = false;
  for (; q < end && (w.chars[q] != ' ' || quoted); ++q)
    if (w.chars[q] == '\'' || w.chars[q] == '"') quoted = !quoted;
  size_t operand = skipSpaces(w, q, end);

  auto at = [&](size_t i) { return i < end ? w.column[i] : 0; };
  if (firstWordRule(first) == FirstWord::label) {
    c.label = at(lead);
    c.operation = op < q ? at(op) : 0;
    c.operand = at(operand);
  } else {
    // The first word is the operation; the word after it leads the operand.
    c.operation = at(lead);
    c.operand = at(op);
  }
  return c;
}
