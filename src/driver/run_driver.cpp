#include "driver/run_driver.h"

#include <new>
#include <string>
#include <string_view>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/file_identity.h"
#include "base/messages.h"
#include "driver/statement_processing.h"
#include "labels/label_table.h"
#include "output/label_file.h"
#include "output/rom_image.h"
#include "output/symbol_file.h"
#include "text/text_helpers.h"

namespace {

// The option letters, in the order of the usage text: two to a line, the
// second at column 38.
struct OptionRow {
  char letter;
  bool RunState::*flag;
  const char* usage;
};

constexpr OptionRow kOptions[] = {
    {'S', &RunState::optShowListing, msg::kOptionS},     {'L', &RunState::optSaveListing, msg::kOptionL},
    {'$', &RunState::optSaveLabels, msg::kOptionDollar}, {'#', &RunState::optShowLineNumbers, msg::kOptionHash},
    {'D', &RunState::optSaveSymbols, msg::kOptionD},     {'C', &RunState::optSetChecksum, msg::kOptionC},
    {'E', &RunState::optEditorMessages, msg::kOptionE},  {'W', &RunState::optWarningsAsErrors, msg::kOptionW},
    {'K', &RunState::optKeepOnErrors, msg::kOptionK},
};

constexpr int kUsageIndent = 3;
constexpr int kUsageSecondColumn = 37;

// When an output file is created and written, and by whom.
enum class OutputStage : uint8_t {
  runStart,  // created before pass 0 and kept open to the end of the run
  pass2,     // created at the start of pass 2, closed at its end
  romImage,  // written by its writer, the ROM image builder, after pass 2
  runEnd,    // written by its writer at the end of the run
};

struct OutputRow {
  std::string RunState::*name;
  const char* extension;
  bool RunState::*option;  // none: always written
  OutputStage stage;
  OutputFile RunState::*file;  // the open file of a runStart or pass2 row
  void (*writer)();            // the writer of a romImage or runEnd row
};

// In the order in which the files are checked and created.
const OutputRow kOutputs[] = {
    {&RunState::errorName, "err", nullptr, OutputStage::runStart, &RunState::errorLog, nullptr},
    {&RunState::objectName, "obj", nullptr, OutputStage::pass2, &RunState::objectFile, nullptr},
    {&RunState::romName, "smc", nullptr, OutputStage::romImage, nullptr, buildRomImage},
    {&RunState::listingName, "lst", &RunState::optSaveListing, OutputStage::runStart, &RunState::listingFile, nullptr},
    {&RunState::labelName, "lab", &RunState::optSaveLabels, OutputStage::runEnd, nullptr, writeLabelFile},
    {&RunState::symbolName, "sym", &RunState::optSaveSymbols, OutputStage::runEnd, nullptr, writeSymbolFile},
};

bool wanted(const OutputRow& row) { return row.option == nullptr || state.run.*row.option; }

void writeBanner() {
  OutputFile& out = state.run.screen;
  out.writeLine("");
  out.writeLine("");
  out.writeLine(msg::kVersionLine);
  out.writeLine(msg::kCreditLine);
  out.writeLine(msg::kReleaseLine);
  out.writeLine("");
}

void writeUsage() {
  OutputFile& out = state.run.screen;
  out.writeLine(msg::kUsage);
  out.writeLine("");
  out.writeLine(msg::kOptionsHeading);
  constexpr size_t count = sizeof(kOptions) / sizeof(kOptions[0]);
  for (size_t i = 0; i < count; i += 2) {
    Text line = padLeft("", kUsageIndent, ' ');
    line.append(kOptions[i].usage);
    if (i + 1 < count) {
      line = padRight(line, kUsageSecondColumn, ' ');
      line.append(kOptions[i + 1].usage);
    }
    out.writeLine(line);
  }
  out.writeLine("");
  out.writeLine(msg::kDefaultExtension);
}

void readOptions(std::string_view argument) {
  for (char c : argument)
    for (const OptionRow& row : kOptions)
      if (upperChar(c) == row.letter) state.run.*row.flag = true;
}

// Writes a text to the screen and then to the error log.
void announce(std::string_view s, bool lineEnd) {
  if (lineEnd) {
    state.run.screen.writeLine(s);
    state.run.errorLog.writeLine(s);
  } else {
    state.run.screen.writeText(s);
    state.run.errorLog.writeText(s);
  }
}

// Creates the outputs of a stage, or has their writers write them. Right
// before, each name is held against the files of the run so far (the source,
// the outputs already created, the BIN inputs opened), since a link may point
// at a file that exists only now; once written, it is one of them.
void createOutputs(OutputStage stage) {
  for (const OutputRow& row : kOutputs) {
    if (row.stage != stage || !wanted(row)) continue;
    const std::string& name = state.run.*row.name;
    checkOutputName(name);
    if (row.file != nullptr) {
      (state.run.*row.file).create(name);
    } else {
      row.writer();
    }
    noteRunFile(name, FileRole::output);
  }
}

void closeOutputs(OutputStage stage) {
  for (const OutputRow& row : kOutputs)
    if (row.stage == stage && wanted(row)) (state.run.*row.file).close();
}

void writeSummary() {
  Text line(": ");
  line.append(decimalText(state.pass.lineCount).view());
  line.append(" Lines, ");
  line.append(decimalText(state.pass.errorCount).view());
  line.append(" Errors, ");
  line.append(decimalText(state.run.labelCount).view());
  line.append(" Labels");
  if (state.pass.warningCount > 0) {
    line.append(", ");
    line.append(decimalText(state.pass.warningCount).view());
    line.append(msg::kWarningsSummary);
  }
  announce(line, true);
}

// A source that cannot be opened ends the run with status 1, its message in
// the error log and the files of the run closed.
int endForUnreadableSource() {
  reportError(msg::kUnableToReadSource);
  closeOutputs(OutputStage::runStart);
  state.run.screen.flush();
  if (state.run.editorMessages.isOpen()) state.run.editorMessages.flush();
  return 1;
}

void outOfMemory() { failOutOfMemory("the assembly"); }

// A first argument that begins with "-" is an options word. One that begins
// with "/" is an options word only when it holds no other "/" and no ".";
// otherwise it is a path.
bool isOptionsWord(std::string_view argument) {
  if (argument.empty()) return false;
  if (argument[0] == '-') return true;
  return argument[0] == '/' && argument.find('/', 1) == std::string_view::npos &&
         argument.find('.') == std::string_view::npos;
}

}  // namespace

