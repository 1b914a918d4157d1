#include "text/line_splitter.h"

#include <cstring>

#include "encoder/operation_table.h"
#include "text/char_scan.h"
#include "text/directive_words.h"
#include "text/line_cut.h"
#include "text/text_helpers.h"

namespace {

// The four results, wherever they are kept.
struct Fields {
  Text& label;
  Text& operation;
  Text& operand;
  Text& comment;
  FieldSpans* spans;  // none: not asked for
};

// Records one field's piece of the line (empty pieces at 0).
inline void noteSpan(FieldSpans* spans, int field, std::string_view piece, const char* base) {
  if (spans == nullptr) return;
  spans->offset[field] = piece.empty() ? 0 : static_cast<uint8_t>(piece.data() - base);
  spans->length[field] = static_cast<uint8_t>(piece.size());
}

// Where the spaces of each tab begin in the expanded text, in order.
struct TabPlaces {
  int count = 0;
  uint8_t at[Text::kCapacity];
};

// Tabs become exactly eight spaces each; the text stays within 255
// characters. True when what is pushed beyond them held part of the
// statement.
bool expandTabs(std::string_view line, Text& w, TabPlaces& places) {
  w.clear();
  places.count = 0;
  auto cutAfter = [&](size_t i) {
    LineCut cut;
    cut.keep(line.substr(0, i + 1));
    return cut.lose(line.substr(i + 1));
  };
  for (size_t i = 0; i < line.size();) {
    // The characters up to the next tab, copied as one run.
    size_t tab = line.find('\t', i);
    if (tab == std::string_view::npos) tab = line.size();
    size_t run = tab - i, room = static_cast<size_t>(Text::kCapacity - w.len);
    if (run >= room) {
      std::memcpy(w.chars + w.len, line.data() + i, room);
      w.len = Text::kCapacity;
      return cutAfter(i + room - 1);
    }
    std::memcpy(w.chars + w.len, line.data() + i, run);
    w.len += static_cast<int>(run);
    if (tab == line.size()) break;
    // The tab; the rest of a tab cut here is spaces, the characters after it
    // are lost.
    int spaces = Text::kCapacity - w.len < 8 ? Text::kCapacity - w.len : 8;
    places.at[places.count++] = static_cast<uint8_t>(w.len);
    std::memset(w.chars + w.len, ' ', static_cast<size_t>(spaces));
    w.len += spaces;
    if (w.len == Text::kCapacity) return cutAfter(tab);
    i = tab + 1;
  }
  return false;
}

}  // namespace

namespace {

// A first word that is no instruction's: a directive word, alone or sized,
// as its row says, or a label.
FirstWord directiveFirstWord(std::string_view word) {
  size_t n = word.size();
  if (n == 0 || n > 9) return FirstWord::label;
  char upper[9];
  for (size_t i = 0; i < n; ++i) upper[i] = upperChar(word[i]);
  if (const DirectiveWord* row = findDirectiveWord(std::string_view(upper, n)); row != nullptr)
    if (row->alone != FirstWord::label) return row->alone;
  if (n >= 3 && word[n - 2] == '.')
    if (const DirectiveWord* row = findDirectiveWord(std::string_view(upper, n - 2)); row != nullptr) return row->sized;
  return FirstWord::label;
}

// An instruction word (three letters, alone or with a size suffix) is the
// operation; no directive word is an instruction's. (Inline: the splitter
// asks it of nearly every line.)
inline FirstWord firstWordOf(std::string_view word) {
  size_t n = word.size();
  if (n == 3 || (n == 5 && word[3] == '.')) {
    char key[3] = {upperChar(word[0]), upperChar(word[1]), upperChar(word[2])};
    if (isInstruction(findOperation3(key))) return FirstWord::joined;
  }
  return directiveFirstWord(word);
}

}  // namespace

FirstWord firstWordRule(std::string_view word) { return firstWordOf(word); }

namespace {

// The characters of w from from up to to (from <= to <= w.size(), as the
// splitter's positions always are), without substr's check.
inline std::string_view piece(std::string_view w, size_t from, size_t to) {
  return std::string_view(w.data() + from, to - from);
}

// The first position from p on (up to end) that holds no space; sixteen
// bytes at a step while that many lie before end.
size_t skipSpaces(std::string_view w, size_t p, size_t end) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  for (; p + 16 <= end; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.data() + p));
    unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space))) & 0xFFFFu;
    if (others != 0) return p + static_cast<size_t>(__builtin_ctz(others));
  }
#endif
  while (p < end && w[p] == ' ') ++p;
  return p;
}

// Index of the first ";" outside quotes at or after from, or npos.
size_t commentMark(std::string_view w, size_t from) {
  bool quoted = false;
  for (size_t i = from; i < w.size();) {
    i += findFirstOf3(w.data() + i, w.size() - i, ';', '\'', '"');
    if (i >= w.size()) break;
    if (w[i] != ';')
      quoted = !quoted;
    else if (!quoted)
      return i;
    ++i;
  }
  return std::string_view::npos;
}

}  // namespace

