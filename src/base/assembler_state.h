// The one state record of the assembler. Every routine reads and writes it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/debug_record.h"
#include "base/file_io.h"
#include "base/run_file.h"
#include "base/shared_memory.h"
#include "base/source_stack.h"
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
// BIN files whose search is kept: a source that names more distinct ones
// searches again for those beyond.
inline constexpr size_t kBinaryFilesKept = 64;
// The largest BIN file whose bytes pass 2 keeps after it has read them once.
inline constexpr int64_t kBinaryBytesKept = 32768;

// Lines (as pass 0 counted them) from which the label table outgrows the
// processor's cache, so that fetching names ahead pays.
inline constexpr int32_t kFetchAheadLines = 1 << 17;

// What pass 1 keeps of one line read, in reading order, so that pass 2 can
// put the same line back into its fields without splitting it again: the
// fields' spans, and which source line it is (its number and length). Lines
// of included files keep none (check 0): pass 2 splits them again.
struct LineRecord {
  FieldSpans spans;
  uint32_t check;    // the source line's number and length; 0: no record
  int32_t size = 0;  // the bytes its statement occupied in pass 1
  // The label table's hash of the first name in the operand (0: none), so
  // that a pass fetches its entry into the cache some lines before.
  uint32_t nameHash = 0;
};
// What tells a record's line: its number in the source and its length; 0
// for a line whose record cannot tell it.
inline uint32_t lineRecordCheck(int32_t line, size_t length) {
  constexpr int32_t kNumbered = 1 << 23;
  if (line <= 0 || line >= kNumbered || length > 0xFF) return 0;
  return static_cast<uint32_t>(line) << 8 | static_cast<uint32_t>(length);
}
// One for each line pass 0 counted, in memory that a worker splitting the
// lines ahead of pass 1 writes into.
using LineRecords = std::vector<LineRecord, SharedAllocator<LineRecord>>;

// A label that the command line defines (--define=NAME=VALUE): its name and
// the text of its value, evaluated once before pass 0.
struct DefinedLabel {
  std::string name, value;
};

// A register's width as far as the statements before tell it.
enum class RegisterWidth : uint8_t { bits8, bits16, unknown };

// What pass 2 carries from one line to the next, taken where a chunk of it
// may start: the source's place and the lines read, the location, the register
// widths, the scope of local labels, the "+" and "-" labels passed and the
// label entries entered so far. Pass 1 takes one where each chunk starts;
// a chunk of pass 2 begins from it and takes one where it ends, which must
// be the next chunk's start.
struct ChunkStart {
  ReaderPlace place;
  int32_t sourceLines = 0;  // lines read from the source itself
  int32_t lineCount = 0;    // lines read from files, the included ones too
  int32_t location = 0;
  RegisterWidth accumulatorWidth = RegisterWidth::bits8, indexWidth = RegisterWidth::bits8;
  int32_t scopeLabel = -1;
  size_t forwardLabelsPassed = 0;
  int32_t backLabel = 0;
  int32_t labelCount = 0;
};

// What lives as long as the run: the options, the file names, the files, the
// header values that pass 0 reads and the records one pass leaves the next.
struct RunState {
  // Defined (as the default) in the .cpp: a record whose constructor is
  // implicit is zeroed whole before its initializers run when renewed, and
  // the outputs' buffers are most of it. Every field has its initializer.
  RunState();

  bool optShowListing = false, optSaveListing = false, optSaveLabels = false, optShowLineNumbers = false;
  bool optSaveSymbols = false, optSetChecksum = false;
  // E: pass 2's messages also on standard error as FILE:LINE:COLUMN, and
  // none on the screen; W: a run with warnings ends as one with errors; K:
  // the object file and ROM image are kept after a run with errors.
  bool optEditorMessages = false, optWarningsAsErrors = false, optKeepOnErrors = false;

  // File names are whole, of any length the system takes; they are set once a run.
  std::string sourceName, objectName, romName, errorName, labelName, listingName, symbolName;
  // The long options: the ROM image's name (empty: named after the source),
  // the dependency file's name (optSaveDependencies), the folders searched
  // for INCLUDE and BIN after the folder of the file that holds the line,
  // and the labels defined before pass 0.
  std::string outputName, dependencyName;
  bool optSaveDependencies = false;
  std::vector<std::string> includeFolders;
  std::vector<DefinedLabel> definedLabels;
  // The ROM image starts with the 512-byte copier header (not for a ".sfc" name).
  bool romCopierHeader = true;
  // The INCLUDE and BIN files opened so far, by the path opened, each once,
  // in the order first opened: kept for the dependency file only.
  std::vector<std::string> dependencies;
  // The source, the outputs created and the BIN inputs opened so far, each
  // file once: no output may be one of them under another name.
  std::vector<RunFile> runFiles;
  // The BIN files found so far (at most kBinaryFilesKept): pass 1 takes a
  // size once found; pass 2 opens the name found without a search, once:
  // the bytes of a file of at most kBinaryBytesKept are kept from then on.
  std::vector<BinaryFile> binaryFiles;
  OutputFile objectFile, errorLog, listingFile, screen;
  // Standard error, where option E writes pass 2's messages.
  OutputFile editorMessages;

