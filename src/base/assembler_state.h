// The one state record of the assembler. Every routine reads and writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/run_file.h"
#include "text/line_splitter.h"
#include "text/text.h"

// Header values before pass 0 has read any ORG, NAM, COU or VER.
inline constexpr int32_t kDefaultOrigin = 0x008000;
inline constexpr const char* kDefaultTitle = "TARNOVIQ";
inline constexpr uint8_t kDefaultCountry = 1;
inline constexpr uint8_t kDefaultVersion = 1;

// The listing shows a statement's bytes as two hex digits and a space each:
// the first 85 of them in 255 characters.
inline constexpr int32_t kCodeTextBytes = Text::kCapacity / 3;
// Bytes of a data statement kept beyond those the listing shows.
inline constexpr int32_t kExtraCodeBytes = 512;
inline constexpr int32_t kCodeBytes = kCodeTextBytes + kExtraCodeBytes;
// Files that INCLUDE may nest below the source.
inline constexpr int kIncludeLevels = 16;
// BIN files whose search is kept: a source that names more distinct ones
// searches again for those beyond.
inline constexpr size_t kBinaryFilesKept = 64;
// The largest BIN file whose bytes pass 2 keeps after it has read them once.
inline constexpr int64_t kBinaryBytesKept = 32768;

// A file read by INCLUDE, one level below the file that holds its INCLUDE line.
struct IncludeLevel {
  Text name;                    // as its INCLUDE line wrote it, quotes removed
  int32_t outerLineNumber = 0;  // the line of its INCLUDE line in the file above
  SourceReader file;
};

// What pass 1 keeps of one line read, in reading order, so that pass 2 can
// put the same line back into its fields without splitting it again: the
// fields' spans, and which source line it is (its number and length). Lines
// of included files keep none (check 0): pass 2 splits them again.
struct LineRecord {
  FieldSpans spans;
  uint32_t check;  // the source line's number and length; 0: no record
};

struct AssemblerState {
  uint8_t pass = 0;        // 0, 1 or 2
  int32_t lineNumber = 0;  // line being processed, from 1, per pass and file
  int32_t lineCount = 0;   // lines read in the current pass, in every file
  int32_t errorCount = 0;  // errors reported in the current pass
  int32_t labelCount = 0;  // entries in use in the label table
  int32_t origin = kDefaultOrigin;
  int32_t location = 0;  // address of the current statement
  int32_t lineSize = 0;  // bytes that the current statement occupies
  // The statement's bytes, as its encoder or data directive put them; a byte
  // of lineSize beyond codeCount is 0. codeSpaceAfter: the listing's hex
  // pairs end in a space (data statements and MVN/MVP put one after each
  // byte, instructions only between bytes).
  uint8_t code[kCodeBytes];
  int32_t codeCount = 0;
  bool codeSpaceAfter = false;
  bool emitCode = true;
  uint8_t undefinedCount = 0;
  int32_t backLabel = 0;
  bool noDirect = false, noAbsolute = false, noLong = false;

  Text romTitle;
  uint8_t countryCode = kDefaultCountry, versionCode = kDefaultVersion;

  bool optShowListing = false, optSaveListing = false, optSaveLabels = false, optShowLineNumbers = false;
  bool optSaveSymbols = false, optSetChecksum = false;

  // File names are whole, of any length the system takes; they are set once a run.
  std::string sourceName, objectName, romName, errorName, labelName, listingName, symbolName;
  // The source, the outputs created and the BIN inputs opened so far, each
  // file once: no output may be one of them under another name.
  std::vector<RunFile> runFiles;
  // The BIN files found so far (at most kBinaryFilesKept): pass 1 takes a
  // size once found; pass 2 opens the name found without a search, once:
  // the bytes of a file of at most kBinaryBytesKept are kept from then on.
  std::vector<BinaryFile> binaryFiles;
  SourceReader sourceFile;
  // The files that INCLUDE opened: includes[0] is read from the source;
  // includeDepth of them are being read (0 while the source is). A statement
  // that opens includes[includeDepth] sets includeOpened; the pass reads that
  // file from the next line on. A level (its reader holds a 64 KiB buffer) is
  // allocated when it is first used and kept to the end of the run, so a
  // source without INCLUDE costs none.
  std::unique_ptr<IncludeLevel> includes[kIncludeLevels];
  int includeDepth = 0;
  bool includeOpened = false;
  OutputFile objectFile, errorLog, listingFile, screen;

  Text labelField, operationField, operandField, commentField;
  bool lineCut = false;  // the line lost part of its statement at the 255-character cut
  Text labelKey, operationKey, operandKey;
  Text firstThree;
  std::vector<LineRecord> lineRecords;  // pass 1's record of each line it read
};

extern AssemblerState state;

// The statement has no bytes yet.
inline void clearCode() {
  state.codeCount = 0;
  state.codeSpaceAfter = false;
}
// Appends the low 8 bits of value to the statement's bytes; those beyond
// kCodeBytes are lost.
inline void putCode(int32_t value) {
  if (state.codeCount < kCodeBytes) state.code[state.codeCount++] = static_cast<uint8_t>(value);
}

// Puts every field back to its value at start-up, the header values to their
// defaults. Open files are forgotten, not closed (tests own them). The label
// table is its own: createLabelTable empties it.
void resetAssemblerState();
