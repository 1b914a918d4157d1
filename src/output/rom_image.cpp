#include "output/rom_image.h"

#include <algorithm>
#include <cstdint>

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "output/rom_checksum.h"

namespace {

constexpr size_t kBank = 32768;
constexpr size_t kCopierHeader = 512;

// Places of the internal cartridge header in the object file (LoROM: the
// last bytes of the first bank).
constexpr int64_t kTitleOffset = 0x7FC0;
constexpr size_t kTitleLength = 21;
constexpr int64_t kRomSizeOffset = 0x7FD7;
constexpr int64_t kCountryOffset = 0x7FD9;
constexpr int64_t kVersionOffset = 0x7FDB;
constexpr int64_t kResetVectorOffset = 0x7FFC;
constexpr uint8_t kRomSizeCode = 0x0B;  // without option C

unsigned char block[kBank];

// With option C: the smallest n for which 2^n KiB holds the padded image
// (2^53 KiB holds any size a file can have).
uint8_t romSizeCode(int64_t paddedSize) {
  if (!state.run.optSetChecksum) return kRomSizeCode;
  uint8_t n = 0;
  while (n < 53 && (int64_t{1024} << n) < paddedSize) ++n;
  return n;
}

}  // namespace

void buildRomImage() {
  // The padding: zeros, with the high byte of the reset vector at $80.
  std::fill(block, block + kBank, 0);
  block[kResetVectorOffset + 1] = 0x80;

  ByteFile object;
  object.reopenOutput(state.run.objectName, true);
  int64_t size = object.size();

  // Padding to whole banks; a file already of whole banks gains one more.
  size_t from = static_cast<size_t>(size % static_cast<int64_t>(kBank));
  object.writeAt(size, block + from, kBank - from);

  unsigned char title[kTitleLength];
  std::string_view name = state.run.romTitle.view();
  for (size_t i = 0; i < kTitleLength; ++i) title[i] = i < name.size() ? static_cast<unsigned char>(name[i]) : ' ';
  if (name.size() < kTitleLength) title[std::max<size_t>(name.size(), kTitleLength - 1)] = '0';
  object.writeAt(kTitleOffset, title, kTitleLength);

  const unsigned char romSize = romSizeCode(size + static_cast<int64_t>(kBank - from));
  object.writeAt(kRomSizeOffset, &romSize, 1);
  object.writeAt(kCountryOffset, &state.run.countryCode, 1);
  const unsigned char version = static_cast<unsigned char>(state.run.versionCode - 1);
  object.writeAt(kVersionOffset, &version, 1);
  const unsigned char reset[2] = {static_cast<unsigned char>(state.run.origin & 0xFF),
                                  static_cast<unsigned char>((state.run.origin >> 8) & 0xFF)};
  object.writeAt(kResetVectorOffset, reset, 2);
  if (state.run.optSetChecksum) writeChecksum(object, size + static_cast<int64_t>(kBank - from));
  object.close();

  object.reopenOutput(state.run.objectName, false);
  int64_t padded = object.size();

  ByteFile rom;
  rom.create(state.run.romName);

  if (state.run.romCopierHeader) {
    std::fill(block, block + kCopierHeader, 0);
    uint64_t units = static_cast<uint64_t>(padded) * 8;
    block[0] = static_cast<unsigned char>((units >> 16) & 0xFF);
    block[1] = static_cast<unsigned char>((units >> 8) & 0xFF);
    block[2] = static_cast<unsigned char>(units & 0xFF);
    rom.write(block, kCopierHeader);
  }

  // Exactly the size measured: a file that grew meanwhile (written to through
  // another name) is not followed.
  for (int64_t left = padded; left > 0;) {
    size_t n = left < static_cast<int64_t>(kBank) ? static_cast<size_t>(left) : kBank;
    object.readExactly(block, n);
    rom.write(block, n);
    left -= static_cast<int64_t>(n);
  }
  object.close();
  rom.close();
}
