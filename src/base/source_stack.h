// The stack of inputs a pass reads its lines from: the source at the bottom,
// a file read by INCLUDE above the line that named it, and the expansion of
// a macro call above the call's line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "text/text.h"

// Files that INCLUDE may nest below the source.
inline constexpr int kIncludeLevels = 16;
// Macro expansions that may nest inside one another.
inline constexpr int kMacroLevels = 16;
// Body lines that the expansions of one pass may give in all. A macro that
// calls itself more than once expands exponentially often before the
// nesting stops it (a forgotten ENDM above two calls of the macro is
// enough); this stops it after a few seconds, far above what a program
// that fits a ROM expands.
inline constexpr size_t kMostExpansionLines = size_t{1} << 22;

enum class FrameKind : uint8_t { file, macro };

// A macro as its definition left it: what an expansion reads.
struct MacroDefinition {
  std::string name;                 // as the MACRO line wrote it
  std::string key;                  // upper case
  std::vector<std::string> params;  // upper case, in order
  std::vector<std::string> lines;   // the body, as read
};

// Where the line being processed comes from.
struct SourceLocation {
  // The depth of the file that holds the line, or the call of the
  // expansion it comes from: 0 for the source, 1 and up for the files read
  // by INCLUDE; -1 for a line given without a file (tests, fuzz targets).
  int depth = -1;
  FrameKind kind = FrameKind::file;
  std::string_view name;  // the file's name as its INCLUDE line wrote it, quotes removed
  std::string_view path;  // the name it was opened under
  int32_t line = 0;       // from 1, counted in that file
  // A line of a macro expansion: the innermost macro's name as defined, the
  // line of its body (from 1), the expansion's number in the pass, and the
  // file line of the outermost call as read (line above is that line's).
  std::string_view macroName;
  int32_t macroLine = 0;
  int32_t expansion = 0;
  std::string_view callLine;
  // The call's first word is the macro's name (no label before it): the
  // fields the splitter finds there are the call's operation and operand.
  bool callByFirstWord = false;
};

struct SourceFrame {
  // Defined in the .cpp, as RunState's: a new frame does not first zero its
  // reader's buffer. Every field has its initializer.
  SourceFrame();

  FrameKind kind = FrameKind::file;
  Text name;
  int32_t lineNumber = 0;  // lines read from the frame so far
  // The conditional nesting when the frame was pushed: a frame that ends
  // deeper left a conditional open.
  int conditionDepth = 0;
  SourceReader reader;
  // A macro frame: the definition, its arguments, the expansion's number,
  // the call's location and line as read, and the line being given.
  const MacroDefinition* macro = nullptr;
  std::vector<std::string> args;
  int32_t expansion = 0;
  SourceLocation call;
  std::string callLine;
  std::string line;
  bool lostCode = false;
};

class SourceStack {
 public:
  // Opens the source as the bottom frame; false when it cannot be read. The
  // first pass notes the file's identity in `noted`; a later pass stops the
  // run when it finds another file there, or the file changed.
  bool openSource(std::string_view name, FileIdentity& noted, bool firstPass);

  // The next line, from the top frame. False when the top frame has ended
  // (it stays until pop(), so that its end can be seen to), or when no
  // frame is left (atEnd()). (Inline: the file that gave the last line most
  // often gives the next.)
  bool readLine(std::string_view& line) {
    if (currentFrame_ == top_ && top_ != nullptr && top_->kind == FrameKind::file && top_->reader.readLine(line)) {
      where_.line = ++top_->lineNumber;
      return true;
    }
    return readLineFromTop(line);
  }
  bool atEnd() const { return used_ == 0; }
  // Pass 0: moves the top frame past the lines ahead in its buffer that
  // pass 0's filter can pass over (SourceReader::skipPlainLines), counting
  // them in the frame; returns how many.
  size_t skipPlainLines();
  // The line last read lost part of its statement at the 255-character cut.
  bool lostCode() const {
    if (currentFrame_ == nullptr) return false;
    return currentFrame_->kind == FrameKind::file ? currentFrame_->reader.lostCode() : currentFrame_->lostCode;
  }

  // Where the source's next line starts, and the lines read from it so far,
  // when the source alone is open and its text goes on; false otherwise.
  bool sourcePlace(ReaderPlace& at, int32_t& linesRead) const {
    linesRead = used_ == 1 ? top_->lineNumber : 0;
    return used_ == 1 && top_->kind == FrameKind::file && top_->reader.place(at);
  }
  // Goes on reading the source, the only frame, from a place that
  // sourcePlace gave in an earlier pass, after its first linesRead lines.
  void startSourceAt(const ReaderPlace& at, int32_t linesRead) {
    top_->reader.startAt(at);
    top_->lineNumber = linesRead;
  }

  // Files pushed since the source was opened.
  int32_t filesPushed() const { return filesPushed_; }

  // Files above the source, and macro expansions, on the stack.
  int includeDepth() const { return files_ > 0 ? files_ - 1 : 0; }
  int macroDepth() const { return used_ - files_; }
  // Frames on the stack.
  int depth() const { return used_; }
  // The conditional nesting when the top frame was pushed, and when the
  // frame that gave the line being processed was.
  int topConditionDepth() const { return top_ != nullptr ? top_->conditionDepth : 0; }
  int lineConditionDepth() const { return currentFrame_ != nullptr ? currentFrame_->conditionDepth : 0; }

  // The reader of the frame that pushFile would push, closed (allocated on
  // first use and kept for the pass): a statement opens its file there.
  SourceReader& nextReader();
  // Pushes the file that nextReader() opened: its lines are read from the
  // next readLine on; where() still tells the line being processed.
  void pushFile(std::string_view name, int conditionDepth = 0);
  // Pushes the expansion of a call, on the line being processed (as read:
  // callLine), of the macro with these arguments; its lines are read from
  // the next readLine on.
  void pushMacro(const MacroDefinition& macro, const std::vector<std::string>& args, int32_t expansion,
                 std::string_view callLine, bool byFirstWord, int conditionDepth);
  // Closes the top frame; the frame below goes on.
  void pop();

  // Whether the file is one of those being read: the source, or a file that
  // leads from it to the line.
  bool isBeingRead(const SourceReader& file) const;

  const SourceLocation& where() const { return where_; }
  // Messages about a line other than the one being processed (an IF left
  // open) are told at its place; the next line read sets its own.
  void setWhere(const SourceLocation& at) { where_ = at; }
  // The line number that messages and the listing show for a line given
  // without a file (tests, fuzz targets).
  void setLineNumber(int32_t line) { where_.line = line; }

 private:
  SourceFrame& frameAt(int index);
  bool readLineFromTop(std::string_view& line);
  bool readMacroLine(SourceFrame& frame, std::string_view& line);
  std::vector<std::unique_ptr<SourceFrame>> frames_;
  int used_ = 0;
  int files_ = 0;  // file frames among the used
  int32_t filesPushed_ = 0;
  SourceFrame* top_ = nullptr;           // frames_[used_ - 1]
  SourceFrame* currentFrame_ = nullptr;  // the frame that gave the line being processed
  SourceLocation where_;
};
