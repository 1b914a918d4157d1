// The table-driven CRC-32 against a plain bit-at-a-time model of the
// reflected polynomial 0xEDB88320, and against the published check value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/crc32.h"

namespace {

uint32_t bitwiseCrc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0);
  }
  return ~crc;
}

TEST(Crc32, CheckValueAndEmptyInput) {
  EXPECT_EQ(updateCrc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(updateCrc32(0, "", 0), 0u);
}

// Every byte value, and the same bytes given in blocks of any split.
TEST(Crc32, MatchesTheBitwiseModelInAnyBlocks) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>((i * 37 + i / 256) & 0xFF));
  const uint32_t expected = bitwiseCrc32(bytes);
  EXPECT_EQ(updateCrc32(0, bytes.data(), bytes.size()), expected);
  for (size_t split : {1u, 255u, 256u, 999u}) {
    uint32_t crc = updateCrc32(0, bytes.data(), split);
    EXPECT_EQ(updateCrc32(crc, bytes.data() + split, bytes.size() - split), expected) << split;
  }
}

}  // namespace
