// snes_run: powers a SNES core on with a ROM image, runs a number of frames with no buttons
// pressed, and writes the work RAM and the last frame to files.
//
//   snes_run [--clock N] [--guess-map] CORE ROM FRAMES OUTDIR
//
// OUTDIR/wram.bin receives the 131072 bytes of work RAM, OUTDIR/frame.ppm the last frame
// (binary PPM, 8 bits per component). Standard output gets one line:
//   frames <delivered> width <w> height <h>
//
// The core seeds the random contents of work RAM and of several video registers from the
// clock when it powers on. This program defines time() itself, exported to the core, so that
// the seed is fixed (--clock gives its value; 0 by default) and every run is the same.
// --guess-map leaves the choice of LoROM or HiROM to the core instead of handing it a LoROM
// memory map.
#include "snes_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {
std::time_t fixedClock = 0;
}

extern "C" std::time_t time(std::time_t* result) noexcept {
  if (result) *result = fixedClock;
  return fixedClock;
}

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "snes_run: %s\n", message.c_str());
  return 1;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  uint8_t block[32768];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  bool bad = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || bad) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool writeFile(const std::string& path, const std::string& head, const uint8_t* data, std::size_t size,
               std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
  ok = ok && (size == 0 || std::fwrite(data, 1, size, file) == size);
  if (std::fclose(file) != 0 || !ok) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  snes::Mapping mapping = snes::Mapping::LoRom;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--clock" && i + 1 < argc) {
      fixedClock = static_cast<std::time_t>(std::strtoll(argv[++i], nullptr, 0));
    } else if (arg == "--guess-map") {
      mapping = snes::Mapping::CoreGuess;
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() != 4) return fail("usage: snes_run [--clock N] [--guess-map] CORE ROM FRAMES OUTDIR");
  const std::string& corePath = args[0];
  const std::string& romPath = args[1];
  unsigned frames = static_cast<unsigned>(std::strtoul(args[2].c_str(), nullptr, 10));
  const std::string& outDir = args[3];

  std::string error;
  std::vector<uint8_t> image;
  if (!readFile(romPath, image, error)) return fail(error);

  snes::SnesHost host;
  if (!host.open(corePath, error)) return fail(error);
  if (!host.load(image, mapping, error)) return fail(error + "\n" + host.log());
  host.runFrames(frames);

  std::vector<uint8_t> wram = host.workRam();
  if (wram.size() != 131072) return fail("work RAM has " + std::to_string(wram.size()) + " bytes");
  if (!writeFile(outDir + "/wram.bin", "", wram.data(), wram.size(), error)) return fail(error);

  const snes::Frame& frame = host.lastFrame();
  std::vector<uint8_t> rgb;
  rgb.reserve(frame.pixels.size() * 3);
  for (uint32_t p : frame.pixels) {
    rgb.push_back(uint8_t(p >> 16));
    rgb.push_back(uint8_t(p >> 8));
    rgb.push_back(uint8_t(p));
  }
  std::string head = "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
  if (!writeFile(outDir + "/frame.ppm", head, rgb.data(), rgb.size(), error)) return fail(error);

  std::printf("frames %u width %u height %u\n", host.framesDelivered(), frame.width, frame.height);
  return 0;
}
