// The mirrored sum of a file, for sizes that are no whole banks and that
// cross the blocks in which the file is read.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "base/file_io.h"
#include "output/rom_checksum.h"
#include "support/test_support.h"

namespace {

std::string noise(size_t size) {
  std::string s(size, '\0');
  uint32_t x = 987654321;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

// Every address of the next power of two decoded to a byte of the first size
// bytes: below the largest power of two that fits, the byte itself; above it,
// the address folds onto the rest, which is decoded the same way.
unsigned decodedSum(const std::string& bytes, size_t size) {
  unsigned sum = 0;
  for (size_t address = 0; address < std::bit_ceil(size); ++address) {
    size_t offset = address, base = 0, left = size;
    while (offset >= std::bit_floor(left)) {
      offset -= std::bit_floor(left);
      base += std::bit_floor(left);
      left -= std::bit_floor(left);
      offset %= std::bit_ceil(left);
    }
    sum += static_cast<unsigned char>(bytes[base + offset]);
  }
  return sum & 0xFFFF;
}

TEST(MirroredSum, AgreesWithTheDecodedAddressSpace) {
  // Sizes around the 32768-byte blocks of the reads, and a file longer than
  // the part that is summed.
  struct SizeCase {
    size_t fileSize, summed;
  };
  const SizeCase cases[] = {{1, 1},     {2, 2},         {3, 3},         {6, 6},         {7, 7},          {100, 100},
                            {200, 100}, {32767, 32767}, {32769, 32769}, {98309, 98309}, {229376, 229376}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.summed) + " of " + std::to_string(c.fileSize) + " bytes");
    TempDir dir;
    const std::string bytes = noise(c.fileSize);
    dir.write("image", bytes);
    ByteFile file;
    file.openForReading(dir.file("image"));
    EXPECT_EQ(mirroredSum(file, static_cast<int64_t>(c.summed)), decodedSum(bytes, c.summed));
    file.close();
  }
}

// 96 KiB: the first 64 KiB and twice the last 32 KiB; 224 KiB: 128 KiB,
// 64 KiB and twice the last 32 KiB. Each 32 KiB here holds one byte 1 at a
// place of its own, so the sum counts how often each part is seen.
TEST(MirroredSum, WeightsOfTheParts) {
  for (size_t banks : {3, 7}) {
    SCOPED_TRACE(std::to_string(banks) + " banks");
    std::string bytes(banks * 32768, '\0');
    for (size_t bank = 0; bank < banks; ++bank) bytes[bank * 32768 + bank] = static_cast<char>(1 << bank);
    TempDir dir;
    dir.write("image", bytes);
    ByteFile file;
    file.openForReading(dir.file("image"));
    const unsigned expected = banks == 3 ? 1 + 2 + 2 * 4 : 1 + 2 + 4 + 8 + 16 + 32 + 2 * 64;
    EXPECT_EQ(mirroredSum(file, static_cast<int64_t>(bytes.size())), expected);
    file.close();
  }
}

}  // namespace
