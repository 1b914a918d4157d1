#include "text/line_splitter.h"

#include "driver/assembler_state.h"
#include "encoder/operation_table.h"
#include "text/text_helpers.h"

namespace {

// The four results, wherever they are kept.
struct Fields {
  Text& label;
  Text& operation;
  Text& operand;
  Text& comment;
};

inline bool isQuote(char c) { return c == '\'' || c == '"'; }

// Tabs become exactly eight spaces each; the text stays within 255 characters.
void expandTabs(std::string_view line, Text& w) {
  if (line.find('\t') == std::string_view::npos) {
    w.assign(line);
    return;
  }
  w.clear();
  for (char c : line) {
    if (c == '\t') {
      for (int k = 0; k < 8; ++k) w.append(' ');
    } else {
      w.append(c);
    }
    if (w.len == Text::kCapacity) break;
  }
}

// The first word reads as an operation when it has three characters, or five
// with "." fourth, and its first three, upper-cased, are in the table.
bool isOperationWord(const Text& word) {
  if (!(word.len == 3 || (word.len == 5 && word[3] == '.'))) return false;
  char key[3] = {upperChar(word[0]), upperChar(word[1]), upperChar(word[2])};
  return findOperation(std::string_view(key, 3)) >= 0;
}

bool isDataWord(const Text& word) {
  if (word.len == 2) {
    char a = upperChar(word[0]), b = upperChar(word[1]);
    return a == 'D' && (b == 'C' || b == 'S');
  }
  if (word.len == 4) {
    char a = upperChar(word[0]), b = upperChar(word[1]);
    return a == 'D' && (b == 'C' || b == 'S') && word[2] == '.';
  }
  return false;
}

bool isTitleWord(const Text& word) {
  return word.len == 3 && upperChar(word[0]) == 'N' && upperChar(word[1]) == 'A' && upperChar(word[2]) == 'M';
}

// operand := operation + separator + operand; operation := former label.
void takeFirstWord(Fields& f, bool keepSpace) {
  int gap = (keepSpace && !f.operand.empty()) ? 1 : 0;
  f.operand.insert(0, f.operation.view());
  if (gap != 0) f.operand.insert(f.operation.len, " ");
  f.operation = f.label;
  f.label.clear();
}

}  // namespace

static void splitInto(std::string_view line, Fields f) {
  f.label.clear();
  f.operation.clear();
  f.operand.clear();
  f.comment.clear();

  // The working text: the line itself unless it holds tabs to expand.
  Text expanded;
  std::string_view w = line.substr(0, Text::kCapacity);
  if (w.find('\t') != std::string_view::npos) {
    expandTabs(w, expanded);
    w = expanded.view();
  }
  while (!w.empty() && w.back() == ' ') w.remove_suffix(1);
  size_t lead = 0;
  while (lead < w.size() && w[lead] == ' ') ++lead;

  // Comment mark: the first ";" outside quotes.
  bool quoted = false;
  size_t mark = std::string_view::npos;
  for (size_t i = lead; i < w.size(); ++i) {
    char c = w[i];
    if (isQuote(c)) {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      mark = i;
      break;
    }
  }
  size_t end = w.size();
  if (mark == lead) {
    f.comment.assign(w.substr(mark + 1));
    trimLeading(f.comment);
    return;
  }
  if (mark != std::string_view::npos) {
    f.comment.assign(w.substr(mark + 1));
    end = mark;
  }

  // Label: up to the first space.
  size_t p = lead;
  while (p < end && w[p] != ' ') ++p;
  f.label.assign(w.substr(lead, p - lead));
  while (p < end && w[p] == ' ') ++p;

  // Operation: up to the first space outside quotes.
  quoted = false;
  size_t q = p;
  while (q < end && (quoted || w[q] != ' ')) {
    if (isQuote(w[q])) quoted = !quoted;
    ++q;
  }
  f.operation.assign(w.substr(p, q - p));
  while (q < end && w[q] == ' ') ++q;

  f.operand.assign(w.substr(q, end - q));
  trimTrailing(f.operation);  // an open quote can carry it up to the comment mark
  trimTrailing(f.operand);

  if (isOperationWord(f.label)) {
    // A title keeps the space between its words.
    takeFirstWord(f, isTitleWord(f.label));
  } else if (isDataWord(f.label)) {
    takeFirstWord(f, true);
  }
}

void splitLine(std::string_view line, LineFields& fields) {
  splitInto(line, Fields{fields.label, fields.operation, fields.operand, fields.comment});
}

void splitLine(std::string_view line) {
  splitInto(line, Fields{state.labelField, state.operationField, state.operandField, state.commentField});
}
