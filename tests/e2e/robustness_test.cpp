// Bad input never stops a run: every source below assembles to the end, with
// exit status 0, or 1 when pass 2 reported errors, and gives the output that
// the rules fix for it.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../../fuzz/fuzz_input.h"
#include "support/test_support.h"

namespace {

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(RobustnessInput, LongDataLineAndLongComment) {
  // Two leading spaces, "DCB " and 125 items of 1: 255 characters, 125 bytes,
  // more than the 85 that one line's code text holds.
  const std::string data = "  DCB 1" + repeat(",1", 124);
  ASSERT_EQ(data.size(), 255u);
  Assembled a = assemble(data + "\r\n; " + std::string(100000, 'c') + "\r\n NOP\r\n");
  expectCompleted(a);
  EXPECT_EQ(a.obj.substr(0, 126), std::string(125, '\x01') + "\xEA");
  EXPECT_EQ(rangeLine(a.log), "008000-00807E");
  EXPECT_EQ(passSummary(a.log, 2), "3 Lines, 0 Errors, 0 Labels");
}

TEST(RobustnessInput, EightBitCharactersInLabelsAndStrings) {
  // Upper-casing leaves characters above 127 alone: "t\xC9" and "T\xE9" are two labels.
  std::string source =
      " NOP\r\n"
      "T\xE9\xFF NOP\r\n"
      "t\xC9 NOP\r\n"
      " DCW T\xE9\xFF,T\xC9\r\n"
      " DCB \"\xE9\xFF\x80\"\r\n";
  Assembled a = assemble(source, {"-$", "prog.asm"});
  expectCompleted(a);
  EXPECT_EQ(pass2Errors(a.log), std::vector<std::string>{});
  EXPECT_EQ(hexOf(a.obj.substr(0, 10)), "EA EA EA 01 80 02 80 E9 FF 80");
  EXPECT_EQ(a.lab, labelLine("T\xE9\xFF", "0008001") + labelLine("T\xC9", "0008002"));
}

TEST(RobustnessInput, TenThousandBackLabels) {
  // Every "-" moves the back label; it is never entered as a label.
  Assembled a = assemble(repeat("- NOP\r\n", 10000) + " DCW -\r\n", {"-$", "prog.asm"});
  expectCompleted(a);
  EXPECT_EQ(passSummary(a.log, 1), "10001 Lines, 0 Errors, 0 Labels");
  EXPECT_EQ(a.obj.substr(0, 10000), std::string(10000, '\xEA'));
  EXPECT_EQ(hexOf(a.obj.substr(10000, 2)), "0F A7");  // the last "-" at $00A70F
  EXPECT_EQ(rangeLine(a.log), "008000-00A712");
  EXPECT_EQ(a.lab, "");
}

TEST(RobustnessInput, LabelsOf18And300Characters) {
  const std::string name18 = "ABCDEFGHIJKLMNOPQR";
  const std::string name300 = "L" + std::string(299, 'A');
  const std::string name255 = name300.substr(0, 255);
  std::string source = name18 + " NOP\r\n" + name300 + " NOP\r\n" +
                       "LAAAAAAAAAAAAAAAAAX NOP\r\n"  // the same first 18 characters: another label
                       " DCW " +
                       name18 + ",LAAAAAAAAAAAAAAAAAX," + name18 + "X\r\n";
  Assembled a = assemble(source, {"-$k", "prog.asm"});
  expectCompleted(a);
  // The 300-character line is cut at 255: the label alone, no NOP.
  EXPECT_EQ(pass2Errors(a.log), (std::vector<std::string>{"ERROR in line 2: Line too long, cut at 255 characters",
                                                          "ERROR in line 4: Undefined label in " + name18 + "X"}));
  EXPECT_EQ(hexOf(a.obj.substr(0, 8)), "EA EA 00 80 01 80 00 00");
  // The whole 255-character name, then the value.
  EXPECT_EQ(a.lab,
            labelLine(name18, "0008000") + labelLine(name255, "0008001") + labelLine("LAAAAAAAAAAAAAAAAAX", "0008001"));
}

TEST(RobustnessInput, ExpressionThatGrowsPast255) {
  // "A+A+...+A" fills the line to 255 characters; every A becomes "100000",
  // and what is pushed beyond 255 characters is lost. The text that remains
  // is the first 255 characters of "100000+100000+...": 36 whole terms and a
  // cut "100", 3,600,100 = $36EEE4.
  const std::string line = "X EQU A" + repeat("+A", 124);
  ASSERT_EQ(line.size(), 255u);
  Assembled a = assemble("A EQU 100000\r\n" + line + "\r\n", {"-$", "prog.asm"});
  expectCompleted(a);
  EXPECT_EQ(pass2Errors(a.log), std::vector<std::string>{});
  EXPECT_EQ(a.lab, labelLine("A", "00186A0") + labelLine("X", "036EEE4"));
}

struct DirectiveCase {
  std::string source;
  std::vector<std::string> errors;  // pass 2's messages, in order
  std::string objectStart;          // hex
  std::string range;
  int headerOffset;    // a field of the internal header that the directive sets, or -1
  std::string header;  // hex
};

TEST(RobustnessInput, DirectivesWithEmptyHugeAndNegativeOperands) {
  const std::string huge = "99999999999";  // beyond 32 bits: reads as 0
  const std::string big = "2147483647";
  // Pass 2 warns of a number that reads as 0 ("W:" marks a warning).
  const std::string hugeWarning = "W:Expression not understood " + huge;
  const std::string bytes = "Data buffer area cannot exceed 32768 bytes";
  const std::string words = "Data buffer area cannot exceed 32768 words";
  const std::string dataSize = "Data size too large, truncating";
  const std::string padTail = ", padding to next bank.";
  const std::string title(250, 'T');
  const DirectiveCase cases[] = {
      // ORG: the origin, the first location and the reset vector.
      {" ORG\r\n NOP\r\n", {}, "EA", "000000-008001", 0x7FFC, "00 00"},
      {" ORG " + huge + "\r\n NOP\r\n", {}, "EA", "000000-008001", 0x7FFC, "00 00"},
      {" ORG -1\r\n NOP\r\n", {}, "EA", "FFFFFF-008000", 0x7FFC, "FF FF"},
      // NAM: the title, padded to 20 and followed by "0", or cut to 21.
      {" NAM\r\n", {}, "", "008000-008000", 0x7FC0, hexOf(std::string(20, ' ') + "0")},
      {" NAM " + title + "\r\n", {}, "", "008000-008000", 0x7FC0, hexOf(title.substr(0, 21))},
      {" NAM -1\r\n", {}, "", "008000-008000", 0x7FC0, hexOf("-1" + std::string(18, ' ') + "0")},
      // COU and VER keep their low 8 bits; the version is written less 1.
      {" COU\r\n", {}, "", "008000-008000", 0x7FD9, "00"},
      {" COU 300\r\n", {}, "", "008000-008000", 0x7FD9, "2C"},
      {" COU -1\r\n", {}, "", "008000-008000", 0x7FD9, "FF"},
      {" VER\r\n", {}, "", "008000-008000", 0x7FDB, "FF"},
      {" VER " + huge + "\r\n", {}, "", "008000-008000", 0x7FDB, "FF"},
      {" VER -1\r\n", {}, "", "008000-008000", 0x7FDB, "FE"},
      // INT is accepted and ignored.
      {" INT\r\n INT " + huge + "\r\n INT -1\r\n NOP\r\n", {}, "EA", "008000-008001", -1, ""},
      // BIN names no file that exists.
      {" BIN\r\n NOP\r\n", {"Error reading binary file "}, "EA", "008000-008001", -1, ""},
      {" BIN " + huge + "\r\n NOP\r\n", {"Error reading binary file " + huge}, "EA", "008000-008001", -1, ""},
      {" BIN -1\r\n NOP\r\n", {"Error reading binary file -1"}, "EA", "008000-008001", -1, ""},
      // PAD without an operand, or with one outside $8000 to $FFFF, pads to the next bank.
      {" PAD\r\n NOP\r\n", {}, "00", "008000-018001", -1, ""},
      {" PAD $10000\r\n NOP\r\n", {"Illegal PAD operand $10000" + padTail}, "00", "008000-018001", -1, ""},
      {" PAD " + huge + "\r\n NOP\r\n",
       {hugeWarning, "Illegal PAD operand " + huge + padTail},
       "00",
       "008000-018001",
       -1,
       ""},
      {" PAD -1\r\n NOP\r\n", {"Illegal PAD operand -1" + padTail}, "00", "008000-018001", -1, ""},
      // EQU and "=": the value of the operand, 0 when it reads as nothing.
      {"X EQU\r\n DCW X\r\n", {}, "00 00", "008000-008002", -1, ""},
      {"X EQU " + huge + "\r\n DCW X\r\n", {hugeWarning}, "00 00", "008000-008002", -1, ""},
      {"X = -1\r\n DCW X\r\n", {}, "FF FF", "008000-008002", -1, ""},
      // DCB and DCW: one empty item; values beyond the range are cut with a message.
      {" DCB\r\n", {}, "00", "008000-008001", -1, ""},
      {" DCB " + huge + "," + big + "\r\n", {hugeWarning, dataSize}, "00 FF", "008000-008002", -1, ""},
      {" DCB -1,-2147483648\r\n", {dataSize}, "FF 00", "008000-008002", -1, ""},
      {" DCW\r\n", {}, "00 00", "008000-008002", -1, ""},
      {" DCW " + huge + "," + big + "\r\n", {hugeWarning, dataSize}, "00 00 FF FF", "008000-008004", -1, ""},
      {" DCW -1,-2147483648\r\n", {dataSize}, "FF FF 00 00", "008000-008004", -1, ""},
      // DSB and DSW: a count beyond 0 to 32768 reserves nothing.
      {" DSB\r\n NOP\r\n", {}, "EA", "008000-008001", -1, ""},
      {" DSB " + big + "\r\n NOP\r\n", {bytes}, "EA", "008000-008001", -1, ""},
      {" DS -1\r\n NOP\r\n", {bytes}, "EA", "008000-008001", -1, ""},
      {" DSW\r\n NOP\r\n", {}, "EA", "008000-008001", -1, ""},
      {" DS.W " + big + "\r\n NOP\r\n", {words}, "EA", "008000-008001", -1, ""},
      {" DSW -1\r\n NOP\r\n", {words}, "EA", "008000-008001", -1, ""},
  };
  for (const DirectiveCase& c : cases) {
    SCOPED_TRACE(c.source.substr(0, 60));
    Assembled a = assemble(c.source, {"-k", "prog.asm"});
    expectCompleted(a);
    std::vector<std::string> expected;
    for (const std::string& m : c.errors)
      expected.push_back(m.starts_with("W:") ? "WARNING in line 1: " + m.substr(2) : "ERROR in line 1: " + m);
    EXPECT_EQ(pass2Errors(a.log), expected);
    std::string start = bytesOf(c.objectStart);
    EXPECT_EQ(hexOf(a.obj.substr(0, start.size())), c.objectStart);
    EXPECT_EQ(rangeLine(a.log), c.range);
    if (c.headerOffset >= 0) {
      std::string field = bytesOf(c.header);
      EXPECT_EQ(hexOf(a.obj.substr(static_cast<size_t>(c.headerOffset), field.size())), c.header);
    }
  }
}

TEST(RobustnessInput, RandomBytes) {
  const std::vector<std::string> optionSets[] = {{"prog.asm"}, {"-sl$#", "prog.asm"}};
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    std::string source(seed == 3 ? 300000 : 20000, '\0');
    for (char& c : source) c = static_cast<char>(random() & 0xFF);
    for (const auto& args : optionSets) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + args[0]);
      expectCompleted(assemble(source, args));
    }
  }
}

// Inputs that once made the fuzz target fail (fuzz/regressions), replayed
// through the assembler with the command line and BIN files of the fuzz target.
TEST(RobustnessInput, FuzzRegressions) {
  std::string folder = std::string(QUORBEL_SOURCE_DIR) + "/fuzz/regressions";
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::ifstream f(folder + "/" + name, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (data.empty()) continue;
    TempDir dir;
    for (const auto& [bin, content] : fuzzinput::binFiles()) dir.write(bin, content);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
    dir.write(fuzzinput::kSourceName, fuzzinput::source(bytes, data.size()));
    RunResult r = runQuorbel(dir.path(), fuzzinput::arguments(bytes[0]));
    EXPECT_EQ(r.status, pass2Errors(dir.read("in.err")).empty() ? 0 : 1) << r.err;
    EXPECT_EQ(r.err, "");
    std::string obj = dir.read("in.obj"), smc = dir.read("in.smc");
    // After errors both are gone, unless the option word kept them.
    if (r.status == 0) {
      EXPECT_FALSE(obj.empty());
    }
    EXPECT_EQ(obj.size() % 32768, 0u);
    EXPECT_EQ(smc.size(), obj.empty() ? 0 : obj.size() + 512);
  }
}

}  // namespace
