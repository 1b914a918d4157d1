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

size_t includeFolderCount() { return state.run.includeFolders.size(); }

std::string_view inIncludeFolder(size_t i, std::string_view name) {
  static std::string path;  // reused: no allocation once it has grown
  const std::string& folder = state.run.includeFolders[i];
  path.assign(folder);
  if (!folder.empty() && folder.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

void noteDependency(std::string_view path) {
  if (!state.run.optSaveDependencies || path == state.run.sourceName) return;
  for (const std::string& known : state.run.dependencies)
    if (known == path) return;
  state.run.dependencies.emplace_back(path);
}