  // The header values: ORG, NAM, COU and VER as pass 0 read them.
  int32_t origin = kDefaultOrigin;
  Text romTitle = kDefaultTitle;
  uint8_t countryCode = kDefaultCountry, versionCode = kDefaultVersion;

  int32_t labelCount = 0;  // entries in use in the label table
  // The value of the back label "-": the last one defined, in this pass or
  // the one before.
  int32_t backLabel = 0;
  LineRecords lineRecords;  // pass 1's record of each line it read
  // The size pass 1 gave each line read from a macro expansion, in order.
  std::vector<int32_t> expansionSizes;
  // The forward label "+": pass 1's location of each "+" line, in order.
  std::vector<int32_t> forwardLabels;
  // Whether pass 2 has found a line whose size differs from pass 1's.
  bool sizeChangeReported = false;
  // The names of three or four characters that look like a mnemonic with
  // one more character and that pass 1 read, packed, in order.
  std::vector<uint32_t> instructionLikeReads;
  // The source's identity as pass 0 found it: the later passes must read
  // the same file, unchanged.
  FileIdentity sourceIdentity;
  // Bytes put into the object so far, through the object sink.
  int64_t objectBytes = 0;
  // Option D: names as written, files read and the statements' lines.
  DebugRecord debugRecord;
  // The records keep the hash of the operand's first name, and the passes
  // fetch names ahead, only for a source of kFetchAheadLines lines or more:
  // the label table of a smaller one stays in the processor's cache.
  bool fetchAhead = false;
  // Pass 2 in chunks: the lines a chunk takes at least (0: pass 2 runs
  // whole), the chunks planned after pass 0, and where pass 1 found each
  // to start (the first at the start of the source).
  int32_t chunkLines = 0;
  int32_t chunksPlanned = 0;
  std::vector<ChunkStart> chunkStarts;
};

// Conditionals nested inside one another.
inline constexpr size_t kConditionLevels = 32;

// An IF open around the line being processed.
struct ConditionLevel {
  SourceLocation at;        // the IF's line
  bool outerActive = true;  // the lines around the IF are active
  bool value = false;       // its condition held: the lines before its ELSE are active
  bool inElse = false;      // its ELSE has been read
  bool noBranch = false;    // pass 0 could not decide it: neither branch is read there
  // It, or an IF around it, is one that pass 0 could not decide.
  bool underUndecided = false;
  bool active() const { return outerActive && !noBranch && value != inElse; }
};

