// libFuzzer target for the statement level: the input goes through passes
// 0, 1 and 2 as a run reads it (the source in a scratch folder on a memory
// file system, beside the files of fuzz_input.h; macro expansions and
// included files on the input stack; fuzz_passes.h, which ends a pass after
// a budget of expansion lines), without the other outputs, so that
// many more statements per second reach the splitter, the evaluator, the
// encoders, the directives, the conditions and the macros. The output files
// go to /dev/null.
//
// The input layout is the one of fuzz_input.h (the option byte first: the
// --define labels, and of the letters those of the listing). Checked on the
// text: pass 0's filter, each of its roads, agrees with a plain search on
// every line, and its scans of plain lines with a plain model from every
// line start. Checked in passes 1 and 2 on every line read (the source's,
// an included file's, an expansion's) before it is processed: the fields
// are those of the splitting rules, the keys are the upper-cased fields,
// evaluate's short roads agree with the rewriting steps on the operand; and
// after it: every text stays within 255 characters and the carried data
// bytes within their buffer.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/assembler_state.h"
#include "driver/statement_processing.h"
#include "encoder/operation_table.h"
#include "expr/expression_evaluator.h"
#include "fuzz_input.h"
#include "fuzz_passes.h"
#include "fuzz_scratch.h"
#include "labels/label_table.h"
#include "text/header_word_filter.h"
#include "text/line_splitter.h"

namespace {

int devNull = -1;
int messages = -1;  // the error log while evaluations are compared

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "statement %d of pass %d: %s\n", state.pass.input.where().line, state.pass.number, what);
    std::abort();
  }
}

bool within(const Text& t) { return t.len >= 0 && t.len <= Text::kCapacity; }

void checkState() {
  for (const Text* t : {&state.line.labelField, &state.line.operationField, &state.line.operandField,
                        &state.line.commentField, &state.line.labelKey, &state.line.operationKey,
                        &state.line.operandKey, &state.line.firstThree, &state.run.romTitle})
    check(within(*t), "a text beyond 255 characters");
  check(state.line.code.count >= 0 && state.line.code.count <= kCodeBytes, "the statement's bytes beyond their buffer");
}

// A plain model of the line splitter, step by step as the rules state them
// (with NAM as first word keeping its space), to hold the real one against.
struct Split {
  std::string label, operation, operand, comment;
};

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void trimLeadingSpaces(std::string& s) {
  size_t first = s.find_first_not_of(' ');
  s.erase(0, first == std::string::npos ? s.size() : first);
}
void trimTrailingSpaces(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}
void cap(std::string& s) {
  if (s.size() > 255) s.resize(255);
}

// The 95 mnemonics (from the operation table) and the directive words of
// three letters.
bool isOperationWord(const std::string& upper3) {
  static const char* const kDirectives[] = {"ORG", "NAM", "COU", "VER", "INT", "BIN", "PAD",
                                            "EQU", "DCB", "DCW", "DCL", "DSB", "DSW"};
  for (const char* d : kDirectives)
    if (upper3 == d) return true;
  return isInstruction(findOperation(upper3));
}

