#include "base/source_stack.h"

SourceFrame& SourceStack::frameAt(int index) {
  while (static_cast<int>(frames_.size()) <= index) frames_.push_back(std::make_unique<SourceFrame>());
  return *frames_[static_cast<size_t>(index)];
}

bool SourceStack::openSource(std::string_view name, FileIdentity& noted, bool firstPass) {
  SourceFrame& frame = frameAt(0);
  if (!frame.reader.open(name, firstPass ? nullptr : &noted)) return false;
  if (firstPass) noted = frame.reader.identity();
  frame.kind = FrameKind::file;
  frame.name.assign(name);
  frame.lineNumber = 0;
  frame.conditionDepth = 0;
  used_ = 1;
  top_ = &frame;
  currentFrame_ = nullptr;
  return true;
}

bool SourceStack::readLineFromTop(std::string_view& line) {
  while (used_ > 0) {
    SourceFrame& top = *top_;
    if (top.reader.readLine(line)) {
      currentFrame_ = &top;
      where_.depth = used_ - 1;
      where_.kind = top.kind;
      where_.name = top.name.view();
      where_.path = top.reader.name();
      where_.line = ++top.lineNumber;
      return true;
    }
    pop();
  }
  return false;
}

size_t SourceStack::skipPlainLines() {
  if (used_ == 0) return 0;
  SourceFrame& top = *frames_[static_cast<size_t>(used_ - 1)];
  size_t skipped = top.reader.skipPlainLines();
  top.lineNumber += static_cast<int32_t>(skipped);
  return skipped;
}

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
  ++used_;
  top_ = &frame;
}

void SourceStack::pop() {
  if (used_ == 0) return;
  --used_;
  frames_[static_cast<size_t>(used_)]->reader.close();
  top_ = used_ > 0 ? frames_[static_cast<size_t>(used_ - 1)].get() : nullptr;
}

bool SourceStack::isBeingRead(const SourceReader& file) const {
  for (int i = 0; i < used_; ++i)
    if (file.isSameFile(frames_[static_cast<size_t>(i)]->reader)) return true;
  return false;
}
