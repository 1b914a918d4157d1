#include "base/assembler_state.h"

AssemblerState state;

namespace {

// The header values that ORG, NAM, COU and VER take when the source sets none.
void setHeaderDefaults() {
  state.origin = kDefaultOrigin;
  state.romTitle = kDefaultTitle;
  state.countryCode = kDefaultCountry;
  state.versionCode = kDefaultVersion;
}

}  // namespace

void resetAssemblerState() {
  AssemblerState& s = state;
  s.pass = 0;
  s.lineNumber = s.lineCount = s.errorCount = s.labelCount = 0;
  s.location = s.lineSize = 0;
  s.codeCount = 0;
  s.codeSpaceAfter = false;
  s.emitCode = true;
  s.undefinedCount = 0;
  s.backLabel = 0;
  s.noDirect = s.noAbsolute = s.noLong = false;
  s.lineCut = false;
  s.lineRecords.clear();
  setHeaderDefaults();
  s.optShowListing = s.optSaveListing = s.optSaveLabels = s.optShowLineNumbers = false;
  s.optSaveSymbols = s.optSetChecksum = false;
  for (std::string* name :
       {&s.sourceName, &s.objectName, &s.romName, &s.errorName, &s.labelName, &s.listingName, &s.symbolName})
    name->clear();
  s.runFiles.clear();
  s.binaryFiles.clear();
  for (Text* t : {&s.labelField, &s.operationField, &s.operandField, &s.commentField, &s.labelKey, &s.operationKey,
                  &s.operandKey, &s.firstThree})
    t->clear();
  s.sourceFile.abandon();
  // The included files are the assembler's own, never a test's.
  for (std::unique_ptr<IncludeLevel>& level : s.includes)
    if (level != nullptr) level->file.close();
  s.includeDepth = 0;
  s.includeOpened = false;
  s.objectFile.abandon();
  s.errorLog.abandon();
  s.listingFile.abandon();
  s.screen.abandon();
}