Split modelSplit(std::string_view line) {
  Split f;
  std::string w(line);
  cap(w);
  // 1. Every tab becomes eight spaces, the text cut at 255.
  for (size_t t; (t = w.find('\t')) != std::string::npos;) {
    w.replace(t, 1, 8, ' ');
    cap(w);
  }
  // 2. Leading and trailing spaces go.
  trimLeadingSpaces(w);
  trimTrailingSpaces(w);
  // 3. The comment mark: the first ";" outside quotes (either quote toggles).
  bool quoted = false;
  size_t mark = std::string::npos;
  for (size_t p = 0; p < w.size(); ++p) {
    if (w[p] == '\'' || w[p] == '"') {
      quoted = !quoted;
    } else if (w[p] == ';' && !quoted) {
      mark = p;
      break;
    }
  }
  if (mark == 0) {
    f.comment = w.substr(1);
    trimLeadingSpaces(f.comment);
    return f;
  }
  if (mark != std::string::npos) {
    f.comment = w.substr(mark + 1);
    w.resize(mark);
  }
  // 4. The label ends at the first space.
  size_t space = w.find(' ');
  if (space == std::string::npos) {
    f.label = w;
    w.clear();
  } else {
    f.label = w.substr(0, space);
    w = w.substr(space + 1);
    trimLeadingSpaces(w);
  }
  // 5. The operation word ends at the first space outside quotes.
  quoted = false;
  size_t end = std::string::npos;
  for (size_t p = 0; p < w.size(); ++p) {
    if (w[p] == '\'' || w[p] == '"')
      quoted = !quoted;
    else if (w[p] == ' ' && !quoted) {
      end = p;
      break;
    }
  }
  if (end == std::string::npos) {
    f.operation = w;
    w.clear();
  } else {
    f.operation = w.substr(0, end);
    w = w.substr(end + 1);
    trimLeadingSpaces(w);
  }
  // 6, 7.
  f.operand = w;
  trimTrailingSpaces(f.label);
  trimTrailingSpaces(f.operation);
  trimTrailingSpaces(f.operand);
  // 8. A first word of three characters, or of five with "." as the
  // fourth, whose first three are a mnemonic or a directive word of three
  // letters, is the operation.
  const std::string& l = f.label;
  if ((l.size() == 3 || (l.size() == 5 && l[3] == '.')) && isOperationWord(upperAscii(l.substr(0, 3)))) {
    // A title keeps the space between its words (NAM is joined as DC and DS are).
    bool title = upperAscii(l) == "NAM" && !f.operand.empty();
    f.operand = f.operation + (title ? " " : "") + f.operand;
    f.operation = l;
    f.label.clear();
  }
  // 9. "DC" and "DS" (with a suffix), INCLUDE, and the words of conditions
  // and macros, as first word, are the operation; the operand keeps the
  // space after the former operation word.
  std::string u = upperAscii(f.label);
  bool control = u == "INCLUDE" || u == "IF" || u == "IFDEF" || u == "IFNDEF" || u == "ELSE" || u == "ENDIF" ||
                 u == "MACRO" || u == "ENDM";
  if ((u.size() == 2 && (u == "DC" || u == "DS")) ||
      (u.size() == 4 && (u.compare(0, 3, "DC.") == 0 || u.compare(0, 3, "DS.") == 0)) || control) {
    f.operand = f.operand.empty() ? f.operation : f.operation + " " + f.operand;
    f.operation = f.label;
    f.label.clear();
  }
  cap(f.operand);
  return f;
}

void checkSplit(std::string_view line) {
  Split m = modelSplit(line);
  if (state.line.labelField.view() != m.label || state.line.operationField.view() != m.operation ||
      state.line.operandField.view() != m.operand || state.line.commentField.view() != m.comment) {
    std::string shown(line);
    std::fprintf(stderr, "line   [%s]\nsplit  [%.*s] [%.*s] [%.*s] [%.*s]\nrules  [%s] [%s] [%s] [%s]\n", shown.c_str(),
                 state.line.labelField.len, state.line.labelField.chars, state.line.operationField.len,
                 state.line.operationField.chars, state.line.operandField.len, state.line.operandField.chars,
                 state.line.commentField.len, state.line.commentField.chars, m.label.c_str(), m.operation.c_str(),
                 m.operand.c_str(), m.comment.c_str());
  }
  check(state.line.labelField.view() == m.label, "the label field differs from the splitting rules");
  check(state.line.operationField.view() == m.operation, "the operation field differs from the splitting rules");
  check(state.line.operandField.view() == m.operand, "the operand field differs from the splitting rules");
  check(state.line.commentField.view() == m.comment, "the comment field differs from the splitting rules");
  // The spans pass 2 puts the fields back from are pieces of the line that
  // hold those same fields.
  LineFields f;
  FieldSpans spans;
  splitLine(line, f.label, f.operation, f.operand, f.comment, spans);
  if (!spans.valid()) return;
  const std::string* fields[4] = {&m.label, &m.operation, &m.operand, &m.comment};
  for (int i = 0; i < 4; ++i) {
    size_t offset = spans.offset[i], length = spans.length[i];
    check(offset + length <= line.size(), "a field's span reaches past the line");
    check(offset + length <= line.size() && line.substr(offset, length) == *fields[i],
          "a field's span differs from the field");
  }
}

// What one evaluation gives: the value, the count of names not found, the
// messages it reported and the marks it left on the label entries.
struct Outcome {
  int32_t value;
  int undefined;
  std::string messages;
  std::vector<bool> marks;
  bool operator==(const Outcome&) const = default;
};

// The marks are set in pass 2 only; with many labels comparing them would
// cost more than the evaluations themselves.
bool watchMarks() { return state.pass.number == 2 && state.run.labelCount <= 16; }

