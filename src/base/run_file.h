// A file that the run reads or writes, as the state record keeps it for the
// checks of file_identity.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_io.h"

// What a file is to the run.
enum class FileRole : uint8_t { source, output, binary, screen };

// A file the run reads or writes, under the name it was first met by.
struct RunFile {
  uint64_t device = 0, inode = 0;
  FileRole role = FileRole::source;
  std::string name;
};

// A BIN file found once: by the folder of the file that held the line and
// the name as the line wrote it, the name it was opened under and its
// identity (size included) when it was last opened. Pass 2 keeps the bytes
// of a small file once it has read them.
struct BinaryFile {
  std::string folder, written, resolved;
  FileIdentity identity;
  std::string bytes;
  bool bytesKept = false;
};
