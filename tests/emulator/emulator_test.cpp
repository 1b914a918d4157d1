// Runs programs assembled by quorbel on a cycle-accurate SNES emulator core and checks what
// they leave in work RAM and on the screen. Each emulation runs in its own snes_run process,
// so that every test starts from a freshly powered-on console. Without the core every test
// here is skipped (tests/emulator/fetch-core.sh fetches it).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = QUORBEL_SOURCE_DIR;
const fs::path kPrograms = kSourceDir / "tests" / "emulator" / "programs";
const fs::path kExamples = kSourceDir / "examples";

// The first of the configured core paths (separated by "|") that exists, or an empty path.
fs::path findCore() {
  std::stringstream paths(SNES_CORE_PATHS);
  std::string path;
  while (std::getline(paths, path, '|'))
    if (!path.empty() && fs::is_regular_file(path)) return path;
  return {};
}

std::string quoted(const fs::path& path) {
  std::string text = "'";
  for (char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command with its output sent to `log`; returns the exit status (-1 when it
// did not exit normally).
int runCommand(const std::string& command, const fs::path& log) {
  int status = std::system((command + " >" + quoted(log) + " 2>&1").c_str());
  return (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

uint16_t word(const std::vector<uint8_t>& ram, std::size_t address) {
  return uint16_t(ram.at(address) | ram.at(address + 1) << 8);
}

// What one emulation left behind.
struct Emulation {
  std::vector<uint8_t> wram;  // 131072 bytes
  unsigned width = 0;
  unsigned height = 0;
  std::vector<uint8_t> rgb;  // width * height pixels, 3 bytes each
  unsigned frames = 0;       // frames the core delivered
};

class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core_ = findCore();
    if (core_.empty()) GTEST_SKIP() << "SNES core not installed: tests/emulator/fetch-core.sh fetches it";
    std::string pattern = (fs::temp_directory_path() / "quorbel-emu-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    if (!dir_.empty()) {
      std::error_code ignored;
      fs::remove_all(dir_, ignored);
    }
  }

  // Copies `source` (and, with `withSiblings`, every other file of its folder, for BIN and INCLUDE) into
  // the temp folder and assembles it there, with the option argument `options` when it is not
  // empty. Succeeds when the run exits with 0 and every pass reports 0 errors; `rom` then
  // names the ROM image.
  ::testing::AssertionResult assemble(const fs::path& source, fs::path& rom, bool withSiblings = false,
                                      const std::string& options = "") {
    std::error_code error;
    if (withSiblings) {
      for (const auto& entry : fs::directory_iterator(source.parent_path()))
        if (entry.is_regular_file())
          fs::copy_file(entry.path(), dir_ / entry.path().filename(), fs::copy_options::overwrite_existing, error);
    } else {
      fs::copy_file(source, dir_ / source.filename(), fs::copy_options::overwrite_existing, error);
    }
    if (error) return ::testing::AssertionFailure() << "cannot copy " << source << ": " << error.message();

    fs::path log = dir_ / "assembler.log";
    int status = runCommand("cd " + quoted(dir_) + " && " + quoted(QUORBEL_EXE) + " " +
                                (options.empty() ? "" : quoted(fs::path(options)) + " ") + quoted(source.filename()),
                            log);
    std::string output = readText(log);
    if (status != 0) return ::testing::AssertionFailure() << "quorbel exited with " << status << ":\n" << output;
    std::regex summary(R"(Pass ([012]): \d+ Lines, (\d+) Errors)");
    int passes = 0;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), summary); it != std::sregex_iterator(); ++it) {
      ++passes;
      if ((*it)[2] != "0") return ::testing::AssertionFailure() << "errors reported:\n" << output;
    }
    if (passes != 3) return ::testing::AssertionFailure() << "expected three pass summaries:\n" << output;
    rom = dir_ / source.filename().replace_extension("smc");
    if (!fs::is_regular_file(rom)) return ::testing::AssertionFailure() << "no ROM image " << rom;
    return ::testing::AssertionSuccess();
  }

  // Powers the console on with `rom` and runs `frames` frames.
  ::testing::AssertionResult emulate(const fs::path& rom, unsigned frames, Emulation& out,
                                     const std::string& options = "") {
    fs::path outDir = dir_ / ("run" + std::to_string(runs_++));
    fs::create_directory(outDir);
    fs::path log = outDir / "snes_run.log";
    int status = runCommand(quoted(SNES_RUN_EXE) + " " + options + " " + quoted(core_) + " " + quoted(rom) + " " +
                                std::to_string(frames) + " " + quoted(outDir),
                            log);
    std::string output = readText(log);
    if (status != 0) return ::testing::AssertionFailure() << "snes_run exited with " << status << ":\n" << output;
    std::smatch match;
    if (!std::regex_search(output, match, std::regex(R"(frames (\d+) width (\d+) height (\d+))")))
      return ::testing::AssertionFailure() << "unexpected snes_run output:\n" << output;
    out.frames = unsigned(std::stoul(match[1]));
    out.width = unsigned(std::stoul(match[2]));
    out.height = unsigned(std::stoul(match[3]));
    out.wram = readBytes(outDir / "wram.bin");
    std::vector<uint8_t> ppm = readBytes(outDir / "frame.ppm");
    std::string head = "P6\n" + match[2].str() + " " + match[3].str() + "\n255\n";
    if (out.wram.size() != 131072) return ::testing::AssertionFailure() << "work RAM dump is incomplete";
    if (ppm.size() != head.size() + std::size_t(out.width) * out.height * 3 ||
        !std::equal(head.begin(), head.end(), ppm.begin()))
      return ::testing::AssertionFailure() << "frame dump is malformed";
    out.rgb.assign(ppm.begin() + std::ptrdiff_t(head.size()), ppm.end());
    return ::testing::AssertionSuccess();
  }

  fs::path core_;
  fs::path dir_;
  int runs_ = 0;
};

