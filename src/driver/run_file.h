// A file that the run reads or writes, as the state record keeps it for the
// checks of file_identity.
#pragma once

#include <cstdint>
#include <string>

// What a file is to the run.
enum class FileRole : uint8_t { source, output, binary };

// A file the run reads or writes, under the name it was first met by.
struct RunFile {
  uint64_t device = 0, inode = 0;
  FileRole role = FileRole::source;
  std::string name;
};
