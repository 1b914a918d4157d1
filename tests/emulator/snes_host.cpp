/*
 * Loads a libretro core as a shared library, drives it frame by frame and keeps what it produces.
 * The order is open, then load, then runFrames: open resolves the entry points and registers the
 * callbacks, load hands over the ROM, and without a loaded ROM the later calls do nothing or
 * return empty results. The core answers through plain functions that carry no context, so they
 * reach the host through the file-level pointer `current`. Each delivered picture passes through
 * videoRefresh, which converts it using the pixel format that environment recorded earlier.
 */
#include "snes_host.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace snes {

// --- The parts of the libretro API that this front end uses --------------------------------
namespace retro {

// The constants and structures in this namespace cross a C boundary to the core. Their values,
// member order and member types have to match libretro's, since nothing checks them at run time.
constexpr unsigned kApiVersion = 1;

// Environment commands.
constexpr unsigned kEnvGetOverscan = 2;
constexpr unsigned kEnvGetCanDupe = 3;
constexpr unsigned kEnvGetSystemDirectory = 9;
constexpr unsigned kEnvSetPixelFormat = 10;
constexpr unsigned kEnvGetVariable = 15;
constexpr unsigned kEnvGetVariableUpdate = 17;
constexpr unsigned kEnvGetLogInterface = 27;
constexpr unsigned kEnvGetSaveDirectory = 31;

// Pixel formats.
constexpr unsigned kPixel0Rgb1555 = 0;
constexpr unsigned kPixelXrgb8888 = 1;
constexpr unsigned kPixelRgb565 = 2;

constexpr unsigned kMemorySystemRam = 2;

struct Variable {
  const char* key;
  const char* value;
};

struct GameGeometry {
  unsigned baseWidth;
  unsigned baseHeight;
  unsigned maxWidth;
  unsigned maxHeight;
  float aspectRatio;
};

struct SystemTiming {
  double fps;
  double sampleRate;
};

struct SystemAvInfo {
  GameGeometry geometry;
  SystemTiming timing;
};

// With `path` null the core has to work from `data` and `size`. `meta` carries the memory map
// text, or null for none.
struct GameInfo {
  const char* path;
  const void* data;
  std::size_t size;
  const char* meta;
};

using LogPrintf = void (*)(int level, const char* format, ...);
struct LogCallback {
  LogPrintf log;
};

using EnvironmentFn = bool (*)(unsigned cmd, void* data);
using VideoRefreshFn = void (*)(const void* data, unsigned width, unsigned height, std::size_t pitch);
using AudioSampleFn = void (*)(int16_t left, int16_t right);
using AudioSampleBatchFn = std::size_t (*)(const int16_t* data, std::size_t frames);
using InputPollFn = void (*)();
using InputStateFn = int16_t (*)(unsigned port, unsigned device, unsigned index, unsigned id);

}  // namespace retro

// The entry points of one loaded core. The table exists only after every symbol has been found and
// the version accepted; close relies on that when it calls through it.
struct SnesHost::Api {
  unsigned (*apiVersion)();
  void (*setEnvironment)(retro::EnvironmentFn);
  void (*setVideoRefresh)(retro::VideoRefreshFn);
  void (*setAudioSample)(retro::AudioSampleFn);
  void (*setAudioSampleBatch)(retro::AudioSampleBatchFn);
  void (*setInputPoll)(retro::InputPollFn);
  void (*setInputState)(retro::InputStateFn);
  void (*init)();
  void (*deinit)();
  bool (*loadGame)(const retro::GameInfo*);
  void (*getSystemAvInfo)(retro::SystemAvInfo*);
  void (*unloadGame)();
  void (*run)();
  void* (*getMemoryData)(unsigned);
  std::size_t (*getMemorySize)(unsigned);
};