// With `capture`, the messages are read back from the error log; else only
// counted (cheaper, and most evaluations report nothing).
Outcome evaluateWith(int32_t (*evaluator)(std::string_view), std::string_view text, bool capture) {
  bool marks = watchMarks();
  if (marks)
    for (int32_t i = 0; i < state.run.labelCount; ++i) labelAt(i).readBeforeConfirmed = false;
  if (capture && (::ftruncate(messages, 0) != 0 || ::lseek(messages, 0, SEEK_SET) != 0)) std::abort();
  // Warnings count as messages too: both roads must give the same.
  int32_t messagesBefore = state.pass.errorCount + state.pass.warningCount;
  Outcome o;
  o.value = evaluator(text);
  o.undefined = state.line.undefinedCount;
  o.messages = std::to_string(state.pass.errorCount + state.pass.warningCount - messagesBefore);
  if (capture) {
    state.run.errorLog.flush();
    char block[4096];
    ssize_t n;
    if (::lseek(messages, 0, SEEK_SET) != 0) std::abort();
    while ((n = ::read(messages, block, sizeof block)) > 0) o.messages.append(block, static_cast<size_t>(n));
  }
  if (marks)
    for (int32_t i = 0; i < state.run.labelCount; ++i) o.marks.push_back(labelAt(i).readBeforeConfirmed);
  return o;
}

// The short roads of evaluate give what the rewriting steps give, for the
// operand of the statement and for it without its first character (a "#" or
// a bracket, often). The marks are put back as they were.
void checkEvaluation() {
  std::vector<bool> marks;
  if (watchMarks())
    for (int32_t i = 0; i < state.run.labelCount; ++i) marks.push_back(labelAt(i).readBeforeConfirmed);
  std::string_view operand = state.line.operandKey.view();
  for (std::string_view text : {operand, operand.substr(operand.empty() ? 0 : 1)}) {
    Outcome fast = evaluateWith(evaluate, text, false), slow = evaluateWith(evaluateByRewriting, text, false);
    if (fast == slow && fast.messages != "0") {
      state.run.errorLog.flush();
      state.run.errorLog.attach(messages, "error log");
      fast = evaluateWith(evaluate, text, true);
      slow = evaluateWith(evaluateByRewriting, text, true);
      state.run.errorLog.attach(devNull, "error log");
    }
    if (!(fast == slow)) {
      std::string shown(text);
      std::fprintf(stderr, "expression [%s]: value %d / %d, undefined %d / %d, messages [%s] / [%s]\n", shown.c_str(),
                   fast.value, slow.value, fast.undefined, slow.undefined, fast.messages.c_str(),
                   slow.messages.c_str());
      check(false, "evaluate differs from the rewriting steps");
    }
  }
  if (watchMarks())
    for (int32_t i = 0; i < state.run.labelCount; ++i) labelAt(i).readBeforeConfirmed = marks[static_cast<size_t>(i)];
}

