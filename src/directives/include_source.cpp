#include "directives/include_source.h"

#include "base/assembler_state.h"
#include "base/debug_lines.h"
#include "base/error_report.h"
#include "base/file_identity.h"
#include "base/messages.h"
#include "directives/named_files.h"

namespace {

void reportInPasses1And2(std::string_view message, std::string_view name = {}) {
  if (state.pass.number != 0) reportError(message, name);
}

}  // namespace

void includeSource(const DirectiveWord&) {
  SourceStack& input = state.pass.input;
  std::string_view name = unquotedName(state.line.operandField.view());
  if (input.includeDepth() == kIncludeLevels) {
    reportInPasses1And2(msg::kIncludeTooDeep);
    return;
  }
  SourceReader& file = input.nextReader();
  // The reader opens regular files only, and never waits for a pipe or a device.
  auto tryOpen = [&file](std::string_view path) { return file.open(path); };
  if (!openNamedFile(name, unquotedName(state.line.operandKey.view()), tryOpen)) {
    reportInPasses1And2(msg::kErrorReadingInclude, name);
    return;
  }
  // An output read as a source would read what the run writes.
  checkIncludedFile(file.name(), file.identity());
  // Reading a file again inside itself would never end.
  if (input.isBeingRead(file)) {
    file.close();
    reportInPasses1And2(msg::kIncludeAlreadyRead, name);
    return;
  }
  noteDependency(file.name());
  input.pushFile(name, static_cast<int>(state.pass.conditions.size()));
  noteFileRead(file.name());
}
