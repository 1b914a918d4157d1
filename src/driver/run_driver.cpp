#include "driver/run_driver.h"

#include <csignal>
#include <new>
#include <string>
#include <string_view>

#include "base/assembler_state.h"
#include "base/debug_lines.h"
#include "base/error_report.h"
#include "base/file_identity.h"
#include "base/messages.h"
#include "driver/pass_chunks.h"
#include "driver/statement_processing.h"
#include "expr/expression_evaluator.h"
#include "labels/label_table.h"
#include "output/dependency_file.h"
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

// What the reading of the command line ends in.
enum class Arguments : uint8_t { assemble, help, version, refused };

// What a long option does with its value; "unknown" for a value it cannot take.
enum class Taken : uint8_t { done, help, version, unknown };

Taken takeOutput(std::string_view value) {
  state.run.outputName.assign(value);
  return Taken::done;
}

Taken takeIncludeFolder(std::string_view value) {
  state.run.includeFolders.emplace_back(value);
  return Taken::done;
}

// NAME or NAME=VALUE; a name given again takes the last value.
Taken takeDefine(std::string_view value) {
  size_t equals = value.find('=');
  std::string_view name = value.substr(0, equals);
  std::string_view text = equals == std::string_view::npos ? std::string_view("1") : value.substr(equals + 1);
  if (name.empty() || text.empty()) return Taken::unknown;
  std::string key(upperCase(name).view());
  for (DefinedLabel& label : state.run.definedLabels)
    if (std::string_view(upperCase(label.name).view()) == key) {
      label.value.assign(text);
      return Taken::done;
    }
  state.run.definedLabels.push_back({std::string(name), std::string(text)});
  return Taken::done;
}

Taken takeDependencyFile(std::string_view value) {
  state.run.dependencyName.assign(value);
  state.run.optSaveDependencies = true;
  return Taken::done;
}

Taken takeHelp(std::string_view) { return Taken::help; }
Taken takeVersion(std::string_view) { return Taken::version; }

// The long options, in the order of the usage text. A name ending in "="
// takes a value, which must not be empty; the others stand alone.
struct LongOptionRow {
  std::string_view name;
  Taken (*take)(std::string_view value);
  const char* usage;  // none: on the usage text's last line
};

constexpr LongOptionRow kLongOptions[] = {
    {"--output=", takeOutput, msg::kLongOutput},
    {"--include-dir=", takeIncludeFolder, msg::kLongIncludeDir},
    {"--define=", takeDefine, msg::kLongDefine},
    {"--deps=", takeDependencyFile, msg::kLongDeps},
    {"--help", takeHelp, nullptr},
    {"--version", takeVersion, nullptr},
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
  const char* extension;   // none: the name is given on the command line
  bool RunState::*option;  // none: always written
  OutputStage stage;
  OutputFile RunState::*file;  // the open file of a runStart or pass2 row
  void (*writer)();            // the writer of a romImage or runEnd row
  bool removedOnErrors;        // not put in place after a run with errors (unless K)
};

// In the order in which the files are checked and created.
const OutputRow kOutputs[] = {
    {&RunState::errorName, "err", nullptr, OutputStage::runStart, &RunState::errorLog, nullptr, false},
    {&RunState::objectName, "obj", nullptr, OutputStage::pass2, &RunState::objectFile, nullptr, true},
    {&RunState::romName, "smc", nullptr, OutputStage::romImage, nullptr, buildRomImage, true},
    {&RunState::listingName, "lst", &RunState::optSaveListing, OutputStage::runStart, &RunState::listingFile, nullptr,
     false},
    {&RunState::labelName, "lab", &RunState::optSaveLabels, OutputStage::runEnd, nullptr, writeLabelFile, false},
    {&RunState::symbolName, "sym", &RunState::optSaveSymbols, OutputStage::runEnd, nullptr, writeSymbolFile, false},
    {&RunState::dependencyName, nullptr, &RunState::optSaveDependencies, OutputStage::runEnd, nullptr,
     writeDependencyFile, false},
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
  for (const LongOptionRow& row : kLongOptions) {
    if (row.usage == nullptr) continue;
    Text line = padLeft("", kUsageIndent, ' ');
    line.append(row.usage);
    out.writeLine(line);
  }
  Text last = padLeft("", kUsageIndent, ' ');
  last.append(msg::kLongHelpVersion);
  out.writeLine(last);
  out.writeLine("");
  out.writeLine(msg::kDefaultExtension);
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
    noteOutputFile(name);
  }
}

