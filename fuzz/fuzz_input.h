// How a fuzz input becomes a run of the assembler; shared by the fuzz target
// and the test that replays the saved inputs.
//
// The first byte chooses the command line, the rest is the source text
// (written as "in.asm"):
//   bit 7 clear: no option argument; each of bits 0 to 6 gives one --define
//                option, of kDefines at that place, before the source name;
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

// The values of the --define options: the name the example sprites.asm
// tests, names with values, a value that reads an earlier name, a local
// name, a name longer than a label entry holds, and a name given again in
// lower case (its last value counts).
inline const char* const kDefines[7] = {
    "DEBUG", "PAL=2", "FAST=PAL+1", "LIVES=3+2", ".LOCAL=7", "A_NAME_LONGER_THAN_AN_ENTRY_HOLDS=-1", "pal=0"};

// The --define values that the first byte chooses, in order.
inline std::vector<std::string> defines(uint8_t choice) {
  std::vector<std::string> values;
  if ((choice & 0x80) == 0)
    for (int bit = 0; bit < 7; ++bit)
      if (choice & (1u << bit)) values.emplace_back(kDefines[bit]);
  return values;
}

// The arguments after the program name.
inline std::vector<std::string> arguments(uint8_t choice) {
  std::vector<std::string> args;
  for (const std::string& value : defines(choice)) args.push_back("--define=" + value);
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
          // itself, one that includes the fuzzed source, one with a macro and
          // conditions that leaves an IF open, one that ends inside a body.
          {"HW.INC", "REG EQU $2100\r\nTABLE DCB 1,2,3\r\n BIN GFX.BIN\r\n"},
          {"self.inc", " NOP\r\n INCLUDE self.inc\r\n"},
          {"loop.inc", " INCLUDE in.asm\r\n"},
          {"MAC.INC",
           "SETA MACRO V\r\n IF \\V\r\n LDA #\\V\r\n ELSE\r\n LDA #0\r\n ENDIF\r\n ENDM\r\n IFDEF PAL\r\n COU "
           "2\r\n ENDIF\r\n SETA 1\r\n IF 1\r\n"},
          {"body.inc", "OPEN MACRO\r\n NOP\r\n"}};
}

}  // namespace fuzzinput
