#include "driver/run_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "driver/assembler_state.h"
#include "driver/messages.h"
#include "driver/statement_processing.h"
#include "labels/label_definition.h"
#include "labels/label_table.h"
#include "output/rom_image.h"
#include "text/text_helpers.h"

AssemblerState state;

void resetAssemblerState() {
  AssemblerState& s = state;
  s.pass = 0;
  s.lineNumber = s.errorCount = s.labelCount = 0;
  s.origin = 0x008000;
  s.location = s.lineSize = 0;
  s.codeText.clear();
  s.extraCodeCount = 0;
  s.emitCode = true;
  s.undefinedCount = 0;
  s.backLabel = 0;
  s.noDirect = s.noAbsolute = s.noLong = false;
  s.romTitle = "TARNOVIQ";
  s.countryCode = s.versionCode = 1;
  s.optShowListing = s.optSaveListing = s.optSaveLabels = s.optShowLineNumbers = false;
  for (Text* t : {&s.sourceName, &s.objectName, &s.romName, &s.errorName, &s.labelName, &s.listingName,
                  &s.labelField, &s.operationField, &s.operandField, &s.commentField, &s.labelKey,
                  &s.operationKey, &s.operandKey, &s.firstThree})
    t->clear();
  s.sourceFile.abandon();
  s.objectFile.abandon();
  s.errorLog.abandon();
  s.listingFile.abandon();
  s.screen.abandon();
  createLabelTable();
}

void reportError(std::string_view message) {
  char line[Text::kCapacity + 40];
  size_t n = 0;
  auto put = [&](std::string_view s) {
    for (char c : s)
      if (n < sizeof(line)) line[n++] = c;
  };
  put(msg::kErrorPrefix);
  put(decimalText(state.lineNumber).view());
  put(": ");
  put(message.substr(0, Text::kCapacity));
  std::string_view text(line, n);
  if (state.screen.isOpen()) state.screen.writeLine(text);
  if (state.errorLog.isOpen()) state.errorLog.writeLine(text);
  ++state.errorCount;
}

namespace {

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
  Text line = padRight(msg::kOptionS, 37, ' ');
  line.append(msg::kOptionL);
  out.writeLine(line);
  line = padRight(msg::kOptionDollar, 37, ' ');
  line.append(msg::kOptionHash);
  out.writeLine(line);
  out.writeLine("");
  out.writeLine(msg::kDefaultExtension);
}

void readOptions(std::string_view argument) {
  for (char c : argument) {
    switch (upperChar(c)) {
      case 'S': state.optShowListing = true; break;
      case 'L': state.optSaveListing = true; break;
      case '$': state.optSaveLabels = true; break;
      case '#': state.optShowLineNumbers = true; break;
      default: break;
    }
  }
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
  struct stat source;
  if (::stat(std::string(state.sourceName.view()).c_str(), &source) != 0) return;
  const Text* written[] = {&state.errorName, &state.objectName, &state.romName,
                           state.optSaveListing ? &state.listingName : nullptr,
                           state.optSaveLabels ? &state.labelName : nullptr};
  for (const Text* name : written) {
    struct stat out;
    if (name != nullptr && ::stat(std::string(name->view()).c_str(), &out) == 0 &&
        out.st_dev == source.st_dev && out.st_ino == source.st_ino)
      failFileOperation(FileOp::create, name->view(), "it is the source file");
  }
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

}  // namespace

void deriveOutputNames() {
  Text prefix = state.sourceName;
  int dot = prefix.find('.');
  if (dot >= 0) prefix.truncate(dot + 1);
  auto derive = [&](Text& name, const char* extension) {
    name = prefix;
    name.append(extension);
  };
  derive(state.objectName, "obj");
  derive(state.romName, "smc");
  derive(state.errorName, "err");
  derive(state.labelName, "lab");
  derive(state.listingName, "lst");
}

int runAssembler(int argc, const char* const* argv) {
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

  state.errorLog.create(state.errorName);
  if (state.optSaveListing) state.listingFile.create(state.listingName);

  state.origin = 0x008000;
  state.versionCode = 1;
  state.countryCode = 1;
  state.romTitle = "TARNOVIQ";
  createLabelTable();

  for (int pass = 0; pass <= 2; ++pass) {
    state.pass = static_cast<uint8_t>(pass);
    state.errorCount = 0;
    Text passText("Pass ");
    passText.append(decimalText(pass).view());
    announce(passText, false);
    if (pass == 2) state.objectFile.create(state.objectName);
    runPass();
    if (pass == 2) {
      state.objectFile.close();
      buildRomImage();
    }
    writeSummary();
  }

  Text range = hexText(state.origin, 6);
  range.append('-');
  range.append(hexText(state.location, 6).view());
  announce(range, true);
  state.screen.writeLine("");

  state.errorLog.close();
  if (state.optSaveListing) state.listingFile.close();
  writeLabelFile();
  releaseLabelTable();
  state.screen.flush();
  return 0;
}
