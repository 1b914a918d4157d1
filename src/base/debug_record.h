// What option D keeps for the symbol file beyond the label table: each
// label's name as first written, the files pass 2 reads and the source line
// of every statement that put bytes into the object. Nothing is kept
// without the option.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A file read as source text in pass 2: the path it was opened under and
// the CRC-32 of all its bytes.
struct DebugFile {
  std::string path;
  uint32_t crc = 0;
};

// A statement that put bytes: its location at its start, and where it was
// written (an index into the files, the line number in that file).
struct AddressLine {
  int32_t address = 0;
  uint32_t file = 0;
  int32_t line = 0;
};

// Hashes a path given as a string or a view alike.
struct PathHash {
  using is_transparent = void;
  size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
};

struct DebugRecord {
  // By label index; an empty name: the table's own is written.
  std::vector<std::string> labelNames;
  std::vector<DebugFile> files;  // in first-open order, the source first
  std::unordered_map<std::string, uint32_t, PathHash, std::equal_to<>> fileIndex;  // by path
  std::vector<AddressLine> lines;
  uint32_t lastFile = 0;  // the file of the last line noted
};
