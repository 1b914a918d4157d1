#include "directives/space_padding.h"

#include <cstdint>
#include <string_view>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/file_identity.h"
#include "base/messages.h"
#include "base/object_sink.h"
#include "directives/named_files.h"
#include "expr/expression_evaluator.h"
#include "text/text_helpers.h"

namespace {

void writeZeros(int32_t count) {
  if (state.pass.number == 2 && count > 0) putObjectZeros(static_cast<size_t>(count));
}

// Moves location past `bytes` reserved bytes. Within one bank end the plain
// sum holds (the line advance then sets bit 15); past more than one bank end
// the banks are counted so that location lands on the byte after the space.
void advanceOver(int32_t bytes) {
  int32_t offset = (state.pass.location & 0x7FFF) + bytes;
  int32_t banksCrossed = offset >> 15;
  if (banksCrossed <= 1) {
    state.pass.location = wrapAdd(state.pass.location, bytes);
    return;
  }
  int32_t bank = wrapAdd(state.pass.location & static_cast<int32_t>(0xFFFF0000u), banksCrossed << 16);
  state.pass.location = bank | 0x8000 | (offset & 0x7FFF);
}

void padToNextBank() {
  state.line.emitCode = false;
  int32_t here = state.pass.location | 0x8000;
  int32_t target = (wrapAdd(here, 0x10000) & 0xFF0000) | 0x8000;
  state.line.size = wrapSub(target, state.pass.location);
  writeZeros(0x8000 - (here & 0x7FFF));
}

// The BIN file that a line of this folder named so before, if any.
BinaryFile* findBinaryFile(std::string_view folder, std::string_view written) {
  for (BinaryFile& f : state.run.binaryFiles)
    if (f.written == written && f.folder == folder) return &f;
  return nullptr;
}

// Keeps a file just found; nullptr when as many are kept as the state holds.
BinaryFile* rememberBinaryFile(std::string_view folder, std::string_view written, std::string_view resolved,
                               const FileIdentity& identity) {
  if (state.run.binaryFiles.size() == kBinaryFilesKept) return nullptr;
  BinaryFile& f = state.run.binaryFiles.emplace_back();
  f.folder.assign(folder);
  f.written.assign(written);
  f.resolved.assign(resolved);
  f.identity = identity;
  return &f;
}

}  // namespace

void reserveBytes(const DirectiveWord&) {
  int32_t count = evaluate(state.line.operandKey);
  if (count < 0 || count > 32768) {
    reportError(msg::kBufferBytes);
    return;
  }
  state.pass.location = wrapAdd(state.pass.location, count);
  writeZeros(count);
}

void reserveWords(const DirectiveWord&) {
  int32_t count = evaluate(state.line.operandKey);
  if (count < 0 || count > 32768) {
    reportError(msg::kBufferWords);
    return;
  }
  advanceOver(2 * count);
  writeZeros(count);
  writeZeros(count);
}

void padBank(const DirectiveWord&) {
  if (state.line.operandKey.empty()) {
    padToNextBank();
    return;
  }
  int32_t target = evaluate(state.line.operandKey);
  if (target < 0x8000 || target > 0xFFFF) {
    reportError(msg::kIllegalPad, state.line.operandKey, msg::kPaddingToNextBank);
    padToNextBank();
    return;
  }
  // Below bit 15 of the bank the counts are taken as if the bit were set.
  int32_t here = state.pass.location | 0x8000;
  target = wrapAdd(here & 0xFF0000, target);
  if (target < here) {
    target = wrapAdd(target, 0x10000);
    if (state.pass.number == 2) {
      int32_t n = 0x8000 - (here & 0x7FFF);
      writeZeros(n);
      here = wrapAdd(here, n);
    }
  }
  if (state.pass.number == 2) writeZeros((target & 0x7FFF) - (here & 0x7FFF));
  state.pass.location = target;
}

void includeBinary(const DirectiveWord&) {
  std::string_view written = unquotedName(state.line.operandField.view());
  std::string_view key = unquotedName(state.line.operandKey.view());
  BinaryFile* known = findBinaryFile(currentFolder(), written);
  int64_t size;
  ByteFile file;
  if (known != nullptr && (state.pass.number == 1 || known->bytesKept)) {
    size = known->identity.size;  // found earlier in this pass
  } else {
    // Pass 2 opens the name found before, and only that: a file that has
    // gone since is reported.
    FileIdentity found;
    bool opened = known != nullptr
                      ? file.tryOpen(known->resolved, found)
                      : openNamedFile(written, key, [&](std::string_view path) { return file.tryOpen(path, found); });
    if (!opened) {
      reportError(msg::kErrorReadingBinary, written);
      return;
    }
    if (known == nullptr || !found.sameFileAs(known->identity)) checkBinaryInput(file.name(), found);
    noteDependency(file.name());
    if (known != nullptr) {
      known->identity = found;
    } else {
      known = rememberBinaryFile(currentFolder(), written, file.name(), found);
    }
    size = found.size;
  }
  if (size <= 32768) {
    state.line.size = static_cast<int32_t>(size);
  } else {
    int64_t banks = size / 32768;
    state.line.size = static_cast<int32_t>(static_cast<uint32_t>(banks * 65536 + size % 32768));
  }
  state.line.emitCode = false;
  if (state.pass.number == 2) {
    if (known != nullptr && known->bytesKept) {
      putObjectBytes(known->bytes.data(), known->bytes.size());
    } else if (known != nullptr && size <= kBinaryBytesKept) {
      // Read in one call where the file gives it, and kept.
      known->bytes.resize(static_cast<size_t>(size));
      file.readExactly(known->bytes.data(), known->bytes.size());
      known->bytesKept = true;
      putObjectBytes(known->bytes.data(), known->bytes.size());
    } else {
      // Exactly the size taken above, so that the object stays in step with
      // the location even if the file changes while it is read.
      putObjectFile(file, size);
    }
  }
  file.close();
}