// The end of a run that completed (status 0 or 1): after errors the object
// file and the ROM image are removed unless K keeps them; every final name
// is checked again, then the outputs are put in place in the order of their
// creation.
void finishOutputs(int status) {
  if (status != 0 && !state.run.optKeepOnErrors)
    for (const OutputRow& row : kOutputs)
      if (row.removedOnErrors) discardOutput(state.run.*row.name);
  for (const OutputRow& row : kOutputs)
    if (wanted(row) && isPendingOutput(state.run.*row.name)) checkOutputName(state.run.*row.name);
  placeOutputs();
}

// Standard output that is a file of the run (the source or an output's
// final name) would be written over by the screen: the run stops before
// anything is written, the banner included. Inputs found later to be it
// stop the run the same way (file_identity).
void checkScreen() {
  FileIdentity screen;
  if (!identifyOpenFile(1, screen) || screen.characterDevice) return;
  auto check = [&screen](const std::string& name) {
    FileIdentity id;
    if (identifyFile(name, id) && id.sameFileAs(screen)) failScreenClash(name);
  };
  check(state.run.sourceName);
  for (const OutputRow& row : kOutputs)
    if (wanted(row)) check(state.run.*row.name);
  noteScreenFile(screen, "standard output");
}

// The source read by a pass must be the file that pass 0 found, unchanged.
// One that cannot be looked up is left to the next pass's open.
void checkSourceUnchanged() {
  FileIdentity now;
  if (identifyFile(state.run.sourceName, now) && now != state.run.sourceIdentity) failChangedFile(state.run.sourceName);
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
  finishOutputs(1);
  state.run.screen.flush();
  if (state.run.editorMessages.isOpen()) state.run.editorMessages.flush();
  return 1;
}

void outOfMemory() { failOutOfMemory("the assembly"); }

// An argument that begins with "-" is an options word. The first argument
// is one too when it begins with "/" and holds no other "/" and no ".";
// otherwise it is a path.
bool isOptionsWord(std::string_view argument, bool first) {
  if (argument.empty()) return false;
  if (argument[0] == '-') return true;
  return first && argument[0] == '/' && argument.find('/', 1) == std::string_view::npos &&
         argument.find('.') == std::string_view::npos;
}

// A problem with the command line: its message on the screen, no file made.
Arguments refuse(const char* message, std::string_view what) {
  std::string line(message);
  line.append(what);
  state.run.screen.writeLine(line);
  return Arguments::refused;
}

Arguments readLongOption(std::string_view word) {
  for (const LongOptionRow& row : kLongOptions) {
    bool takesValue = row.name.back() == '=';
    bool matches =
        takesValue ? word.size() > row.name.size() && word.substr(0, row.name.size()) == row.name : word == row.name;
    if (!matches) continue;
    switch (row.take(takesValue ? word.substr(row.name.size()) : std::string_view())) {
      case Taken::done: return Arguments::assemble;
      case Taken::help: return Arguments::help;
      case Taken::version: return Arguments::version;
      case Taken::unknown: break;
    }
    break;
  }
  return refuse(msg::kUnknownOption, word);
}

// Every character after the first of an options word is an option letter.
Arguments readOptionLetters(std::string_view word) {
  for (size_t i = 1; i < word.size(); ++i) {
    const OptionRow* found = nullptr;
    for (const OptionRow& row : kOptions)
      if (upperChar(word[i]) == row.letter) found = &row;
    if (found == nullptr) return refuse(msg::kUnknownOption, word.substr(i, 1));
    state.run.*found->flag = true;
  }
  return Arguments::assemble;
}

// The arguments in order: options words wherever they stand, the first
// other argument the source. The first problem, --help or --version ends
// the reading.
Arguments readArguments(int argc, const char* const* argv, std::string_view& source) {
  bool sourceGiven = false;  // an empty source argument is one too
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    Arguments read = Arguments::assemble;
    if (word.size() >= 2 && word[0] == '-' && word[1] == '-') {
      read = readLongOption(word);
    } else if (isOptionsWord(word, i == 1)) {
      read = readOptionLetters(word);
    } else if (!sourceGiven) {
      source = word;
      sourceGiven = true;
    } else {
      read = refuse(msg::kOnlyOneSource, word);
    }
    if (read != Arguments::assemble) return read;
  }
  return Arguments::assemble;
}