// The keys are the fields with a to z upper-cased, the label key without one
// trailing ":" (and the spaces before it).
void checkKeys() {
  auto upper = [](const Text& t) {
    std::string s(t.view());
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  std::string label = upper(state.line.labelField);
  if (!label.empty() && label.back() == ':') {
    label.pop_back();
    while (!label.empty() && label.back() == ' ') label.pop_back();
  }
  check(state.line.labelKey.view() == label, "the label key is not the upper-cased label");
  check(state.line.operationKey.view() == upper(state.line.operationField),
        "the operation key is not the upper-cased word");
  check(state.line.operandKey.view() == upper(state.line.operandField),
        "the operand key is not the upper-cased operand");
}

// Whether the text holds, in any case, one of the pieces pass 0's filter
// looks for: ORG, NAM, COU, VER, CLU, ELS, ACR, or IF followed by anything,
// the end of the text included.
bool holdsPiece(std::string_view text) {
  static const char kThree[][4] = {"ORG", "NAM", "COU", "VER", "CLU", "ELS", "ACR"};
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (size_t i = 0; i + 2 <= text.size(); ++i) {
    char a = upper(text[i]), b = upper(text[i + 1]);
    if (a == 'I' && b == 'F') return true;
    if (i + 3 > text.size()) break;
    char c = upper(text[i + 2]);
    for (const char* w : kThree)
      if (a == w[0] && b == w[1] && c == w[2]) return true;
  }
  return false;
}

void checkHeaderFilter(std::string_view line) {
  bool holds = holdsPiece(line);
  if (mayHoldHeaderWord(line.data(), line.size()) != holds ||
      mayHoldHeaderWordSse2(line.data(), line.size()) != holds ||
      mayHoldHeaderWordScalar(line.data(), line.size()) != holds)
    std::fprintf(stderr, "line [%.*s]: a piece %s\n", static_cast<int>(line.size()), line.data(),
                 holds ? "held" : "not held");
  check(mayHoldHeaderWord(line.data(), line.size()) == holds, "the header-word filter differs from a plain search");
  check(mayHoldHeaderWordSse2(line.data(), line.size()) == holds,
        "the SSE2 header-word filter differs from a plain search");
  check(mayHoldHeaderWordScalar(line.data(), line.size()) == holds,
        "the byte-at-a-time header-word filter differs from a plain search");
}

// The plain lines at the front of a buffer: those that hold no piece and
// no character 26 and end within it, their line ends (CR LF, LF or CR, each
// once), where the next line begins and whether the last end is a CR alone.
PlainLines modelPlainLines(std::string_view s) {
  PlainLines m;
  size_t start = 0;
  for (;;) {
    size_t end = s.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return m;
    std::string_view line = s.substr(start, end - start);
    if (holdsPiece(line) || line.find('\x1A') != std::string_view::npos) return m;
    bool crLf = s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n';
    start = end + (crLf ? 2 : 1);
    m.lineStart = start;
    ++m.lineEnds;
    m.afterCarriageReturn = s[end] == '\r' && !crLf;
  }
}

// Each road of the scan, on a buffer that begins at `from` and holds up to
// `length` bytes of the text.
void checkPlainLines(std::string_view text, size_t from, size_t length) {
  std::string_view window = text.substr(from, length);
  std::vector<unsigned char> exact(window.begin(), window.end());
  static const unsigned char kNone = 0;
  const unsigned char* p = exact.empty() ? &kNone : exact.data();
  PlainLines m = modelPlainLines(window);
  const PlainLines roads[] = {plainLinesAhead(p, exact.size()), plainLinesSse2(p, exact.size(), 0, PlainLines{}),
                              plainLinesScalar(p, exact.size(), 0, PlainLines{})};
  for (const PlainLines& r : roads)
    if (r.lineStart != m.lineStart || r.lineEnds != m.lineEnds || r.afterCarriageReturn != m.afterCarriageReturn) {
      std::fprintf(stderr, "plain lines from %zu, %zu bytes: %zu, %zu, %d; model %zu, %zu, %d\n", from, window.size(),
                   r.lineStart, r.lineEnds, r.afterCarriageReturn, m.lineStart, m.lineEnds, m.afterCarriageReturn);
      std::abort();
    }
}

// The text's lines as the source reader cuts them (CR LF, LF or CR end a
// line, character 26 ends the text), each whole, with the offset it begins at.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of(std::string_view("\r\n\x1a", 3), i);
    if (end == std::string_view::npos) end = text.size();
    f(text.substr(i, end - i), i);
    if (end == text.size() || text[end] == 26) return;
    i = end + 1;
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
}

// The checks of a line of passes 1 and 2 before it is processed.
void checkLineBefore(std::string_view line) {
  readFields(line);
  if (state.pass.number == 1) checkSplit(line);
  checkState();
  checkKeys();
  checkEvaluation();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  messages = ::memfd_create("messages", MFD_CLOEXEC);
  if (devNull < 0 || messages < 0) {
    std::perror("/dev/null");
    std::abort();
  }
  fuzzscratch::create();
  for (const auto& [name, content] : fuzzinput::binFiles()) fuzzscratch::write(name, content);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  // The filter's roads on every line, and its scans from every line start
  // over buffers of a few lengths, and over the whole text.
  size_t lines = 0;
  forEachLine(text, [&text, &lines](std::string_view line, size_t from) {
    checkHeaderFilter(line);
    checkPlainLines(text, from, 40 + (lines++ * 37) % 120);
  });
  checkPlainLines(text, 0, text.size());

  fuzzscratch::enter();
  fuzzscratch::write(fuzzinput::kSourceName, std::string(text));
  resetAssemblerState();
  createLabelTable();
  uint8_t choice = data[0];
  state.run.optShowListing = (choice & 0x81) == 0x81;
  state.run.optSaveListing = (choice & 0x82) == 0x82;
  state.run.optShowLineNumbers = (choice & 0x88) == 0x88;
  state.run.errorLog.attach(devNull, "error log");
  state.run.listingFile.attach(devNull, "listing");
  state.run.objectFile.attach(devNull, "object");
  state.run.screen.attach(devNull, "screen");
  state.run.sourceName = fuzzinput::kSourceName;
  fuzzpasses::enterDefinedLabels(choice);
  for (int pass = 0; pass <= 2; ++pass) {
    state.pass = {};
    state.pass.number = static_cast<uint8_t>(pass);
    fuzzpasses::readPass(
        [](std::string_view line) {
          if (state.pass.number != 0) checkLineBefore(line);
        },
        [] { checkState(); });
  }
  state.run.objectFile.flush();
  state.run.listingFile.flush();
  state.run.errorLog.flush();
  state.run.screen.flush();
  state.run.errorLog.abandon();
  state.run.listingFile.abandon();
  state.run.objectFile.abandon();
  state.run.screen.abandon();
  releaseLabelTable();
  fuzzscratch::leave();
  return 0;
}
