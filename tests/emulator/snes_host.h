// A headless libretro front end for one SNES core: it loads a ROM image, runs frames with no
// buttons pressed, and hands out the work RAM and the last video frame.
//
// Only one SnesHost may be open per process: libretro cores keep their state in globals and
// call back through plain function pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace snes {

// One video frame, every pixel as 0x00RRGGBB with 8 bits per component (the core's own
// pixel format converted).
struct Frame {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<uint32_t> pixels;  // row after row, width * height entries

  uint32_t at(unsigned x, unsigned y) const { return pixels[std::size_t(y) * width + x]; }
};

// How the core is to place the ROM image in the address space.
enum class Mapping {
  LoRom,      // hand the core a LoROM memory map: banks $00-$7F and $80-$FF, $8000-$FFFF
  CoreGuess,  // let the core's own heuristics choose
};

class SnesHost {
 public:
  SnesHost() = default;
  ~SnesHost();
  SnesHost(const SnesHost&) = delete;
  SnesHost& operator=(const SnesHost&) = delete;

  // Loads the core library. On failure returns false and sets `error`.
  bool open(const std::string& corePath, std::string& error);

  // Powers the console on with a ROM image, given as the bytes of a file: a 512-byte copier
  // header in front of whole 32 KiB banks is removed here, since the core removes one only
  // from images of a whole number of 512 KiB plus 512 bytes.
  bool load(const std::vector<uint8_t>& image, Mapping mapping, std::string& error);

  // Runs `count` frames with no buttons pressed.
  void runFrames(unsigned count);

  // The 128 KiB of work RAM ($7E0000-$7FFFFF) as it stands now.
  std::vector<uint8_t> workRam() const;

  // The last frame that the core delivered (empty before the first frame).
  const Frame& lastFrame() const { return frame_; }
  unsigned framesDelivered() const { return framesDelivered_; }

  // Lines the core logged through the log interface, for diagnostics.
  const std::string& log() const { return log_; }

  // Called by the static libretro callbacks.
  bool environment(unsigned cmd, void* data);
  void videoRefresh(const void* data, unsigned width, unsigned height, std::size_t pitch);
  void appendLog(const std::string& line) { log_ += line; }

 private:
  struct Api;
  void close();

  void* library_ = nullptr;
  Api* api_ = nullptr;
  bool initialised_ = false;
  bool loaded_ = false;
  unsigned pixelFormat_ = 0;  // 0RGB1555 until the core asks for another
  std::vector<uint8_t> rom_;  // the core may keep pointing into the data it was given
  std::string manifest_;
  Frame frame_;
  unsigned framesDelivered_ = 0;
  std::string log_;
};

// Strips a 512-byte copier header: an image whose size is 512 more than a whole number of
// 32 KiB banks loses its first 512 bytes; any other image is returned as it is.
std::vector<uint8_t> stripCopierHeader(const std::vector<uint8_t>& image);

}  // namespace snes
