#include "driver/run_driver.h"

#include <new>
#include <string>
#include <string_view>

#include "driver/assembler_state.h"
#include "driver/error_report.h"
#include "driver/messages.h"
#include "driver/statement_processing.h"
#include "labels/label_table.h"
#include "output/label_file.h"
#include "output/rom_image.h"
#include "text/text_helpers.h"

namespace {

// The option letters, in the order of the usage text: two to a line, the
// second at column 38.
struct OptionRow {
  char letter;
  bool AssemblerState::*flag;
  const char* usage;
};

constexpr OptionRow kOptions[] = {
    {'S', &AssemblerState::optShowListing, msg::kOptionS},
    {'L', &AssemblerState::optSaveListing, msg::kOptionL},
    {'$', &AssemblerState::optSaveLabels, msg::kOptionDollar},
    {'#', &AssemblerState::optShowLineNumbers, msg::kOptionHash},
};

constexpr int kUsageIndent = 3;
constexpr int kUsageSecondColumn = 37;

// When an output file is created and written, and by whom.
enum class OutputStage : uint8_t {
  runStart,  // created before pass 0 and kept open to the end of the run
  pass2,     // created at the start of pass 2, closed at its end
  romImage,  // written by the ROM image builder after pass 2
  runEnd,    // written by its writer at the end of the run
};

struct OutputRow {
  Text AssemblerState::*name;
  const char* extension;
  bool AssemblerState::*option;  // none: always written
  OutputStage stage;
  OutputFile AssemblerState::*file;  // the open file of a runStart or pass2 row
  void (*writer)();                  // the writer of a runEnd row
};

// In the order in which the files are checked and created.
const OutputRow kOutputs[] = {
    {&AssemblerState::errorName, "err", nullptr, OutputStage::runStart, &AssemblerState::errorLog, nullptr},
    {&AssemblerState::objectName, "obj", nullptr, OutputStage::pass2, &AssemblerState::objectFile, nullptr},
    {&AssemblerState::romName, "smc", nullptr, OutputStage::romImage, nullptr, nullptr},
    {&AssemblerState::listingName, "lst", &AssemblerState::optSaveListing, OutputStage::runStart,
     &AssemblerState::listingFile, nullptr},
    {&AssemblerState::labelName, "lab", &AssemblerState::optSaveLabels, OutputStage::runEnd, nullptr, writeLabelFile},
};

bool wanted(const OutputRow& row) { return row.option == nullptr || state.*row.option; }

void writeBanner() {
  OutputFile& out = state.screen;
  out.writeLine("");
  out.writeLine("");
  out.writeLine(msg::kVersionLine);
  out.writeLine(msg::kCreditLine);
  out.writeLine(msg::kReleaseLine);
  out.writeLine("");
}

void writeUsage() {
  OutputFile& out = state.screen;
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
      if (upperChar(c) == row.letter) state.*row.flag = true;
}

// Writes a text to the screen and then to the error log.
void announce(std::string_view s, bool lineEnd) {
  if (lineEnd) {
    state.screen.writeLine(s);
    state.errorLog.writeLine(s);
  } else {
    state.screen.writeText(s);
    state.errorLog.writeText(s);
  }
}

// An output file that is the source itself would destroy the source.
void refuseToOverwriteSource() {
  FileIdentity source, out;
  if (!identifyFile(state.sourceName.view(), source)) return;
  for (const OutputRow& row : kOutputs) {
    if (!wanted(row)) continue;
    const Text& name = state.*row.name;
    if (identifyFile(name.view(), out) && out.sameFileAs(source))
      failFileOperation(FileOp::create, name.view(), "it is the source file");
  }
}

void createOutputs(OutputStage stage) {
  for (const OutputRow& row : kOutputs)
    if (row.stage == stage && wanted(row)) (state.*row.file).create(state.*row.name);
}

void closeOutputs(OutputStage stage) {
  for (const OutputRow& row : kOutputs)
    if (row.stage == stage && wanted(row)) (state.*row.file).close();
}

void writeSummary() {
  Text line(": ");
  line.append(decimalText(state.lineNumber).view());
  line.append(" Lines, ");
  line.append(decimalText(state.errorCount).view());
  line.append(" Errors, ");
  line.append(decimalText(state.labelCount).view());
  line.append(" Labels");
  announce(line, true);
}

// A source that cannot be opened ends the run with status 1, its message in
// the error log and the files of the run closed.
int endForUnreadableSource() {
  reportError(msg::kUnableToReadSource);
  closeOutputs(OutputStage::runStart);
  state.screen.flush();
  return 1;
}

void outOfMemory() { failOutOfMemory("the assembly"); }

}  // namespace

void deriveOutputNames() {
  Text prefix = state.sourceName;
  int dot = prefix.find('.');
  if (dot >= 0) prefix.truncate(dot + 1);
  for (const OutputRow& row : kOutputs) {
    Text& name = state.*row.name;
    name = prefix;
    name.append(row.extension);
  }
}

int runAssembler(int argc, const char* const* argv) {
  std::set_new_handler(outOfMemory);
  resetAssemblerState();
  state.screen.attach(1, "standard output");

  writeBanner();
  std::string_view first = argc > 1 ? argv[1] : "";
  bool helpAsked = argc == 2 && (first == "--help" || first == "--version");
  if (argc < 2 || helpAsked) {
    writeUsage();
    state.screen.flush();
    return 0;
  }

  std::string_view source = first;
  if (!first.empty() && (first[0] == '-' || first[0] == '/')) {
    readOptions(first);
    source = argc > 2 ? argv[2] : "";
  }
  state.sourceName.assign(source);
  if (!state.sourceName.contains('.')) state.sourceName.append(".asm");
  deriveOutputNames();
  refuseToOverwriteSource();
  createOutputs(OutputStage::runStart);

  setHeaderDefaults();
  createLabelTable();

  for (int pass = 0; pass <= 2; ++pass) {
    state.pass = static_cast<uint8_t>(pass);
    state.errorCount = 0;
    Text passText("Pass ");
    passText.append(decimalText(pass).view());
    announce(passText, false);
    if (pass == 2) createOutputs(OutputStage::pass2);
    if (runPass() == PassStatus::sourceUnreadable) return endForUnreadableSource();
    if (pass == 2) {
      closeOutputs(OutputStage::pass2);
      buildRomImage();
    }
    writeSummary();
  }

  Text range = hexText(state.origin, 6);
  range.append('-');
  range.append(hexText(state.location, 6).view());
  announce(range, true);
  state.screen.writeLine("");

  closeOutputs(OutputStage::runStart);
  for (const OutputRow& row : kOutputs)
    if (row.stage == OutputStage::runEnd && wanted(row)) row.writer();
  releaseLabelTable();
  state.screen.flush();
  return 0;
}