// The marker that every example, and the test program, writes to $7E0000 once set up.
constexpr uint8_t kDoneMarker = 0xA5;

TEST_F(EmulatorTest, HelloShowsItsBackdropColourOnTheWholeFrame) {
  fs::path rom;
  ASSERT_TRUE(assemble(kExamples / "hello.asm", rom, true));
  Emulation run;
  ASSERT_TRUE(emulate(rom, 10, run));
  EXPECT_EQ(run.frames, 10u);
  ASSERT_EQ(run.width, 512u);
  ASSERT_EQ(run.height, 224u);

  // hello.asm sets colour 0 to $5186 in the %0BBBBBGGGGGRRRRR format: red 6, green 12,
  // blue 20. The core widens 5-bit components to 8 bits; their top 5 bits stay.
  const uint8_t expected[3] = {6, 12, 20};
  std::size_t wrong = 0;
  std::size_t firstWrong = 0;
  for (std::size_t i = 0; i < run.rgb.size() / 3; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (run.rgb[3 * i + c] >> 3 != expected[c]) {
        if (wrong++ == 0) firstWrong = i;
        break;
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << "first differing pixel at x " << firstWrong % run.width << ", y " << firstWrong / run.width
                       << ": " << int(run.rgb[3 * firstWrong]) << "," << int(run.rgb[3 * firstWrong + 1]) << ","
                       << int(run.rgb[3 * firstWrong + 2]);
  EXPECT_EQ(run.wram[0], kDoneMarker);
}

TEST_F(EmulatorTest, ComputeProgramLeavesKnownValuesInWorkRam) {
  fs::path rom;
  ASSERT_TRUE(assemble(kPrograms / "compute.asm", rom));
  Emulation run;
  ASSERT_TRUE(emulate(rom, 10, run));
  const std::vector<uint8_t>& ram = run.wram;

  EXPECT_EQ(ram[0x0000], kDoneMarker);
  EXPECT_EQ(word(ram, 0x0002), 7) << "steps completed";
  EXPECT_EQ(ram[0x0004], 0xC5) << "the CPU did not start at the origin";

  // Fibonacci numbers F(0) to F(24).
  uint32_t a = 0, b = 1;
  for (std::size_t n = 0; n <= 24; ++n) {
    EXPECT_EQ(word(ram, 0x0100 + 2 * n), a) << "F(" << n << ")";
    uint32_t next = a + b;
    a = b;
    b = next;
  }

  // The bytes of TABLE as compute.asm writes them: a string, numbers, a binary number, a
  // negative number and the low and high bytes of $1234.
  const std::vector<uint8_t> table = {'6',  '5',  'C',  '8',  '1',  '6',  0x00, 0x01, 0x02,
                                      0x7F, 0x80, 0xFE, 0xFF, 0xAA, 0xFF, 0x34, 0x12};
  unsigned sum = 0;
  for (uint8_t byte : table) sum += byte;
  EXPECT_EQ(word(ram, 0x0010), sum) << "checksum of TABLE";
  EXPECT_EQ(std::vector<uint8_t>(ram.begin() + 0x0200, ram.begin() + 0x0200 + 17), table) << "MVN copy";
  EXPECT_EQ(std::vector<uint8_t>(ram.begin() + 0x0300, ram.begin() + 0x0300 + 17), table) << "MVP copy";

  EXPECT_EQ(ram[0x0012], 0x01) << "program bank inside the JSL routine";
  EXPECT_EQ(word(ram, 0x0014), 3 * 1234 + 7) << "value returned by RTL";
  EXPECT_EQ(word(ram, 0x0016), 0xBEEF) << "JSR (HANDLERS,X)";
  EXPECT_EQ(word(ram, 0x0018), 0x1357) << "LDA 1,S";
  EXPECT_EQ(word(ram, 0x001A), table[2] | table[3] << 8) << "LDA [LPTR],Y";
  EXPECT_EQ(word(ram, 0x001C), 0x3412) << "XBA";

  // The end of bank 1 imitates a better-scoring HiROM header: left to guess, the core runs
  // the image as HiROM and the program never finishes. So the pass above needs the LoROM
  // memory map that the front end hands over.
  Emulation guessed;
  ASSERT_TRUE(emulate(rom, 10, guessed, "--guess-map"));
  EXPECT_NE(guessed.wram[0x0000], kDoneMarker);
}

// With option C the header holds a checksum and its complement that add up to $FFFF, the
// checksum is the sum of the image's bytes, and the program runs as without the option.
TEST_F(EmulatorTest, ChecksumOptionGivesAValidHeaderAndTheSameProgram) {
  fs::path rom;
  ASSERT_TRUE(assemble(kPrograms / "compute.asm", rom));
  const std::vector<uint8_t> plain = readBytes(rom);
  ASSERT_TRUE(assemble(kPrograms / "compute.asm", rom, false, "-c"));
  const std::vector<uint8_t> summed = readBytes(rom);
  ASSERT_EQ(summed.size(), plain.size());
  const std::vector<uint8_t> image(summed.begin() + 512, summed.end());
  // The console's address space is the next power of two of the image's size; an address
  // beyond the largest power of two that fits folds onto the rest, decoded the same way
  // (96 KiB: the first 64 KiB once, the last 32 KiB twice).
  unsigned sum = 0;
  for (std::size_t address = 0; address < std::bit_ceil(image.size()); ++address) {
    std::size_t offset = address, base = 0, left = image.size();
    while (offset >= std::bit_floor(left)) {
      offset -= std::bit_floor(left);
      base += std::bit_floor(left);
      left -= std::bit_floor(left);
      offset %= std::bit_ceil(left);
    }
    sum += image[base + offset];
  }
  const std::size_t header = 0x7FDC;
  EXPECT_EQ(word(image, header + 2), sum & 0xFFFF) << "checksum";
  EXPECT_EQ(word(image, header) + word(image, header + 2), 0xFFFF) << "complement and checksum";
  // The ROM size byte: the smallest n with 2^n KiB holding the image.
  const std::size_t romSize = 0x7FD7;
  EXPECT_EQ(plain[512 + romSize], 0x0B);
  EXPECT_EQ(std::size_t{1024} << image[romSize], std::bit_ceil(image.size())) << "ROM size byte";
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if ((i < 512 + header || i >= 512 + header + 4) && i != 512 + romSize) {
      ASSERT_EQ(summed[i], plain[i]) << "offset " << i;
    }
  }

  Emulation run;
  ASSERT_TRUE(emulate(rom, 10, run));
  EXPECT_EQ(run.wram[0x0000], kDoneMarker);
  EXPECT_EQ(word(run.wram, 0x0002), 7) << "steps completed";
}

TEST_F(EmulatorTest, RunsAreRepeatableAndTheClockSeedsThePowerOnState) {
  fs::path rom;
  ASSERT_TRUE(assemble(kExamples / "hello.asm", rom, true));
  Emulation first, second, otherClock;
  ASSERT_TRUE(emulate(rom, 2, first));
  // The core reads the clock in whole seconds: the second run starts in another second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(emulate(rom, 2, second));
  ASSERT_TRUE(emulate(rom, 2, otherClock, "--clock 86400"));
  EXPECT_TRUE(first.wram == second.wram);
  EXPECT_TRUE(first.rgb == second.rgb);
  // hello.asm leaves most of work RAM as the power-on state left it, which the clock seeds.
  EXPECT_FALSE(first.wram == otherClock.wram);
}

// sprites.asm, assembled as it stands and with --define=DEBUG: its macros, its IFDEF DEBUG and
// its "+" and local-label loops give a game loop that moves four balls for 32 frames, bouncing
// them off the screen's edges, and leaves them on the screen over the backdrop its build chose.
TEST_F(EmulatorTest, SpritesExampleMovesItsBallsInTheReleaseAndTheDebugBuild) {
  // The balls as FIRSTX, FIRSTDX, BALLY and the palettes of sprites.asm give them: in each of
  // the 32 frames a ball moves by its step, unless the new position (modulo 256) is past 248;
  // then it turns round and stays.
  constexpr int kBalls = 4, kFrames = 32;
  int x[kBalls] = {16, 200, 100, 60};
  int dx[kBalls] = {-1, 2, 3, -4};
  const int y[kBalls] = {48, 88, 128, 168};
  const uint8_t colour[kBalls][3] = {{31, 31, 0}, {0, 31, 0}, {31, 31, 31}, {31, 0, 31}};  // red, green, blue
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int i = 0; i < kBalls; ++i) {
      int next = (x[i] + dx[i]) & 0xFF;
      if (next > 248)
        dx[i] = -dx[i];
      else
        x[i] = next;
    }
  }
  // Worked out by hand: ball 0 reaches the left edge after 16 frames, ball 1 the right one
  // after 24, ball 3 the left one after 15; ball 2 never turns.
  ASSERT_EQ(x[0], 15);
  ASSERT_EQ(x[1], 234);
  ASSERT_EQ(x[2], 196);
  ASSERT_EQ(x[3], 64);
  const uint8_t shape[8] = {0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x3C};  // the rows of BALLTILE

  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "built with --define=DEBUG" : "built without options");
    fs::path rom;
    ASSERT_TRUE(assemble(kExamples / "sprites.asm", rom, true, debug ? "--define=DEBUG" : ""));
    Emulation run;
    ASSERT_TRUE(emulate(rom, 60, run));
    const std::vector<uint8_t>& ram = run.wram;
    EXPECT_EQ(ram[0x0000], kDoneMarker);
    EXPECT_EQ(ram[0x0002], debug ? 0xDB : 0x00) << "BUILDID, stored by SETB";
    EXPECT_EQ(ram[0x0004], kFrames) << "frames of the game loop";
    for (int i = 0; i < kBalls; ++i) {
      SCOPED_TRACE("ball " + std::to_string(i));
      EXPECT_EQ(ram[0x0010 + i], x[i]) << "X position";
      EXPECT_EQ(int8_t(ram[0x0014 + i]), dx[i]) << "step";
      // Its entry in the sprite table: X, Y, tile 0, priority 3 and palette i.
      const std::vector<uint8_t> entry = {uint8_t(x[i]), uint8_t(y[i]), 0x00, uint8_t(0x30 | i << 1)};
      EXPECT_EQ(std::vector<uint8_t>(ram.begin() + 0x0200 + 4 * i, ram.begin() + 0x0204 + 4 * i), entry);
    }
    EXPECT_TRUE(std::all_of(ram.begin() + 0x0210, ram.begin() + 0x0400, [](uint8_t b) { return b == 0xF0; }))
        << "the other sprites, off the screen";
    EXPECT_TRUE(std::all_of(ram.begin() + 0x0400, ram.begin() + 0x0420, [](uint8_t b) { return b == 0x00; }))
        << "the sizes and ninth X bits";

    // The picture: the backdrop (debug: red 16; release: blue 20), and each ball in colour 1 of
    // its palette. A sprite at Y is drawn from the line below Y, and the frame starts with the
    // picture's line 1, so the ball's top row is the frame's row Y; the frame is 512 wide, each
    // pixel drawn twice.
    ASSERT_EQ(run.width, 512u);
    ASSERT_EQ(run.height, 224u);
    const uint8_t backdrop[3] = {uint8_t(debug ? 16 : 0), 0, uint8_t(debug ? 0 : 20)};
    std::size_t wrong = 0, firstWrong = 0, ballPixels = 0;
    for (unsigned row = 0; row < run.height; ++row) {
      for (unsigned column = 0; column < run.width; ++column) {
        const uint8_t* expected = backdrop;
        for (int i = 0; i < kBalls; ++i) {
          int across = int(column / 2) - x[i], down = int(row) - y[i];
          if (across >= 0 && across < 8 && down >= 0 && down < 8 && (shape[down] >> (7 - across) & 1))
            expected = colour[i];
        }
        if (expected != backdrop) ++ballPixels;
        const uint8_t* got = &run.rgb[3 * (std::size_t(row) * run.width + column)];
        if (got[0] >> 3 != expected[0] || got[1] >> 3 != expected[1] || got[2] >> 3 != expected[2])
          if (wrong++ == 0) firstWrong = std::size_t(row) * run.width + column;
      }
    }
    EXPECT_EQ(ballPixels, 4u * 52 * 2);
    EXPECT_EQ(wrong, 0u) << "first differing pixel at x " << firstWrong % run.width << ", y " << firstWrong / run.width
                         << ": " << int(run.rgb[3 * firstWrong]) << "," << int(run.rgb[3 * firstWrong + 1]) << ","
                         << int(run.rgb[3 * firstWrong + 2]);
  }
}

// Every example ends its set-up by writing $A5 to $7E0000 and then waits in an idle loop.
class ExampleBootTest : public EmulatorTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ExampleBootTest, BootsAndReachesItsIdleLoop) {
  fs::path rom;
  ASSERT_TRUE(assemble(kExamples / GetParam(), rom, true));
  Emulation atPowerOn, later;
  ASSERT_TRUE(emulate(rom, 0, atPowerOn));
  ASSERT_NE(atPowerOn.wram[0], kDoneMarker) << "the power-on state already holds the marker";
  ASSERT_TRUE(emulate(rom, 60, later));
  EXPECT_EQ(later.frames, 60u);
  EXPECT_EQ(later.wram[0], kDoneMarker) << GetParam() << " did not finish its set-up within 60 frames";
}

std::vector<std::string> exampleSources() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kExamples, error))
    if (entry.is_regular_file() && entry.path().extension() == ".asm")
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleBootTest, ::testing::ValuesIn(exampleSources()), testName);

}  // namespace
