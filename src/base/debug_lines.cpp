/*
 * Gathers the symbol file's source details in state.run.debugRecord while option D is on. In pass
 * 2, files read and statements that put bytes both go through fileIndex, which computes a file's
 * CRC once and gives its position in the list. Label names are kept whatever the pass, and lookups
 * fall back to the table's name.
 */
#include "base/debug_lines.h"

#include "base/assembler_state.h"
#include "base/crc32.h"
#include "base/file_io.h"

namespace {

DebugRecord& record() { return state.run.debugRecord; }

uint32_t crcOfFile(std::string_view path) {
  static unsigned char block[32768];
  ByteFile file;
  file.openForReading(path);
  uint32_t crc = 0;
  for (size_t n; (n = file.read(block, sizeof(block))) > 0;) crc = updateCrc32(crc, block, n);
  file.close();
  return crc;
}

// The index of the file of that path, which joins the list when it is not
// in it yet.
uint32_t fileIndex(std::string_view path) {
  DebugRecord& r = record();
  auto found = r.fileIndex.find(path);
  if (found != r.fileIndex.end()) return found->second;
  uint32_t crc = crcOfFile(path);
  // Address lines store this position, so files may only grow at its end.
  uint32_t index = static_cast<uint32_t>(r.files.size());
  r.files.push_back(DebugFile{std::string(path), crc});
  r.fileIndex.emplace(std::string(path), index);
  return index;
}

}  // namespace

void noteFileRead(std::string_view path) {
  if (!state.run.optSaveSymbols || state.pass.number != 2) return;
  fileIndex(path);
}

void noteLabelAsWritten(int32_t index, const Text& labelField) {
  if (!state.run.optSaveSymbols || index < 0) return;
  std::string_view name = labelField.view();
  // One colon goes first, then blanks: "loop :" gives "loop".
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  std::vector<std::string>& names = record().labelNames;
  // Indexes skipped by the resize hold empty names, which labelNameAsWritten treats as not noted.
  if (names.size() <= static_cast<size_t>(index)) names.resize(static_cast<size_t>(index) + 1);
  names[static_cast<size_t>(index)].assign(name);
}

void noteStatementBytes(int32_t location) {
  if (!state.run.optSaveSymbols || state.pass.number != 2) return;
  const SourceLocation& where = state.pass.input.where();
  if (where.depth < 0) return;  // a line given without a file
  // lastFile is 0 even while files is empty, so its range is tested before the paths are compared.
  DebugRecord& r = record();
  // Most statements come from the file of the one before.
  if (r.lastFile >= r.files.size() || r.files[r.lastFile].path != where.path) r.lastFile = fileIndex(where.path);
  // The location is cut to 24 bits: 0x1008000 is kept as 0x008000.
  r.lines.push_back(AddressLine{location & 0xFFFFFF, r.lastFile, where.line});
}

std::string_view labelNameAsWritten(int32_t index, std::string_view tableName) {
  const std::vector<std::string>& names = record().labelNames;
  if (index >= 0 && static_cast<size_t>(index) < names.size() && !names[static_cast<size_t>(index)].empty())
    return names[static_cast<size_t>(index)];
  return tableName;
}