// The labels of the command line, confirmed before pass 0 with their values.
void enterDefinedLabels() {
  for (const DefinedLabel& label : state.run.definedLabels) {
    addLabel(label.name, evaluate(upperCase(label.value).view()), kLabelConfirmed);
    noteLabelAsWritten(state.run.labelCount - 1, Text(label.name));
  }
}

bool endsWithSfc(std::string_view name) {
  if (name.size() < 4) return false;
  return upperCase(name.substr(name.size() - 4)) == ".SFC";
}

}  // namespace

void deriveOutputNames() {
  // From the source: up to its file name's first "."; from --output: up to
  // the last "." of FILE's file name, or all of FILE and a ".".
  const std::string& output = state.run.outputName;
  const std::string& source = output.empty() ? state.run.sourceName : output;
  size_t start = static_cast<size_t>(fileNameStart(source));
  size_t dot = output.empty() ? source.find('.', start) : source.rfind('.');
  if (dot != std::string::npos && dot < start) dot = std::string::npos;
  std::string prefix(source);
  if (dot == std::string::npos)
    prefix.append(".");
  else
    prefix.resize(dot + 1);
  for (const OutputRow& row : kOutputs) {
    if (row.extension == nullptr) continue;  // a name of its own
    std::string& name = state.run.*row.name;
    name.assign(prefix);
    name.append(row.extension);
  }
  if (!output.empty()) state.run.romName = output;
  state.run.romCopierHeader = !endsWithSfc(state.run.romName);
}

int runAssembler(int argc, const char* const* argv) {
  std::set_new_handler(outOfMemory);
  // A file-size limit is a failed write (EFBIG), not the end of the process.
  std::signal(SIGXFSZ, SIG_IGN);
  resetAssemblerState();
  state.run.screen.attach(1, "standard output");

  writeBanner();
  std::string_view source;
  Arguments read = argc < 2 ? Arguments::help : readArguments(argc, argv, source);
  if (read == Arguments::assemble && source.empty()) {
    // Nothing to assemble: no file is created.
    writeUsage();
    state.run.screen.flush();
    return 1;
  }
  if (read != Arguments::assemble) {
    if (read == Arguments::help) writeUsage();
    state.run.screen.flush();
    return read == Arguments::refused ? 1 : 0;
  }
  state.run.sourceName.assign(source);
  if (source.find('.', static_cast<size_t>(fileNameStart(source))) == std::string_view::npos)
    state.run.sourceName.append(".asm");
  deriveOutputNames();
  noteRunFile(state.run.sourceName, FileRole::source);
  checkScreen();
  if (state.run.optEditorMessages) state.run.editorMessages.attach(2, "standard error");
  createOutputs(OutputStage::runStart);

  createLabelTable();
  enterDefinedLabels();

  int status = 0;
  for (int pass = 0; pass <= 2; ++pass) {
    state.pass = {};
    state.pass.number = static_cast<uint8_t>(pass);
    Text passText("Pass ");
    passText.append(decimalText(pass).view());
    announce(passText, false);
    if (pass == 2) createOutputs(OutputStage::pass2);
    if (runPass() == PassStatus::sourceUnreadable) return endForUnreadableSource();
    checkSourceUnchanged();
    // Pass 1 keeps a record of each line; pass 0 has counted them. The
    // records are shared with the workers, when there are any.
    if (pass == 0) {
      planChunks();
      state.run.lineRecords = LineRecords(static_cast<size_t>(state.pass.lineCount), LineRecord{},
                                          SharedAllocator<LineRecord>(state.run.chunksPlanned >= 2));
      state.run.fetchAhead = state.pass.lineCount >= kFetchAheadLines;
    }
    if (pass == 2) {
      closeOutputs(OutputStage::pass2);
      createOutputs(OutputStage::romImage);
      // Errors: the run's end keeps the object and image only with K.
      if (state.pass.errorCount > 0) status = 1;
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
  finishOutputs(status);
  releaseLabelTable();
  state.run.screen.flush();
  if (state.run.editorMessages.isOpen()) state.run.editorMessages.flush();
  return status;
}
