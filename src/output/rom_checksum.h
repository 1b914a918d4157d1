// The checksum of the internal cartridge header: the sum of the image's bytes
// modulo 65536, as a console whose address space is a power of two sees it.
#pragma once

#include <cstdint>

#include "base/file_io.h"

// Place of the checksum complement in the image (LoROM); the checksum follows
// it. Each is a word, low byte first.
inline constexpr int64_t kChecksumComplementOffset = 0x7FDC;

// The sum of the first size bytes of file, modulo 65536, mirrored to a power
// of two: with B the largest power of two not above size, the sum of the
// first B bytes plus the mirrored sum of the rest, repeated until it covers B
// bytes. The file is read in blocks.
uint16_t mirroredSum(ByteFile& file, int64_t size);

// Writes the checksum and its complement into an image of size bytes (at
// least $7FE0) that is open for update: FF FF 00 00 first, so that the two
// fields add $1FE to the sum whatever they held, then the sum and the sum
// XOR $FFFF.
void writeChecksum(ByteFile& image, int64_t size);
