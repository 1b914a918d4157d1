// How a fuzz input becomes a run of the assembler; shared by the fuzz target
// and the test that replays the saved inputs.
//
// The first byte chooses the command line, the rest is the source text
// (written as "in.asm"):
//   bit 7 clear: no option argument, the source name alone;
//   bit 7 set:   an option argument first, "-" (or "/" when bit 4 is set)
//                followed by the letters of bits 0 to 3: s, L, $ and #, and
//                of bits 5 and 6: d (symbol file) and C (checksum).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzzinput {

inline const char kSourceName[] = "in.asm";
inline const char* const kOutputNames[] = {"in.obj", "in.smc", "in.err", "in.lab", "in.lst", "in.sym"};

// The arguments after the program name.
inline std::vector<std::string> arguments(uint8_t choice) {
  std::vector<std::string> args;
  if (choice & 0x80) {
    std::string options = (choice & 0x10) ? "/" : "-";
    if (choice & 1) options += 's';
    if (choice & 2) options += 'L';
    if (choice & 4) options += '$';
    if (choice & 8) options += '#';
    if (choice & 0x20) options += 'd';
    if (choice & 0x40) options += 'C';
    args.push_back(options);
  }
  args.push_back(kSourceName);
  return args;
}

inline std::string source(const uint8_t* data, size_t size) {
  return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
}

// Files beside the source for BIN and INCLUDE lines: upper- and lower-case
// names, empty, small, one bank, two banks and a size that is no multiple of
// a bank.
inline std::vector<std::pair<std::string, std::string>> binFiles() {
  auto pattern = [](size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
    return s;
  };
  return {{"EMPTY.BIN", ""},
          {"GFX.BIN", pattern(100)},
          {"gfx.bin", pattern(7)},
          {"font.bin", pattern(944)},
          {"BANK.BIN", pattern(32768)},
          {"TWO.BIN", pattern(65536)},
          {"ODD.BIN", pattern(40000)},
          // Sources for INCLUDE: one with labels and data, one that includes
          // itself, one that includes the fuzzed source.
          {"HW.INC", "REG EQU $2100\r\nTABLE DCB 1,2,3\r\n BIN GFX.BIN\r\n"},
          {"self.inc", " NOP\r\n INCLUDE self.inc\r\n"},
          {"loop.inc", " INCLUDE in.asm\r\n"}};
}

}  // namespace fuzzinput