namespace {

// Spans in a line's expanded text made spans in the line: a piece with no
// tab's spaces in it is the same characters in the line, seven places
// before its place in the text for each tab before it. A piece that holds
// spaces of a tab is no piece of the line: then there are no spans. The
// text must be whole (not cut at 255 characters), so that every tab became
// eight spaces.
void spansInLine(FieldSpans& spans, const TabPlaces& tabs) {
  for (int field = 0; field < 4; ++field) {
    if (spans.length[field] == 0) continue;
    size_t from = spans.offset[field], to = from + spans.length[field];
    int before = 0;
    for (; before < tabs.count && static_cast<size_t>(tabs.at[before]) + 8 <= from; ++before) {
    }
    if (before < tabs.count && tabs.at[before] < to) {
      spans.invalidate();
      return;
    }
    spans.offset[field] = static_cast<uint8_t>(from - 7 * static_cast<size_t>(before));
  }
}

}  // namespace

static bool splitInto(std::string_view line, Fields f) {
  f.comment.clear();

  // The working text: the line itself unless it holds tabs to expand.
  Text expanded;
  TabPlaces tabs;
  std::string_view w = line.substr(0, Text::kCapacity);
  bool lostCode = false, tabsExpanded = false;
  FieldSpans* spans = f.spans;
  const char* base = w.data();
  if (w.find('\t') != std::string_view::npos) {
    tabsExpanded = true;
    lostCode = expandTabs(w, expanded, tabs);
    w = expanded.view();
    base = w.data();
    // A text cut at 255 characters keeps no spans (its last tab may have
    // become fewer spaces).
    if (spans != nullptr && expanded.len == Text::kCapacity) {
      spans->invalidate();
      spans = nullptr;
    }
  }
  // Spans noted in the expanded text are moved back into the line.
  auto done = [&] {
    if (tabsExpanded && spans != nullptr && spans->valid()) spansInLine(*spans, tabs);
    return lostCode;
  };
  w = trimmedRightView(w);
  size_t lead = skipSpaces(w, 0, w.size());

  size_t mark = commentMark(w, lead);
  size_t end = w.size();
  if (mark == lead) {
    f.label.clear();
    f.operation.clear();
    f.operand.clear();
    std::string_view rest = piece(w, skipSpaces(w, mark + 1, w.size()), w.size());
    f.comment.assign(rest);
    for (int i = 0; i < 3; ++i) noteSpan(spans, i, {}, base);
    noteSpan(spans, 3, rest, base);
    return done();
  }
  std::string_view comment;
  if (mark != std::string_view::npos) {
    comment = piece(w, mark + 1, w.size());
    f.comment.assign(comment);
    end = mark;
  }
  noteSpan(spans, 3, comment, base);

  // Label: up to the first space.
  size_t p = lead + findFirstOf3(w.data() + lead, end - lead, ' ', ' ', ' ');
  std::string_view label = piece(w, lead, p);
  p = skipSpaces(w, p, end);

  // Operation: up to the first space outside quotes.
  bool quoted = false;
  size_t q = p;
  for (;;) {
    q += findFirstOf3(w.data() + q, end - q, ' ', '\'', '"');
    if (q >= end || (w[q] == ' ' && !quoted)) break;
    if (w[q] != ' ') quoted = !quoted;
    ++q;
  }
  // An open quote can carry the operation word up to the comment mark.
  std::string_view operation = trimmedRightView(piece(w, p, q));
  q = skipSpaces(w, q, end);
  std::string_view operand = trimmedRightView(piece(w, q, end));

  FirstWord first = firstWordOf(label);
  if (first == FirstWord::label) {
    f.label.assign(label);
    f.operation.assign(operation);
    f.operand.assign(operand);
    noteSpan(spans, 0, label, base);
    noteSpan(spans, 1, operation, base);
    noteSpan(spans, 2, operand, base);
    return done();
  }
  // A title keeps the space between its words, as DC, DS and INCLUDE do.
  bool title = first == FirstWord::spaced;
  // The first word is the operation; the former operation word leads the operand.
  f.operand.assign(operation);
  if (title && !operand.empty()) f.operand.append(' ');
  f.operand.append(operand);
  f.operation.assign(label);
  f.label.clear();
  if (spans != nullptr) {
    // The joined operand is a piece of the line when nothing follows the
    // former operation word, or one space parts the two as the join does.
    noteSpan(spans, 0, {}, base);
    noteSpan(spans, 1, label, base);
    if (operand.empty()) {
      noteSpan(spans, 2, operation, base);
    } else if (title && operand.data() == operation.data() + operation.size() + 1) {
      noteSpan(spans, 2, std::string_view(operation.data(), operation.size() + 1 + operand.size()), base);
    } else {
      spans->invalidate();
    }
  }
  return done();
}

bool splitLine(std::string_view line, LineFields& fields) {
  return splitInto(line, Fields{fields.label, fields.operation, fields.operand, fields.comment, nullptr});
}

bool splitLine(std::string_view line, Text& label, Text& operation, Text& operand, Text& comment) {
  return splitInto(line, Fields{label, operation, operand, comment, nullptr});
}

bool splitLine(std::string_view line, Text& label, Text& operation, Text& operand, Text& comment, FieldSpans& spans) {
  return splitInto(line, Fields{label, operation, operand, comment, &spans});
}
