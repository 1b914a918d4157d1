/*
 * Sums an image file block by block and stores the result in its header. writeChecksum first puts
 * fixed values in the four field bytes, sums the file through mirroredSum, then overwrites those
 * bytes with the real pair. Each read goes through one static buffer, so two sums cannot run at
 * once.
 */
#include "output/rom_checksum.h"

#include <bit>

namespace {

unsigned char block[1 << 15];

// The plain sum of length bytes from offset, modulo 65536.
uint16_t plainSum(ByteFile& file, int64_t offset, int64_t length) {
  file.seek(offset);
  // Wrapping at 2^32 does no harm: 65536 divides it, so the low 16 bits stay right.
  uint32_t sum = 0;
  while (length > 0) {
    size_t n = length < static_cast<int64_t>(sizeof block) ? static_cast<size_t>(length) : sizeof block;
    file.readExactly(block, n);
    for (size_t i = 0; i < n; ++i) sum += block[i];
    length -= static_cast<int64_t>(n);
  }
  return static_cast<uint16_t>(sum);
}

// The mirrored sum of length bytes from offset; it covers bit_ceil(length)
// bytes.
uint16_t mirroredSumFrom(ByteFile& file, int64_t offset, int64_t length) {
  if (length <= 0) return 0;
  const uint64_t whole = std::bit_floor(static_cast<uint64_t>(length));
  uint32_t sum = plainSum(file, offset, static_cast<int64_t>(whole));
  const int64_t rest = length - static_cast<int64_t>(whole);
  if (rest > 0) {
    // For 352 KiB, whole is 256 and rest is 96, which the recursion mirrors to 128, so it counts
    // twice.
    const uint64_t times = whole / std::bit_ceil(static_cast<uint64_t>(rest));
    sum += static_cast<uint32_t>(mirroredSumFrom(file, offset + static_cast<int64_t>(whole), rest) * times);
  }
  return static_cast<uint16_t>(sum);
}

}  // namespace

uint16_t mirroredSum(ByteFile& file, int64_t size) { return mirroredSumFrom(file, 0, size); }

void writeChecksum(ByteFile& image, int64_t size) {
  const unsigned char blank[4] = {0xFF, 0xFF, 0x00, 0x00};
  image.writeAt(kChecksumComplementOffset, blank, sizeof blank);
  const uint16_t sum = mirroredSum(image, size);
  // Each complement byte and its sum byte add to $FF, so the final fields weigh the same as the
  // blank ones.
  const uint16_t complement = sum ^ 0xFFFF;
  const unsigned char fields[4] = {static_cast<unsigned char>(complement & 0xFF),
                                   static_cast<unsigned char>(complement >> 8), static_cast<unsigned char>(sum & 0xFF),
                                   static_cast<unsigned char>(sum >> 8)};
  image.writeAt(kChecksumComplementOffset, fields, sizeof fields);
}
