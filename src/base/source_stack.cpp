/*
 * Keeps nested files and macro expansions as a stack of frames and hands out lines from the
 * topmost one. Opening the source resets the stack to one frame; a macro is pushed with its
 * arguments, while a further file is pushed onto the frame whose reader was handed out before.
 * Each line read refreshes the shared location, which the next macro push copies as its call site.
 * A frame that runs out only returns false and stays until it is popped.
 */
#include "base/source_stack.h"

#include "text/line_cut.h"
#include "text/macro_text.h"

SourceFrame::SourceFrame() = default;

// Frames are made on demand and kept after a pop for reuse. Each is held by its own pointer, so
// references to it survive growth of the list.
SourceFrame& SourceStack::frameAt(int index) {
  while (static_cast<int>(frames_.size()) <= index) frames_.push_back(std::make_unique<SourceFrame>());
  return *frames_[static_cast<size_t>(index)];
}

bool SourceStack::openSource(std::string_view name, FileIdentity& noted, bool firstPass) {
  SourceFrame& frame = frameAt(0);
  // The first pass expects no identity and notes the one found; a later pass hands it back, so a
  // changed source stops the run.
  if (!frame.reader.open(name, firstPass ? nullptr : &noted)) return false;
  if (firstPass) noted = frame.reader.identity();
  frame.kind = FrameKind::file;
  frame.name.assign(name);
  frame.lineNumber = 0;
  frame.conditionDepth = 0;
  used_ = 1;
  files_ = 1;
  filesPushed_ = 0;
  top_ = &frame;
  currentFrame_ = nullptr;
  return true;
}

bool SourceStack::readLineFromTop(std::string_view& line) {
  if (used_ == 0) return false;
  SourceFrame& top = *top_;
  if (top.kind == FrameKind::macro) return readMacroLine(top, line);
  if (!top.reader.readLine(line)) return false;
  currentFrame_ = &top;
  where_ = SourceLocation{};
  where_.depth = files_ - 1;
  where_.kind = FrameKind::file;
  where_.name = top.name.view();
  where_.path = top.reader.name();
  where_.line = ++top.lineNumber;
  return true;
}

// The next body line with its parameters replaced, cut at 255 characters as
// a line of a file is.
bool SourceStack::readMacroLine(SourceFrame& frame, std::string_view& line) {
  const std::vector<std::string>& body = frame.macro->lines;
  if (static_cast<size_t>(frame.lineNumber) >= body.size()) return false;
  const std::string& text = body[static_cast<size_t>(frame.lineNumber)];
  substituteMacroLine(text, frame.macro->params, frame.args, frame.expansion, frame.line);
  frame.lostCode = false;
  line = frame.line;
  if (line.size() > SourceReader::kLineLength) {
    LineCut cut;
    cut.keep(line.substr(0, SourceReader::kLineLength));
    // Of 300 characters, 255 are kept and the other 45 only decide whether code was lost.
    frame.lostCode = cut.lose(line.substr(SourceReader::kLineLength));
    line = line.substr(0, SourceReader::kLineLength);
  }
  currentFrame_ = &frame;
  where_ = frame.call;
  where_.kind = FrameKind::macro;
  where_.macroName = frame.macro->name;
  where_.macroLine = ++frame.lineNumber;
  where_.expansion = frame.expansion;
  where_.callLine = frame.callLine;
  return true;
}

size_t SourceStack::skipPlainLines() {
  if (used_ == 0 || top_->kind != FrameKind::file) return 0;
  SourceFrame& top = *top_;
  size_t skipped = top.reader.skipPlainLines();
  top.lineNumber += static_cast<int32_t>(skipped);
  return skipped;
}

// The frame is not yet on the stack, so a failed open leaves the stack as it was; pushFile then
// takes this same frame.
SourceReader& SourceStack::nextReader() {
  SourceReader& reader = frameAt(used_).reader;
  reader.close();
  return reader;
}

void SourceStack::pushFile(std::string_view name, int conditionDepth) {
  SourceFrame& frame = frameAt(used_);
  frame.kind = FrameKind::file;
  frame.name.assign(name);
  frame.lineNumber = 0;
  frame.conditionDepth = conditionDepth;
  frame.macro = nullptr;
  ++used_;
  ++files_;
  ++filesPushed_;
  top_ = &frame;
}

void SourceStack::pushMacro(const MacroDefinition& macro, const std::vector<std::string>& args, int32_t expansion,
                            std::string_view callLine, bool byFirstWord, int conditionDepth) {
  SourceFrame& frame = frameAt(used_);
  frame.reader.close();
  frame.kind = FrameKind::macro;
  frame.name.assign(macro.name);
  frame.lineNumber = 0;
  frame.conditionDepth = conditionDepth;
  frame.macro = &macro;
  frame.args.resize(args.size());
  for (size_t i = 0; i < args.size(); ++i) frame.args[i].assign(args[i]);
  frame.expansion = expansion;
  // A call inside an expansion keeps the outermost call's place and line.
  frame.call = where_;
  // Zero means the call stands in a file, since expansion lines count from 1.
  if (where_.macroLine == 0) {
    frame.callLine.assign(callLine);
    frame.call.callByFirstWord = byFirstWord;
  } else {
    frame.callLine.assign(where_.callLine);
  }
  frame.call.macroName = {};
  frame.call.macroLine = 0;
  frame.call.expansion = 0;
  frame.call.callLine = {};
  frame.lostCode = false;
  ++used_;
  top_ = &frame;
}

void SourceStack::pop() {
  if (used_ == 0) return;
  --used_;
  SourceFrame& frame = *frames_[static_cast<size_t>(used_)];
  if (frame.kind == FrameKind::file) {
    --files_;
    frame.reader.close();
  }
  top_ = used_ > 0 ? frames_[static_cast<size_t>(used_ - 1)].get() : nullptr;
}

bool SourceStack::isBeingRead(const SourceReader& file) const {
  for (int i = 0; i < used_; ++i) {
    const SourceFrame& frame = *frames_[static_cast<size_t>(i)];
    // Macro frames are passed over, as pushMacro closed their readers.
    if (frame.kind == FrameKind::file && file.isSameFile(frame.reader)) return true;
  }
  return false;
}
