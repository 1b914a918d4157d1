#include "driver/source_files.h"

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "text/text_helpers.h"

namespace {

// The name of an INCLUDE line: the operand, without the double quotes
// around it.
std::string_view unquoted(const Text& operand) {
  std::string_view s = operand.view();
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// Whether the file is one of those being read: the source, or a file that
// leads from it to the line.
bool isBeingRead(const SourceReader& file) {
  if (file.isSameFile(state.run.sourceFile)) return true;
  for (int i = 0; i < state.run.includeDepth; ++i)
    if (file.isSameFile(state.run.includes[i]->file)) return true;
  return false;
}

void reportInPasses1And2(std::string_view message, std::string_view name = {}) {
  if (state.pass.number != 0) reportError(message, name);
}

}  // namespace

SourceReader& currentSourceFile() {
  return state.run.includeDepth == 0 ? state.run.sourceFile : state.run.includes[state.run.includeDepth - 1]->file;
}

std::string_view currentFolder() {
  std::string_view name = state.run.includeDepth == 0
                              ? std::string_view(state.run.sourceName)
                              : std::string_view(state.run.includes[state.run.includeDepth - 1]->file.name());
  return name.substr(0, static_cast<size_t>(fileNameStart(name)));
}

std::string_view besideCurrentFile(std::string_view name) {
  static std::string path;  // reused: no allocation once it has grown
  path.assign(currentFolder());
  path.append(name);
  return path;
}

void includeSource() {
  std::string_view name = unquoted(state.line.operandField);
  if (state.run.includeDepth == kIncludeLevels) {
    reportInPasses1And2(msg::kIncludeTooDeep);
    return;
  }
  std::unique_ptr<IncludeLevel>& slot = state.run.includes[state.run.includeDepth];
  if (slot == nullptr) slot = std::make_unique<IncludeLevel>();
  IncludeLevel& level = *slot;
  level.file.close();  // opened by a statement whose file was never read
  state.run.includeOpened = false;
  // The reader opens regular files only, and never waits for a pipe or a device.
  auto tryOpen = [&level](std::string_view path) { return level.file.open(path); };
  if (!openNamedFile(name, unquoted(state.line.operandKey), tryOpen)) {
    reportInPasses1And2(msg::kErrorReadingInclude, name);
    return;
  }
  // Reading a file again inside itself would never end.
  if (isBeingRead(level.file)) {
    level.file.close();
    reportInPasses1And2(msg::kIncludeAlreadyRead, name);
    return;
  }
  level.name.assign(name);
  state.run.includeOpened = true;
}

void enterInclude() {
  state.run.includes[state.run.includeDepth]->outerLineNumber = state.pass.lineNumber;
  ++state.run.includeDepth;
  state.run.includeOpened = false;
  state.pass.lineNumber = 0;
}

void leaveInclude() {
  --state.run.includeDepth;
  state.pass.lineNumber = state.run.includes[state.run.includeDepth]->outerLineNumber;
}
