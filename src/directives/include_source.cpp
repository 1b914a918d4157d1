#include "directives/include_source.h"

#include "base/assembler_state.h"
#include "base/debug_lines.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "directives/named_files.h"

namespace {

// The name of an INCLUDE line: the operand, without the double quotes
// around it.
std::string_view unquoted(const Text& operand) {
  std::string_view s = operand.view();
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

void reportInPasses1And2(std::string_view message, std::string_view name = {}) {
  if (state.pass.number != 0) reportError(message, name);
}

}  // namespace

void includeSource(const DirectiveWord&) {
  SourceStack& input = state.pass.input;
  std::string_view name = unquoted(state.line.operandField);
  if (input.includeDepth() == kIncludeLevels) {
    reportInPasses1And2(msg::kIncludeTooDeep);
    return;
  }
  SourceReader& file = input.nextReader();
  // The reader opens regular files only, and never waits for a pipe or a device.
  auto tryOpen = [&file](std::string_view path) { return file.open(path); };
  if (!openNamedFile(name, unquoted(state.line.operandKey), tryOpen)) {
    reportInPasses1And2(msg::kErrorReadingInclude, name);
    return;
  }
  // Reading a file again inside itself would never end.
  if (input.isBeingRead(file)) {
    file.close();
    reportInPasses1And2(msg::kIncludeAlreadyRead, name);
    return;
  }
  noteDependency(file.name());
  input.pushFile(name);
  noteFileRead(file.name());
}