namespace {

// Set by open before the first callback is registered and cleared at the end of close. While it is
// null, the callbacks drop their data and environment requests are answered with false.
SnesHost* current = nullptr;

// Core options, answered when the core asks for them: NTSC timing (224 lines), no gamma
// ramp, nothing that trades accuracy for speed.
struct Option {
  const char* key;
  const char* value;
};
// Keys are matched exactly. The strings have static storage, so a pointer handed to the core stays
// valid after the request.
constexpr Option kOptions[] = {
    {"bsnes_violate_accuracy", "disabled"},
    {"bsnes_region", "ntsc"},
    {"bsnes_aspect_ratio", "auto"},
    {"bsnes_gamma_ramp", "disabled"},
    {"bsnes_crop_overscan", "disabled"},
    {"bsnes_superfx_overclock", "100%"},
    {"bsnes_chip_hle", "LLE"},
};

const char* const kDirectory = "/tmp";

bool onEnvironment(unsigned cmd, void* data) { return current && current->environment(cmd, data); }

void onVideoRefresh(const void* data, unsigned width, unsigned height, std::size_t pitch) {
  if (current) current->videoRefresh(data, width, height, pitch);
}

void onAudioSample(int16_t, int16_t) {}
// Returning the full count tells the core that all samples were consumed, so it has no remainder
// to offer again.
std::size_t onAudioSampleBatch(const int16_t*, std::size_t frames) { return frames; }
void onInputPoll() {}
int16_t onInputState(unsigned, unsigned, unsigned, unsigned) { return 0; }

void onLog(int /*level*/, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 characters plus the terminating zero.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (current) current->appendLog(line);
}

// T is deduced from the table member, so each symbol takes on the signature declared there. On
// failure the target keeps its value and `error` names the missing symbol.
template <typename T>
bool bind(void* library, const char* name, T& target, std::string& error) {
  void* symbol = dlsym(library, name);
  if (!symbol) {
    error = std::string("core lacks ") + name;
    return false;
  }
  target = reinterpret_cast<T>(symbol);
  return true;
}

// 5-bit and 6-bit components widened to 8 bits by repeating their high bits.
uint32_t widen5(uint32_t c) { return (c << 3) | (c >> 2); }
// Repeating the high bits maps full scale to full scale: 63 gives 252 | 3 = 255, and in the 5-bit
// case 31 gives 248 | 7 = 255. A plain shift would stop at 252 or 248.
uint32_t widen6(uint32_t c) { return (c << 2) | (c >> 4); }

// The size is written in hexadecimal, 32768 as 0x8000. The mask takes address bit 15 out, which
// packs the upper bank halves together: $01:8000 lands at ROM offset 0x8000.
std::string loRomManifest(std::size_t romSize) {
  char size[32];
  std::snprintf(size, sizeof size, "0x%zx", romSize);
  return std::string("cartridge region=NTSC\n") + "  rom name=program.rom size=" + size + "\n" +
         "  map id=rom address=00-7f,80-ff:8000-ffff mask=0x8000\n";
}

}  // namespace

std::vector<uint8_t> stripCopierHeader(const std::vector<uint8_t>& image) {
  // For example, 33280 bytes leave remainder 512 and shrink to 32768. The first test keeps an
  // image of exactly 512 bytes, which has the same remainder, from becoming empty.
  if (image.size() > 512 && image.size() % 32768 == 512) return std::vector<uint8_t>(image.begin() + 512, image.end());
  return image;
}

SnesHost::~SnesHost() { close(); }

void SnesHost::close() {
  // The game is unloaded before the core is shut down, and each step runs only if its counterpart
  // succeeded. `current` is still set here, so callbacks made during these calls reach the host.
  if (api_) {
    if (loaded_) api_->unloadGame();
    if (initialised_) api_->deinit();
  }
  loaded_ = false;
  initialised_ = false;
  delete api_;
  api_ = nullptr;
  // The library stays mapped: some cores leave threads or atexit handlers behind.
  library_ = nullptr;
  // A host whose open was refused must not clear the pointer of the host that is in use.
  if (current == this) current = nullptr;
}

bool SnesHost::open(const std::string& corePath, std::string& error) {
  if (current) {
    error = "another core is already open in this process";
    return false;
  }
  // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a run, and RTLD_LOCAL
  // keeps the core's symbols out of later libraries' lookups.
  library_ = dlopen(corePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) {
    // dlerror clears its message when called, so the result is fetched once and kept.
    const char* why = dlerror();
    error = "cannot load " + corePath + ": " + (why ? why : "unknown reason");
    return false;
  }
  api_ = new Api{};
  // The chain stops at the first missing symbol, which is the one reported.
  if (!bind(library_, "retro_api_version", api_->apiVersion, error) ||
      !bind(library_, "retro_set_environment", api_->setEnvironment, error) ||
      !bind(library_, "retro_set_video_refresh", api_->setVideoRefresh, error) ||
      !bind(library_, "retro_set_audio_sample", api_->setAudioSample, error) ||
      !bind(library_, "retro_set_audio_sample_batch", api_->setAudioSampleBatch, error) ||
      !bind(library_, "retro_set_input_poll", api_->setInputPoll, error) ||
      !bind(library_, "retro_set_input_state", api_->setInputState, error) ||
      !bind(library_, "retro_init", api_->init, error) || !bind(library_, "retro_deinit", api_->deinit, error) ||
      !bind(library_, "retro_load_game", api_->loadGame, error) ||
      !bind(library_, "retro_unload_game", api_->unloadGame, error) ||
      !bind(library_, "retro_get_system_av_info", api_->getSystemAvInfo, error) ||
      !bind(library_, "retro_run", api_->run, error) ||
      !bind(library_, "retro_get_memory_data", api_->getMemoryData, error) ||
      !bind(library_, "retro_get_memory_size", api_->getMemorySize, error)) {
    delete api_;
    api_ = nullptr;
    return false;
  }
  // This is checked before `current` is set and before any callback is registered, so a refusal
  // leaves no trace in the core.
  if (api_->apiVersion() != retro::kApiVersion) {
    error = "core speaks another libretro API version";
    delete api_;
    api_ = nullptr;
    return false;
  }
  // A core may issue environment requests from inside retro_set_environment, so the pointer has to
  // be in place first. Libretro also requires that callback to be set before retro_init.
  current = this;
  api_->setEnvironment(onEnvironment);
  api_->setVideoRefresh(onVideoRefresh);
  api_->setAudioSample(onAudioSample);
  api_->setAudioSampleBatch(onAudioSampleBatch);
  api_->setInputPoll(onInputPoll);
  api_->setInputState(onInputState);
  api_->init();
  initialised_ = true;
  return true;
}

