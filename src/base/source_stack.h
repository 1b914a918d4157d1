// The stack of inputs a pass reads its lines from: the source at the bottom,
// a file read by INCLUDE above the line that named it. A frame is a file
// today; a macro expansion will be a frame of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "text/text.h"

// Files that INCLUDE may nest below the source.
inline constexpr int kIncludeLevels = 16;

enum class FrameKind : uint8_t { file };

// Where the line being processed comes from.
struct SourceLocation {
  // The frame's depth: 0 for the source, 1 and up for the files read by
  // INCLUDE; -1 for a line given without a file (tests, fuzz targets).
  int depth = -1;
  FrameKind kind = FrameKind::file;
  std::string_view name;  // as its INCLUDE line wrote it, quotes removed
  std::string_view path;  // the name it was opened under
  int32_t line = 0;       // from 1, counted in that frame
};

struct SourceFrame {
  FrameKind kind = FrameKind::file;
  Text name;
  int32_t lineNumber = 0;  // lines read from the frame so far
  // The conditional nesting when the frame was pushed: a frame that ends
  // deeper left a conditional open.
  int conditionDepth = 0;
  SourceReader reader;
};

class SourceStack {
 public:
  // Opens the source as the bottom frame; false when it cannot be read. The
  // first pass notes the file's identity in `noted`; a later pass stops the
  // run when it finds another file there, or the file changed.
  bool openSource(std::string_view name, FileIdentity& noted, bool firstPass);

  // The next line, from the top frame; a frame whose text has ended is
  // popped and the frame below goes on. False when the source has ended.
  // (Inline: the frame that gave the last line most often gives the next.)
  bool readLine(std::string_view& line) {
    if (currentFrame_ == top_ && top_ != nullptr && top_->reader.readLine(line)) {
      where_.line = ++top_->lineNumber;
      return true;
    }
    return readLineFromTop(line);
  }
  // Pass 0: moves the top frame past the lines ahead in its buffer that
  // pass 0's filter can pass over (SourceReader::skipPlainLines), counting
  // them in the frame; returns how many.
  size_t skipPlainLines();
  // The line last read lost part of its statement at the 255-character cut.
  bool lostCode() const { return currentFrame_ != nullptr && currentFrame_->reader.lostCode(); }

  // Frames above the source.
  int includeDepth() const { return used_ > 0 ? used_ - 1 : 0; }
  // The reader of the frame that pushFile would push, closed (allocated on
  // first use and kept for the pass): a statement opens its file there.
  SourceReader& nextReader();
  // Pushes the file that nextReader() opened: its lines are read from the
  // next readLine on; where() still tells the line being processed.
  void pushFile(std::string_view name, int conditionDepth = 0);
  // Closes the top frame; the frame below goes on.
  void pop();

  // Whether the file is one of those being read: the source, or a file that
  // leads from it to the line.
  bool isBeingRead(const SourceReader& file) const;

  const SourceLocation& where() const { return where_; }
  // The line number that messages and the listing show for a line given
  // without a file (tests, fuzz targets).
  void setLineNumber(int32_t line) { where_.line = line; }

 private:
  SourceFrame& frameAt(int index);
  bool readLineFromTop(std::string_view& line);
  std::vector<std::unique_ptr<SourceFrame>> frames_;
  int used_ = 0;
  SourceFrame* top_ = nullptr;           // frames_[used_ - 1]
  SourceFrame* currentFrame_ = nullptr;  // the frame that gave the line being processed
  SourceLocation where_;
};
