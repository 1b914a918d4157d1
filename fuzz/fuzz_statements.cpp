// libFuzzer target for the statement level: the lines of the input go
// through the splitter, the keys, the dispatch and the listing of passes 1
// and 2 in memory, without the source file, the pass loop or the ROM image,
// so that many more statements per second reach the splitter, the evaluator,
// the encoders and the directives. The output files go to /dev/null.
//
// The input layout is the one of fuzz_input.h (the option byte first).
// Checked for every statement: the keys are the upper-cased fields, every
// text stays within 255 characters and the carried data bytes within their
// buffer.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/assembler_state.h"
#include "driver/statement_processing.h"
#include "labels/label_table.h"
#include "text/line_splitter.h"

namespace {

int devNull = -1;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "statement %d of pass %d: %s\n", state.lineNumber, state.pass, what);
    std::abort();
  }
}

bool within(const Text& t) { return t.len >= 0 && t.len <= Text::kCapacity; }

void checkState() {
  for (const Text* t : {&state.labelField, &state.operationField, &state.operandField, &state.commentField,
                        &state.labelKey, &state.operationKey, &state.operandKey, &state.firstThree,
                        &state.codeText, &state.romTitle})
    check(within(*t), "a text beyond 255 characters");
  check(state.extraCodeCount >= 0 && state.extraCodeCount <= static_cast<int32_t>(sizeof state.extraCode),
        "carried data bytes beyond their buffer");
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
  std::string label = upper(state.labelField);
  if (!label.empty() && label.back() == ':') {
    label.pop_back();
    while (!label.empty() && label.back() == ' ') label.pop_back();
  }
  check(state.labelKey.view() == label, "the label key is not the upper-cased label");
  check(state.operationKey.view() == upper(state.operationField), "the operation key is not the upper-cased word");
  check(state.operandKey.view() == upper(state.operandField), "the operand key is not the upper-cased operand");
}

// Cuts the text into lines as the source reader does: CR LF, LF or CR end a
// line, character 26 ends the text, a line is cut at 255 characters.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of(std::string_view("\r\n\x1a", 3), i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(i, end - i);
    f(line.substr(0, Text::kCapacity));
    if (end == text.size() || text[end] == 26) return;
    i = end + 1;
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) {
    std::perror("/dev/null");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  resetAssemblerState();
  uint8_t choice = data[0];
  state.optShowListing = (choice & 0x81) == 0x81;
  state.optSaveListing = (choice & 0x82) == 0x82;
  state.optShowLineNumbers = (choice & 0x88) == 0x88;
  state.errorLog.attach(devNull, "error log");
  state.listingFile.attach(devNull, "listing");
  state.objectFile.attach(devNull, "object");
  state.screen.attach(devNull, "screen");
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  for (int pass = 1; pass <= 2; ++pass) {
    state.pass = static_cast<uint8_t>(pass);
    state.errorCount = 0;
    state.lineNumber = 0;
    state.location = state.origin;
    forEachLine(text, [](std::string_view line) {
      ++state.lineNumber;
      splitLine(line);
      buildKeys();
      checkState();
      checkKeys();
      processLine();
      checkState();
    });
  }
  state.objectFile.flush();
  state.listingFile.flush();
  state.errorLog.flush();
  state.screen.flush();
  state.errorLog.abandon();
  state.listingFile.abandon();
  state.objectFile.abandon();
  state.screen.abandon();
  releaseLabelTable();
  return 0;
}