bool SnesHost::load(const std::vector<uint8_t>& image, Mapping mapping, std::string& error) {
  if (!initialised_) {
    error = "no core open";
    return false;
  }
  // The image goes into a member because the pointers in `game` must outlive this call.
  rom_ = stripCopierHeader(image);
  if (rom_.empty()) {
    error = "empty ROM image";
    return false;
  }
  manifest_ = mapping == Mapping::LoRom ? loRomManifest(rom_.size()) : std::string();
  retro::GameInfo game{nullptr, rom_.data(), rom_.size(), manifest_.empty() ? nullptr : manifest_.c_str()};
  if (!api_->loadGame(&game)) {
    error = "the core refused the ROM image";
    return false;
  }
  loaded_ = true;
  // Cores settle their video set-up (the pixel format among it) when asked for it.
  retro::SystemAvInfo av{};
  // The values filled in are not used; videoRefresh takes the size from each frame.
  api_->getSystemAvInfo(&av);
  return true;
}

void SnesHost::runFrames(unsigned count) {
  if (!loaded_) return;
  for (unsigned i = 0; i < count; ++i) api_->run();
}

// The result is a copy, so frames run later do not change it. It is empty without a loaded ROM or
// when the core exposes no such memory.
std::vector<uint8_t> SnesHost::workRam() const {
  if (!loaded_) return {};
  const auto* data = static_cast<const uint8_t*>(api_->getMemoryData(retro::kMemorySystemRam));
  std::size_t size = api_->getMemorySize(retro::kMemorySystemRam);
  if (!data) return {};
  return std::vector<uint8_t>(data, data + size);
}

// The command decides what type `data` points to. True means the request was handled; false tells
// the core to do without it.
bool SnesHost::environment(unsigned cmd, void* data) {
  switch (cmd) {
    case retro::kEnvGetOverscan: *static_cast<bool*>(data) = false; return true;
    case retro::kEnvGetCanDupe:
      // Every frame is delivered in full, so that the last frame is always at hand.
      *static_cast<bool*>(data) = false;
      return true;
    case retro::kEnvGetSystemDirectory:
    case retro::kEnvGetSaveDirectory: *static_cast<const char**>(data) = kDirectory; return true;
    case retro::kEnvSetPixelFormat: {
      unsigned format = *static_cast<const unsigned*>(data);
      // An unknown format is refused and the previous one stays in force, so videoRefresh only
      // meets the three layouts it can convert.
      if (format != retro::kPixel0Rgb1555 && format != retro::kPixelXrgb8888 && format != retro::kPixelRgb565)
        return false;
      pixelFormat_ = format;
      return true;
    }
    case retro::kEnvGetVariable: {
      auto* variable = static_cast<retro::Variable*>(data);
      for (const Option& option : kOptions) {
        if (variable->key && std::strcmp(variable->key, option.key) == 0) {
          variable->value = option.value;
          return true;
        }
      }
      variable->value = nullptr;
      return false;
    }
    // The options are constant, so the core never has to read them again.
    case retro::kEnvGetVariableUpdate: *static_cast<bool*>(data) = false; return true;
    case retro::kEnvGetLogInterface: static_cast<retro::LogCallback*>(data)->log = onLog; return true;
    default: return false;
  }
}

void SnesHost::videoRefresh(const void* data, unsigned width, unsigned height, std::size_t pitch) {
  if (!data) return;  // a repeated frame: the last one stands
  ++framesDelivered_;
  frame_.width = width;
  frame_.height = height;
  frame_.pixels.resize(std::size_t(width) * height);
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (unsigned y = 0; y < height; ++y) {
    // `pitch` counts bytes and may exceed the visible row, while the output rows are packed
    // without gaps.
    const uint8_t* row = bytes + std::size_t(y) * pitch;
    uint32_t* out = &frame_.pixels[std::size_t(y) * width];
    for (unsigned x = 0; x < width; ++x) {
      if (pixelFormat_ == retro::kPixelXrgb8888) {
        uint32_t p;
        // Copying the bytes avoids assuming that the core's buffer is aligned for 32-bit reads.
        // The mask then drops the unused top byte.
        std::memcpy(&p, row + 4 * x, 4);
        out[x] = p & 0xFFFFFF;
      } else {
        uint16_t p;
        std::memcpy(&p, row + 2 * x, 2);
        // In RGB565, 0xF800 has red 31 and becomes 0xFF0000. In the 1555 layout the mask on red
        // removes the unused bit 15, so 0x7C00 gives the same colour.
        if (pixelFormat_ == retro::kPixelRgb565)
          out[x] = widen5(p >> 11) << 16 | widen6((p >> 5) & 0x3F) << 8 | widen5(p & 0x1F);
        else
          out[x] = widen5((p >> 10) & 0x1F) << 16 | widen5((p >> 5) & 0x1F) << 8 | widen5(p & 0x1F);
      }
    }
  }
}

}  // namespace snes
