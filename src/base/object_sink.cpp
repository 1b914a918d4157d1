/*
 * Feeds an open file into the object in blocks of at most 32768 bytes through one static buffer.
 */
#include "base/object_sink.h"

void putObjectFile(ByteFile& file, int64_t size) {
  static char block[32768];
  for (int64_t left = size; left > 0;) {
    size_t n = left < static_cast<int64_t>(sizeof(block)) ? static_cast<size_t>(left) : sizeof(block);
    file.readExactly(block, n);
    putObjectBytes(block, n);
    left -= static_cast<int64_t>(n);
  }
}
