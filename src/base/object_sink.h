// The one way into the object file: a statement's bytes, the zeros of
// reserved space and padding, and the contents of a BIN file all go through
// these routines, in the order of the program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/assembler_state.h"
#include "base/file_io.h"

// (Inline: pass 2 puts the bytes of every statement.)
inline void putObjectBytes(const void* data, size_t size) {
  state.run.objectFile.write(data, size);
  state.run.objectBytes += static_cast<int64_t>(size);
}
inline void putObjectByte(uint8_t byte) {
  state.run.objectFile.writeByte(byte);
  ++state.run.objectBytes;
}
inline void putObjectZeros(size_t count) {
  state.run.objectFile.writeZeros(count);
  state.run.objectBytes += static_cast<int64_t>(count);
}
// Exactly size bytes of the open file from where it stands (a file that ends
// first is a failed read), so that the object stays in step with the
// location even if the file changes while it is read.
void putObjectFile(ByteFile& file, int64_t size);
