/*
 * Writes a make rule with the ROM and object files as targets and the source and its dependencies
 * as prerequisites.
 */
#include "output/dependency_file.h"

#include <string>
#include <string_view>

#include "base/assembler_state.h"
#include "base/file_io.h"

namespace {

void appendPath(std::string& out, std::string_view path) {
  for (char c : path) {
    // Make splits names at spaces unless a backslash precedes them.
    if (c == ' ') out.push_back('\\');
    out.push_back(c);
  }
}

}  // namespace

void writeDependencyFile() {
  const RunState& run = state.run;
  std::string text;
  appendPath(text, run.romName);
  text.push_back(' ');
  appendPath(text, run.objectName);
  text.append(": ");
  appendPath(text, run.sourceName);
  for (const std::string& path : run.dependencies) {
    text.push_back(' ');
    appendPath(text, path);
  }
  text.push_back('\n');
  // An empty rule for each dependency lets make go on when that file has been deleted.
  for (const std::string& path : run.dependencies) {
    appendPath(text, path);
    text.append(":\n");
  }
  OutputFile file;
  file.create(run.dependencyName);
  file.writeText(text);
  file.close();
}
