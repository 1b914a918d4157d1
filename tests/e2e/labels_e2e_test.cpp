// Labels through whole runs: the label file of option $, duplicates in both
// passes, and a source with many labels.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// prefix followed by the decimal digits of n.
std::string numbered(const char* prefix, int n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

std::string hex7(uint32_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (int k = 6; k >= 0; --k) s.push_back(digits[(value >> (4 * k)) & 15]);
  return s;
}

// "NAME", padded to 16, " = " and seven hex digits.
std::string labelLine(const std::string& name, uint32_t value) {
  std::string padded = name;
  while (padded.size() < 16) padded.push_back(' ');
  return padded + " = " + hex7(value);
}

TEST(LabelsEndToEnd, LabelFileListsTheLabelsInDefinitionOrder) {
  TempDir dir;
  dir.write("prog.asm",
            " DSB 16\r\n"
            "Loop: NOP\r\n"
            " DSB 239\r\n"
            "END NOP\r\n"
            "SIZE EQU END-LOOP\r\n"
            "A_VERY_LONG_LABEL_NAME NOP\r\n");
  RunResult r = runQuorbel(dir.path(), {"-$", "prog.asm"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("prog.lab"),
            "LOOP             = 0008010\r\n"
            "END              = 0008100\r\n"
            "SIZE             = 00000F0\r\n"
            "A_VERY_LONG_LABEL_NAME = 0008101\r\n");
  EXPECT_NE(r.out.find("Pass 2: 6 Lines, 0 Errors, 4 Labels"), std::string::npos) << r.out;
}

TEST(LabelsEndToEnd, LongNamesAlikeInTheirFirst18CharactersAreTwoLabels) {
  const std::string source =
      "update_player_pos_x: NOP\r\n"
      "update_player_pos_y: NOP\r\n"
      " JSR update_player_pos_y\r\n"
      " DCW UPDATE_PLAYER_POS_X,Update_Player_Pos_Y\r\n";
  const std::string object = objectOf("EA EA 20 01 80 00 80 01 80");
  const RunCase cases[] = {
      {"each name has its own value; the label file holds the whole keys",
       {{"prog.asm", source}},
       "",
       {"-$", "prog"},
       0,
       {{"prog.err", logOf(4, 2, {}, {}, "008000-008009")},
        {"prog.obj", object},
        {"prog.smc", imageOf(object)},
        {"prog.lab",
         labelLine("UPDATE_PLAYER_POS_X", 0x8000) + "\r\n" + labelLine("UPDATE_PLAYER_POS_Y", 0x8001) + "\r\n"}},
       ""},
      {"a name alike in its first 18 characters is not found",
       {{"prog.asm", "update_player_pos_x: NOP\r\n JSR update_player_pos_z\r\n"}},
       "",
       {"prog"},
       1,
       {{"prog.err", logOf(2, 1, {}, {"ERROR in line 2: Undefined label in UPDATE_PLAYER_POS_Z"}, "008000-008004")},
        {"prog.obj", objectOf("EA 20 00 00")},
        {"prog.smc", imageOf(objectOf("EA 20 00 00"))}},
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

TEST(LabelsEndToEnd, NoLabelFileWithoutLabelsOrWithoutTheOption) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* source;
  } cases[] = {
      {"option $ and no labels", {"-$", "prog.asm"}, " NOP\r\n LDA #1 ; no label here\r\n"},
      {"labels and no option", {"prog.asm"}, "A NOP\r\n"},
      {"labels and other options", {"-L#", "prog.asm"}, "A NOP\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("prog.asm", c.source);
    RunResult r = runQuorbel(dir.path(), c.args);
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(dir.exists("prog.obj"));
    EXPECT_FALSE(dir.exists("prog.lab"));
  }
}

TEST(LabelsEndToEnd, LabelFileThatCannotBeCreatedStopsTheRun) {
  TempDir dir;
  dir.write("prog.asm", "A NOP\r\n");
  ASSERT_EQ(::mkdir(dir.file("prog.lab").c_str(), 0755), 0);
  RunResult r = runQuorbel(dir.path(), {"-$", "prog.asm"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("QUORBEL: cannot create prog.lab: ", 0), 0u) << r.err;
}

TEST(LabelsEndToEnd, DuplicatesAreReportedOnceInEachPass) {
  TempDir dir;
  dir.write("prog.asm",
            "A NOP\r\n"
            "A NOP\r\n"
            "B: NOP\r\n"
            "B: LDA #1\r\n"
            "C EQU 5\r\n"
            "C EQU 6\r\n");
  RunResult r = runQuorbel(dir.path(), {"-$", "prog.asm"});
  ASSERT_EQ(r.status, 1);  // pass 2 reported errors
  const std::string errors =
      "ERROR in line 2: Duplicate label A\r\n"
      "ERROR in line 4: Duplicate label B:\r\n"
      "ERROR in line 6: Duplicate label C\r\n";
  const std::string summary = ": 6 Lines, 3 Errors, 3 Labels\r\n";
  std::string log = dir.read("prog.err");
  EXPECT_NE(log.find("Pass 1" + errors + summary), std::string::npos) << log;
  EXPECT_NE(log.find("Pass 2" + errors + summary), std::string::npos) << log;
  EXPECT_EQ(occurrences(log, "Duplicate label"), 6u);
  EXPECT_EQ(occurrences(r.out, "Duplicate label"), 6u);
  // The first definitions stand.
  EXPECT_EQ(crlfLines(dir.read("prog.lab")),
            (std::vector<std::string>{labelLine("A", 0x8000), labelLine("B", 0x8002), labelLine("C", 5)}));
}

TEST(LabelsEndToEnd, ForwardEquateTakesItsFinalValueInPass2) {
  TempDir dir;
  dir.write("prog.asm",
            "X EQU Y+1\r\n"
            " LDA.W #X\r\n"
            "Y NOP\r\n");
  RunResult r = runQuorbel(dir.path(), {"-$", "prog.asm"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(crlfLines(dir.read("prog.lab")),
            (std::vector<std::string>{labelLine("X", 0x8004), labelLine("Y", 0x8003)}));
  std::string object = dir.read("prog.obj");
  ASSERT_GE(object.size(), 4u);
  EXPECT_EQ(hexOf(object.substr(0, 4)), "A9 04 80 EA");  // LDA #$8004, NOP
  EXPECT_NE(r.out.find("Pass 2: 3 Lines, 0 Errors, 2 Labels"), std::string::npos) << r.out;
}

TEST(LabelsEndToEnd, LabelsOnDirectivesWithoutALabelStep) {
  // ORG, NAM, COU, VER, INT, BIN and PAD lines define no label; the label of
  // the line after them takes the location they lead to.
  TempDir dir;
  dir.write("data.bin", "abc");
  dir.write("prog.asm",
            "O ORG $8000\r\n"
            "N NAM GAME\r\n"
            "C COU 1\r\n"
            "V VER 1\r\n"
            "I INT $8000\r\n"
            " NOP\r\n"
            "P PAD\r\n"
            "B BIN data.bin\r\n"
            "Q NOP\r\n"
            " LDA.L O\r\n");
  RunResult r = runQuorbel(dir.path(), {"-$", "prog.asm"});
  ASSERT_EQ(r.status, 1);  // pass 2 reported the undefined O
  EXPECT_EQ(crlfLines(dir.read("prog.lab")), std::vector<std::string>{labelLine("Q", 0x018003)});
  EXPECT_NE(r.out.find("ERROR in line 10: Undefined label in O"), std::string::npos) << r.out;
}

TEST(LabelsEndToEnd, BackLabelIsTheLatestMinusLineAndIsNeverReset) {
  // Pass 2 starts with the back label of the last "-" line of pass 1.
  TempDir dir;
  dir.write("prog.asm",
            " LDA.W #-\r\n"
            "- NOP\r\n"
            " LDA.W #-\r\n"
            "- NOP\r\n");
  RunResult r = runQuorbel(dir.path(), {"-$", "prog.asm"});
  ASSERT_EQ(r.status, 0);
  std::string object = dir.read("prog.obj");
  ASSERT_GE(object.size(), 8u);
  EXPECT_EQ(hexOf(object.substr(0, 8)), "A9 07 80 EA A9 03 80 EA");
  EXPECT_FALSE(dir.exists("prog.lab"));  // "-" is no entry of the table
}

// "+" is the next "+" line after the line, wherever the line stands; it
// enters nothing into the table, and goes with "-".
TEST(LabelsEndToEnd, ForwardLabelIsTheNextPlusLine) {
  TempDir dir;
  dir.write("prog.asm",
            "start BRA +\r\n"  // $8000: to $8003
            " NOP\r\n"
            "+ LDA #1\r\n"  // $8003
            " BEQ +\r\n"    // $8005: to $800A
            "- DEX\r\n"     // $8007
            " BNE -\r\n"
            "+ DCW +,-\r\n"    // $800A: the next "+" after this line, and the "-"
            "+ RTS\r\n"        // $800E
            "VALUE EQU +\r\n"  // none after it
            " LDA.W #+\r\n");
  RunResult r = runQuorbel(dir.path(), {"-$k", "prog.asm"});
  EXPECT_EQ(r.status, 1);
  std::string object = dir.read("prog.obj");
  ASSERT_GE(object.size(), 18u);
  EXPECT_EQ(hexOf(object.substr(0, 18)), "80 01 EA A9 01 F0 03 CA D0 FD 0E 80 07 80 60 A9 00 00");
  // Undefined only in pass 2, once for each line that reads it.
  EXPECT_EQ(pass2Errors(dir.read("prog.err")), (std::vector<std::string>{"ERROR in line 9: Undefined label in +",
                                                                         "ERROR in line 10: Undefined label in +"}));
  EXPECT_EQ(crlfLines(dir.read("prog.lab")),
            (std::vector<std::string>{labelLine("START", 0x8000), labelLine("VALUE", 0)}));
}

// A name beginning with "." is local to the last location label of an
// earlier line: defined and read under its full name, in the label and
// symbol files too. A label becomes the scope from the next line on, and
// "-", "+", local labels and EQU are no scope.
TEST(LabelsEndToEnd, LocalLabelsBelongToTheLastLocationLabel) {
  TempDir dir;
  dir.write("prog.asm",
            ".top NOP\r\n"        // $8000, before any scope
            "start DEX\r\n"       // $8001
            ".loop DEX\r\n"       // $8002: START.LOOP
            " BNE .loop\r\n"      // back to $8002
            "next LDA .loop\r\n"  // $8005: still START's .loop
            ".loop: INX\r\n"      // $8008: NEXT.LOOP
            " BRA .loop\r\n"
            ".x EQU 5\r\n"     // NEXT.X
            "+ LDA #.x\r\n"    // "+" is no scope
            "- LDA #-.x\r\n"   // "-" is no scope either
            " LDA .top\r\n");  // NEXT.TOP: undefined
  RunResult r = runQuorbel(dir.path(), {"-$dk", "prog.asm"});
  EXPECT_EQ(r.status, 1);
  std::string object = dir.read("prog.obj");
  ASSERT_GE(object.size(), 15u);
  EXPECT_EQ(hexOf(object.substr(0, 15)), "EA CA CA D0 FD AD 02 80 E8 80 FD A9 05 A9 FB");
  EXPECT_EQ(pass2Errors(dir.read("prog.err")),
            std::vector<std::string>{"ERROR in line 11: Undefined label in NEXT.TOP"});
  EXPECT_EQ(
      crlfLines(dir.read("prog.lab")),
      (std::vector<std::string>{labelLine(".TOP", 0x8000), labelLine("START", 0x8001), labelLine("START.LOOP", 0x8002),
                                labelLine("NEXT", 0x8005), labelLine("NEXT.LOOP", 0x8008), labelLine("NEXT.X", 5)}));
  std::string symbols = dir.read("prog.sym");
  EXPECT_EQ(symbols.substr(0, symbols.find("\r\n\r\n")),
            "[labels]\r\n00:8000 .top\r\n00:8001 start\r\n00:8002 start.loop\r\n00:8005 next\r\n"
            "00:8008 next.loop\r\n00:0005 next.x");
}

TEST(LabelsEndToEnd, TwentyThousandLabelsEachReferencedSeveralTimes) {
  // 16000 location labels in bank 0, each line holding the address of another
  // one (a permutation: forward and backward references), then 4000 equates
  // built on them, then data lines that use every equate twice.
  const int kLocations = 16000, kEquates = 4000;
  auto address = [](int i) { return static_cast<uint32_t>(0x8000 + 2 * i); };
  auto target = [&](int i) { return static_cast<int>((static_cast<int64_t>(i) * 7919 + 1) % kLocations); };
  auto equateValue = [&](int j) { return address((j * 13) % kLocations) + static_cast<uint32_t>(j % 100); };
  auto partner = [&](int j) { return (j * 31 + 7) % kEquates; };

  std::string source;
  std::string expectedObject;
  std::vector<std::string> expectedLabels;
  auto word = [&](uint32_t v) {
    expectedObject.push_back(static_cast<char>(v & 0xFF));
    expectedObject.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  for (int i = 0; i < kLocations; ++i) {
    source += numbered("L", i) + " DCW L" + std::to_string(target(i)) + "\r\n";
    word(address(target(i)));
    expectedLabels.push_back(labelLine(numbered("L", i), address(i)));
  }
  for (int j = 0; j < kEquates; ++j) {
    source +=
        numbered("e", j) + " EQU l" + std::to_string((j * 13) % kLocations) + "+" + std::to_string(j % 100) + "\r\n";
    expectedLabels.push_back(labelLine(numbered("E", j), equateValue(j)));
  }
  for (int j = 0; j < kEquates; ++j) {
    source += " DCW E" + std::to_string(j) + ",E" + std::to_string(partner(j)) + "\r\n";
    word(equateValue(j));
    word(equateValue(partner(j)));
  }

  TempDir dir;
  dir.write("many.asm", source);
  RunResult r = runQuorbel(dir.path(), {"-$", "many.asm"});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Pass 1: 24000 Lines, 0 Errors, 20000 Labels"), std::string::npos) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("Pass 2: 24000 Lines, 0 Errors, 20000 Labels"), std::string::npos) << r.out.substr(0, 2000);
  std::string object = dir.read("many.obj");
  ASSERT_GE(object.size(), expectedObject.size());
  // The ROM image builder writes the cartridge header fields over $7FC0 to $7FFD.
  const size_t headerStart = 0x7FC0, headerEnd = 0x7FFE;
  EXPECT_TRUE(object.compare(0, headerStart, expectedObject, 0, headerStart) == 0);
  EXPECT_TRUE(object.compare(headerEnd, expectedObject.size() - headerEnd, expectedObject, headerEnd) == 0);
  std::vector<std::string> labels = crlfLines(dir.read("many.lab"));
  ASSERT_EQ(labels.size(), expectedLabels.size());
  for (size_t i = 0; i < labels.size(); ++i) ASSERT_EQ(labels[i], expectedLabels[i]) << "entry " << i;
}

}  // namespace
