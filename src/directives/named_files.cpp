#include "directives/named_files.h"

#include "base/assembler_state.h"
#include "text/text_helpers.h"

std::string_view currentFolder() {
  // A line given without a file is taken as one of the source.
  const SourceLocation& where = state.pass.input.where();
  std::string_view name = where.depth < 0 ? std::string_view(state.run.sourceName) : where.path;
  return name.substr(0, static_cast<size_t>(fileNameStart(name)));
}

std::string_view besideCurrentFile(std::string_view name) {
  static std::string path;  // reused: no allocation once it has grown
  path.assign(currentFolder());
  path.append(name);
  return path;
}
