// CRC-32 with the reflected polynomial 0xEDB88320 (that of zip, PNG and the
// debuggers' source file lists), in a table of 256 words.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues a CRC-32 over size more bytes: start with 0, and pass each
// result on to the next block.
uint32_t updateCrc32(uint32_t crc, const void* data, size_t size);