void deriveOutputNames() {
  const std::string& source = state.run.sourceName;
  size_t dot = source.find('.', static_cast<size_t>(fileNameStart(source)));
  std::string_view prefix(source.data(), dot == std::string::npos ? source.size() : dot + 1);
  for (const OutputRow& row : kOutputs) {
    std::string& name = state.run.*row.name;
    name.assign(prefix);
    name.append(row.extension);
  }
}

int runAssembler(int argc, const char* const* argv) {
  std::set_new_handler(outOfMemory);
  resetAssemblerState();
  state.run.screen.attach(1, "standard output");

  writeBanner();
  std::string_view first = argc > 1 ? argv[1] : "";
  bool helpAsked = argc == 2 && (first == "--help" || first == "--version");
  if (argc < 2 || helpAsked) {
    writeUsage();
    state.run.screen.flush();
    return 0;
  }

  std::string_view source = first;
  if (isOptionsWord(first)) {
    readOptions(first);
    source = argc > 2 ? argv[2] : "";
  } else if (argc > 2 && argv[2][0] == '-') {
    readOptions(argv[2]);
  }
  if (source.empty()) {
    // Nothing to assemble: no file is created.
    writeUsage();
    state.run.screen.flush();
    return 1;
  }
  state.run.sourceName.assign(source);
  if (source.find('.', static_cast<size_t>(fileNameStart(source))) == std::string_view::npos)
    state.run.sourceName.append(".asm");
  deriveOutputNames();
  noteRunFile(state.run.sourceName, FileRole::source);
  if (state.run.optEditorMessages) state.run.editorMessages.attach(2, "standard error");
  createOutputs(OutputStage::runStart);

  createLabelTable();

  int status = 0;
  for (int pass = 0; pass <= 2; ++pass) {
    state.pass = {};
    state.pass.number = static_cast<uint8_t>(pass);
    Text passText("Pass ");
    passText.append(decimalText(pass).view());
    announce(passText, false);
    if (pass == 2) createOutputs(OutputStage::pass2);
    if (runPass() == PassStatus::sourceUnreadable) return endForUnreadableSource();
    // Pass 1 keeps a record of each line; pass 0 has counted them.
    if (pass == 0) state.run.lineRecords.reserve(static_cast<size_t>(state.pass.lineCount));
    if (pass == 0) state.run.lineSizes.reserve(static_cast<size_t>(state.pass.lineCount));
    if (pass == 2) {
      closeOutputs(OutputStage::pass2);
      createOutputs(OutputStage::romImage);
      if (state.pass.errorCount > 0) status = 1;  // every file is written all the same
      // Option W: warnings end the run as errors do.
      if (state.run.optWarningsAsErrors && state.pass.warningCount > 0) status = 1;
    }
    writeSummary();
  }

  Text range = hexText(state.run.origin, 6);
  range.append('-');
  range.append(hexText(state.pass.location, 6).view());
  announce(range, true);
  state.run.screen.writeLine("");

  closeOutputs(OutputStage::runStart);
  createOutputs(OutputStage::runEnd);
  releaseLabelTable();
  state.run.screen.flush();
  if (state.run.editorMessages.isOpen()) state.run.editorMessages.flush();
  return status;
}