// What one pass counts and where it stands.
struct PassState {
  uint8_t number = 0;        // 0, 1 or 2
  int32_t lineCount = 0;     // lines read in the pass, in every frame
  int32_t errorCount = 0;    // errors reported in the pass
  int32_t warningCount = 0;  // warnings reported in the pass (pass 2 only)
  // The register widths that immediates of A and of X and Y take, as the
  // pass's REP, SEP, PLP and RTI left them.
  RegisterWidth accumulatorWidth = RegisterWidth::bits8, indexWidth = RegisterWidth::bits8;
  // The evaluation under way (pass 2): its text, whether it warned of a
  // number or of the order of operators (then it warns of nothing it does not
  // understand), and where the binary numbers that warned now begin in the
  // text being rewritten (the first few).
  std::string_view evaluating;
  bool evaluationWarned = false;
  uint8_t binaryWarnings = 0;
  int16_t binaryWarnedAt[4] = {};
  int32_t location = 0;  // address of the current statement
  // The "+" lines processed so far in the pass: the next one after the line
  // is forwardLabels[forwardLabelsPassed].
  size_t forwardLabelsPassed = 0;
  // Local labels (".name") belong to a scope: the label table's entry of the
  // last location label of an earlier line (-1: none yet). A location label
  // of the line being processed becomes the scope from the next line on.
  int32_t scopeLabel = -1, nextScopeLabel = -1;
  bool scopeChanges = false;
  // Pass 2 meets the definitions in the order pass 1 entered them: the entry
  // after the last one it found for a definition is tried first.
  int32_t nextDefinition = 0;
  // The IFs open around the line, innermost last; whether they let the line
  // be assembled, and whether one of them is an IF that pass 0 could not
  // decide.
  std::vector<ConditionLevel> conditions;
  bool linesActive = true;
  bool underUndecided = false;
  // The macros defined so far in the pass, their index by upper-case name
  // (a view of the definition's key), and for each first character the
  // lengths of the names that begin with it (bit n: length n, bit 63: 63
  // and longer), which most operation words fail at once.
  std::vector<std::unique_ptr<MacroDefinition>> macros;
  std::unordered_map<std::string_view, uint32_t> macroNames;
  uint64_t macroNameLengths[256] = {};
  // A macro body being read, from the frame at bodyDepth: the definition
  // it goes into (none: the body of a definition refused, passed over).
  bool readingBody = false;
  MacroDefinition* body = nullptr;
  int bodyDepth = 0;
  // Expansions begun so far in the pass (the last one's number), and the
  // lines read from expansions so far.
  int32_t expansions = 0;
  size_t expansionLines = 0;
  // What the calls so far count toward kMostExpansionLines.
  size_t expansionBodyLines = 0;
  // Pass 1: the lines read after which the next chunk of pass 2 is to
  // start; pass 2: those after which the chunk being run ends (-1: none).
  int32_t chunkLine = -1;
  // Pass 2: what the chunk being run checks of itself. The entries it
  // confirmed (how many, the first and the last).
  int32_t confirmations = 0, firstConfirmed = INT32_MAX, lastConfirmed = -1;
  // The entries confirmed with another value than pass 1 gave them: the
  // first kMovedKept with their new values (movedNotKept: there were more).
  static constexpr int kMovedKept = 16;
  int32_t movedEntries[kMovedKept] = {}, movedValues[kMovedKept] = {};
  int32_t movedCount = 0;
  bool movedNotKept = false;
  // A bit for each label entry whose value the chunk read (none: the pass
  // does not run in chunks), so that a value that moved is known to have
  // been read in its own chunk only.
  uint64_t* labelsRead = nullptr;
  // The frames the pass reads its lines from; where() tells the line being
  // processed and its number.
  SourceStack input;
};

// The statement's bytes, as its encoder or data directive put them. A copy
// moves only the bytes in use.
struct CodeBytes {
  uint8_t bytes[kCodeBytes];
  int32_t count = 0;
  // The listing's hex pairs end in a space (data statements and MVN/MVP put
  // one after each byte, instructions only between bytes).
  bool spaceAfter = false;

  CodeBytes() {}
  CodeBytes(const CodeBytes& other) : count(other.count), spaceAfter(other.spaceAfter) {
    std::memcpy(bytes, other.bytes, static_cast<size_t>(count));
  }
  CodeBytes& operator=(const CodeBytes& other) {
    if (this != &other) {
      count = other.count;
      spaceAfter = other.spaceAfter;
      std::memcpy(bytes, other.bytes, static_cast<size_t>(count));
    }
    return *this;
  }
};

// The labels a condition's expression reads, as the evaluation finds them
// while watching is set: one that is not a label of the command line (or
// none of the table), and one not yet defined in the pass (pass 2: not yet
// confirmed).
struct ConditionReads {
  bool watching = false;
  bool otherLabel = false, laterLabel = false;
};

// One line: its fields and keys, and what its statement gives. A new line
// starts from a fresh value.
struct LineState {
  // The line as read (empty for a line given without a file), for the
  // columns of editor messages.
  std::string_view asRead;
  Text labelField, operationField, operandField, commentField;
  bool cut = false;  // the line lost part of its statement at the 255-character cut
  Text labelKey, operationKey, operandKey;
  Text firstThree;
  int32_t size = 0;  // bytes that the statement occupies
  // The statement's bytes; a byte of size beyond code.count is 0.
  CodeBytes code;
  bool emitCode = true;
  // Names that the last evaluation did not find.
  uint8_t undefinedCount = 0;
  // Address widths the instruction's addressing form rules out.
  bool noDirect = false, noAbsolute = false, noLong = false;
  // The line lies in a branch that the conditions do not take: it does
  // nothing but move them.
  bool inactive = false;
  ConditionReads conditionReads;
};

struct AssemblerState {
  RunState run;
  PassState pass;
  LineState line;
};

extern AssemblerState state;

// The statement has no bytes yet.
inline void clearCode() {
  state.line.code.count = 0;
  state.line.code.spaceAfter = false;
}
// Appends the low 8 bits of value to the statement's bytes; those beyond
// kCodeBytes are lost.
inline void putCode(int32_t value) {
  CodeBytes& code = state.line.code;
  if (code.count < kCodeBytes) code.bytes[code.count++] = static_cast<uint8_t>(value);
}

// Puts every record back to its value at start-up, the header values to
// their defaults. Open files are forgotten, not closed (tests own them);
// temporaries not put in place are removed. The label table is its own:
// createLabelTable empties it.
void resetAssemblerState();
