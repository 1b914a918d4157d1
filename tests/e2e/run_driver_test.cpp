// The assembler as a program: banner and usage text, options, output names,
// pass texts and summaries, the range line, the error log, the reading of
// the source text (line ends, Ctrl-Z, NUL, long lines) and the unreadable
// source.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/unprivileged_copy.h"

namespace {

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RunDriver, UsageText) {
  ASSERT_EQ(kUsage.find("L.. Save LST file") - kUsage.find("   S.. "), 37u) << "second entry in column 38";
  struct UsageCase {
    std::vector<std::string> args;
    std::string out;
  };
  const UsageCase cases[] = {{{}, kBanner + kUsage}, {{"--help"}, kBanner + kUsage}, {{"--version"}, kBanner}};
  for (const UsageCase& c : cases) {
    const auto& args = c.args;
    SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
    TempDir dir;
    RunResult r = runQuorbel(dir.path(), args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(filesIn(dir.path()).empty()) << "a file was created";
  }
}

// "--help" ends the reading where it stands: a source name after it is not
// assembled.
TEST(RunDriver, HelpBeforeASourceNameEndsTheReading) {
  TempDir dir;
  dir.write("prog.asm", " NOP\r\n");
  RunResult r = runQuorbel(dir.path(), {"--help", "prog"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + kUsage);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"prog.asm"});
}

// The screen from pass 2's text up to its summary (of a two-line source).
std::string pass2Screen(const std::string& out) {
  size_t from = out.find("Pass 2");
  size_t to = out.find(": 2 Lines, ", from);
  if (from == std::string::npos || to == std::string::npos) return "(no pass 2)";
  return out.substr(from, to - from);
}

TEST(RunDriver, Options) {
  const std::string source = "START NOP\r\n NOP\r\n";
  const std::string line1 = "     1 008000  EA            START           NOP                    ";
  const std::string line2 = "     2 008001  EA                            NOP                    ";
  const std::string listed = "Pass 2" + line1 + "\r\n" + line2 + "\r\n";
  const std::string numbered = "Pass 2     1 008000\r\n     2 008001\r\n";
  const std::string quiet = "Pass 2";
  struct OptionCase {
    std::vector<std::string> args;
    std::string screen;  // pass 2's part of the screen
    bool listing, labels;
  };
  const OptionCase cases[] = {
      {{"game"}, quiet, false, false},
      {{"-sl", "game"}, listed, true, false},
      {{"/$#", "game.asm"}, numbered, false, true},
      {{"-", "game.asm"}, quiet, false, false},
      {{"-S#", "game"}, listed, false, false},
      {{"/L", "game"}, quiet, true, false},
      {{"-#", "game"}, numbered, false, false},
      // An options word counts wherever it stands.
      {{"game.asm", "-sl"}, listed, true, false},
      {{"-s", "game", "-l$"}, listed, true, true},
  };
  for (const OptionCase& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    TempDir dir;
    dir.write("game.asm", source);
    RunResult r = runQuorbel(dir.path(), c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(pass2Screen(r.out), c.screen);
    EXPECT_EQ(dir.exists("game.lst"), c.listing);
    if (c.listing) {
      EXPECT_EQ(dir.read("game.lst"), line1 + "\r\n" + line2 + "\r\n");
    }
    EXPECT_EQ(dir.exists("game.lab"), c.labels);
    EXPECT_TRUE(dir.exists("game.obj"));
    EXPECT_TRUE(dir.exists("game.smc"));
    EXPECT_TRUE(dir.exists("game.err"));
  }
}

TEST(RunDriver, OutputNames) {
  struct NameCase {
    const char* sourceFile;  // created before the run
    const char* argument;
    const char* prefix;  // of the five output names
  };
  const NameCase cases[] = {
      {"GAME.ASM", "GAME.ASM", "GAME."},
      {"game.asm", "game", "game."},
      {"game.s", "game.s", "game."},
      {"GAME.TAR.ASM", "GAME.TAR.ASM", "GAME."},
      // The first "." of the file name; a "." in a folder name does not count.
      {"work.v2/game.asm", "work.v2/game.asm", "work.v2/game."},
      {"work.v2/game.asm", "work.v2/game", "work.v2/game."},
      {"sub/game.asm", "sub/game.asm", "sub/game."},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir dir;
    std::filesystem::create_directories(std::filesystem::path(dir.file(c.sourceFile)).parent_path());
    dir.write(c.sourceFile, "START NOP\r\n");
    RunResult r = runQuorbel(dir.path(), {"-l$", c.argument});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* extension : {"obj", "smc", "err", "lab", "lst"})
      EXPECT_TRUE(dir.exists(std::string(c.prefix) + extension)) << c.prefix << extension;
    EXPECT_EQ(dir.read(c.sourceFile), "START NOP\r\n");
  }
}

// "../game.asm" writes "../game.obj" and its siblings beside the source.
TEST(RunDriver, SourceInTheParentFolder) {
  TempDir dir;
  dir.write("game.asm", " NOP\r\n");
  std::filesystem::create_directory(dir.file("sub"));
  RunResult r = runQuorbel(dir.file("sub"), {"../game.asm"});
  EXPECT_EQ(r.status, 0);
  for (const char* name : {"game.obj", "game.smc", "game.err"}) EXPECT_TRUE(dir.exists(name)) << name;
  EXPECT_TRUE(filesIn(dir.file("sub")).empty());
}

// An option argument without a source name: the usage text, no file.
TEST(RunDriver, OptionArgumentWithoutSourceName) {
  TempDir dir;
  dir.write(".asm", " NOP\r\n");
  RunResult r = runQuorbel(dir.path(), {"-l"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kUsage);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{".asm"});
}

TEST(RunDriver, PassTextsSummariesAndErrorLog) {
  TempDir dir;
  dir.write("prog.asm", "START NOP\r\nW DCW UNDEF\r\n DCB 300\r\n");
  RunResult r = runQuorbel(dir.path(), {"-k", "prog"});
  EXPECT_EQ(r.status, 1);  // pass 2 reported errors
  const std::string log =
      "Pass 0: 3 Lines, 0 Errors, 0 Labels\r\n"
      "Pass 1ERROR in line 3: Data size too large, truncating\r\n"
      ": 3 Lines, 1 Errors, 2 Labels\r\n"
      "Pass 2ERROR in line 2: Undefined label in UNDEF\r\n"
      "ERROR in line 3: Data size too large, truncating\r\n"
      ": 3 Lines, 2 Errors, 2 Labels\r\n"
      "008000-008004\r\n";
  EXPECT_EQ(dir.read("prog.err"), log);
  EXPECT_EQ(r.out, kBanner + log + "\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(hexOf(dir.read("prog.obj").substr(0, 4)), "EA 00 00 2C");
  EXPECT_TRUE(dir.exists("prog.smc"));
}

// With S, a statement's error lines come before its listing line; the error
// log gets the error lines only.
TEST(RunDriver, ErrorLinesBeforeTheirListingLine) {
  TempDir dir;
  dir.write("prog.asm", " NOP\r\n DCB 256\r\n");
  RunResult r = runQuorbel(dir.path(), {"-s", "prog"});
  EXPECT_EQ(r.status, 1);
  const std::string error = "ERROR in line 2: Data size too large, truncating\r\n";
  EXPECT_EQ(pass2Screen(r.out), "Pass 2     1 008000  EA                            NOP                    \r\n" +
                                    error + "     2 008001  00                            DCB    256             \r\n");
  EXPECT_EQ(dir.read("prog.err"), "Pass 0: 2 Lines, 0 Errors, 0 Labels\r\nPass 1" + error +
                                      ": 2 Lines, 1 Errors, 0 Labels\r\nPass 2" + error +
                                      ": 2 Lines, 1 Errors, 0 Labels\r\n008000-008002\r\n");
}

// The range line and the summaries for sources that move the origin and the
// location in the ways that matter.
TEST(RunDriver, RangeLine) {
  struct RangeCase {
    const char* name;
    std::string source;
    int lines;
    std::string range;
  };
  const RangeCase cases[] = {
      {"empty source", "", 0, "008000-008000"},
      {"comments only", "; one\r\n; two\r\n", 2, "008000-008000"},
      {"0x130 bytes", " DS $12F\r\n NOP\r\n", 2, "008000-008130"},
      {"across a bank end", " ORG $FFFE\r\n LDA $1234\r\n", 2, "00FFFE-018001"},
      {"origin in the lower half", " ORG $1000\r\n; c\r\n NOP\r\n", 3, "001000-009001"},
      {"the last ORG decides", " ORG $9000\r\n NOP\r\n org $A000\r\n NOP\r\n", 4, "00A000-00A002"},
      {"a label in ORG is undefined in pass 0", "X EQU $9000\r\n ORG X\r\n NOP\r\n", 3, "000000-008001"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("prog.asm", c.source);
    RunResult r = runQuorbel(dir.path(), {"prog"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> log = crlfLines(dir.read("prog.err"));
    ASSERT_EQ(log.size(), 4u) << dir.read("prog.err");
    std::string lines = std::to_string(c.lines) + " Lines, 0 Errors, ";
    EXPECT_EQ(log[0], "Pass 0: " + lines + "0 Labels");
    EXPECT_EQ(log[1].substr(0, 8 + lines.size()), "Pass 1: " + lines);
    EXPECT_EQ(log[2].substr(0, 8 + lines.size()), "Pass 2: " + lines);
    EXPECT_EQ(log[3], c.range);
  }
}

TEST(RunDriver, ListingLocationsFollowTheOrigin) {
  TempDir dir;
  dir.write("prog.asm", " ORG $1000\r\n; c\r\n NOP\r\n");
  ASSERT_EQ(runQuorbel(dir.path(), {"-l", "prog"}).status, 0);
  std::vector<std::string> listing = crlfLines(dir.read("prog.lst"));
  ASSERT_EQ(listing.size(), 3u);
  EXPECT_EQ(listing[0].substr(0, 13), "     1 001000");
  EXPECT_EQ(listing[1].substr(0, 13), "     2 009000");
  EXPECT_EQ(listing[2].substr(0, 13), "     3 009000");
}

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// CR LF, LF and CR each end a line; Ctrl-Z ends the text; NUL is an
// ordinary character; a line is cut at 255 characters, and reported when it
// loses part of its statement; the lines after it are counted one each.
TEST(RunDriver, SourceText) {
  std::string longLine = "T DCB ";
  for (int i = 0; i < 125; ++i) longLine += "1,";
  longLine += " NOP";  // beyond character 255
  // "X EQU 1+1+...+1": 255 characters that sum to 125 ($7D); a 256th
  // character "2" would turn the last term into 12.
  const std::string line255 = "X EQU 1" + repeat("+1", 124);
  const std::string afterLine255 = "\r\n DCW X\r\nY EQU 7\r\n DCB Y\r\n DCB 256\r\n";
  const std::vector<std::string> line5TooLarge = {"ERROR in line 5: Data size too large, truncating"};
  const std::string lineOneTooLong = "ERROR in line 1: Line too long, cut at 255 characters";
  const std::vector<std::string> line1And5 = {lineOneTooLong, line5TooLarge[0]};
  const std::string labelsXY = "X                = 000007D\r\nY                = 0000007\r\n";
  // The source is read in blocks: line ends and statements that straddle
  // the end of a block.
  const std::string crAtBlockEnd = ";" + std::string(65534, 'x') + "\r\n DCB 1\r\n";
  const std::string statementAcrossBlocks = ";" + std::string(65530, 'x') + "\r\n DCB 7\r\n";
  const std::string longLineAcrossBlocks = " DCB 5 ;" + std::string(70000, 'x') + "\r\n DCB 6\r\n";
  struct TextCase {
    const char* name;
    std::string source;
    int lines;
    std::string object;               // every byte the program writes
    std::vector<std::string> errors;  // pass 2's error lines
    std::string labels;               // the label file
  };
  const TextCase cases[] = {
      {"CR LF", " DCB 1\r\n DCB 2\r\n", 2, "01 02", {}, ""},
      {"LF alone", " DCB 1\n DCB 2\n", 2, "01 02", {}, ""},
      {"CR alone", " DCB 1\r DCB 2\r", 2, "01 02", {}, ""},
      {"mixed, last line without an end", " DCB 1\n DCB 2\r DCB 3\r\n DCB 4", 4, "01 02 03 04", {}, ""},
      {"LF then CR is two line ends", " DCB 1\n\r DCB 2", 3, "01 02", {}, ""},
      {"Ctrl-Z ends the text", " DCB 1\r\n\x1A DCB 2\r\n", 1, "01", {}, ""},
      {"Ctrl-Z inside a line", " DCB 1\x1A DCB 2\r\n", 1, "01", {}, ""},
      {"NUL is a character", std::string(" DCB \"a\0b\"\r\n", 12), 1, "61 00 62", {}, ""},
      {"NUL in a comment", std::string(" NOP ; a\0b\r\n INX\r\n", 18), 2, "EA E8", {}, ""},
      {"line cut at 255 characters",
       longLine + "\r\n DCB 9\r\n",
       2,
       hexOf(std::string(125, '\1') + "\x09"),
       {lineOneTooLong},
       "T" + std::string(15, ' ') + " = 0008000\r\n"},
      {"255 characters", line255 + afterLine255, 5, "7D 00 07 00", line5TooLarge, labelsXY},
      {"256 characters", line255 + "2" + afterLine255, 5, "7D 00 07 00", line1And5, labelsXY},
      {"100,000 characters", line255 + "2" + repeat("+1", (100000 - 256) / 2) + afterLine255, 5, "7D 00 07 00",
       line1And5, labelsXY},
      {"CR and LF in two blocks", crAtBlockEnd, 2, "01", {}, ""},
      {"statement in two blocks", statementAcrossBlocks, 2, "07", {}, ""},
      {"long line across two blocks", longLineAcrossBlocks, 2, "05 06", {}, ""},
  };
  ASSERT_EQ(line255.size(), 255u);
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assembled a = assemble(c.source, {"-$k", "prog.asm"});
    expectCompleted(a);
    std::string lines = std::to_string(c.lines) + " Lines, " + std::to_string(c.errors.size()) + " Errors";
    EXPECT_EQ(passSummary(a.log, 2).substr(0, lines.size()), lines);
    EXPECT_EQ(pass2Errors(a.log), c.errors);
    size_t n = (c.object.size() + 1) / 3;
    EXPECT_EQ(hexOf(a.obj.substr(0, n)), c.object);
    char range[32];
    std::snprintf(range, sizeof range, "008000-%06X", static_cast<unsigned>(0x8000 + n) & 0xFFFFFFu);
    EXPECT_EQ(rangeLine(a.log), range);
    EXPECT_EQ(a.lab, c.labels);
  }
}

// A source that cannot be opened is the one failure with its own message
// and status 1; the files made before pass 0 stay, nothing else is made.
TEST(RunDriver, UnreadableSource) {
  enum class Source { missing, folder, unreadable };
  struct UnreadableCase {
    const char* name;
    std::vector<std::string> args;
    Source source;
    bool listing;
  };
  const UnreadableCase cases[] = {
      {"missing file", {"missing"}, Source::missing, false},
      {"missing file with a listing", {"-l", "missing.asm"}, Source::missing, true},
      {"folder", {"missing"}, Source::folder, false},
      {"file without read permission, with a listing", {"-l", "missing.asm"}, Source::unreadable, true},
  };
  int skipped = 0;
  for (const UnreadableCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool unprivileged = c.source == Source::unreadable;
    if (unprivileged && !canRunUnprivileged()) {
      ++skipped;
      continue;
    }
    TempDir dir;
    if (c.source == Source::folder) std::filesystem::create_directory(dir.file("missing.asm"));
    if (c.source == Source::unreadable) {
      dir.write("missing.asm", "START NOP\r\n");
      ASSERT_EQ(::chmod(dir.file("missing.asm").c_str(), 0), 0);
      ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    }
    RunResult r = unprivileged ? runUnprivileged(dir.path(), c.args) : runQuorbel(dir.path(), c.args);
    const std::string line = "Pass 0ERROR in line 0: Unable to read source file\r\n";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kBanner + line);
    EXPECT_EQ(dir.read("missing.err"), line);
    EXPECT_EQ(dir.exists("missing.lst"), c.listing);
    if (c.listing) {
      EXPECT_EQ(dir.read("missing.lst"), "");
    }
    EXPECT_FALSE(dir.exists("missing.obj"));
    EXPECT_FALSE(dir.exists("missing.smc"));
  }
  if (skipped > 0) GTEST_SKIP() << skipped << " cases need a user without root's rights";
}

// Every output file of a small program, each compared whole with the
// layout that its format gives.
TEST(RunDriver, EveryOutputFileOfAProgram) {
  TempDir dir;
  dir.write("layout.asm", readFixture("driver/layout.asm"));
  RunResult r = runQuorbel(dir.path(), {"-l$k", "layout"});
  EXPECT_EQ(r.status, 1);  // pass 2 reported the DCB 300
  EXPECT_EQ(dir.read("layout.lst"), readFixture("driver/layout.lst"));
  EXPECT_EQ(dir.read("layout.err"), readFixture("driver/layout.err"));
  EXPECT_EQ(dir.read("layout.lab"), readFixture("driver/layout.lab"));
  EXPECT_EQ(r.out, kBanner + readFixture("driver/layout.err") + "\r\n");

  // The object: the program's bytes, the padding with its $80 at $7FFD, and
  // the header fields (title "Layout Test", version 2, reset vector $8000).
  std::string object = bytesOf("A9 05 E8 D0 FD 48 69 00 34 12 0F 80 00 00 00 EA 2C");
  object.resize(32768, '\0');
  object.replace(0x7FC0, 21, "Layout Test" + std::string(9, ' ') + "0");
  object[0x7FD7] = '\x0B';
  object[0x7FD9] = '\x01';
  object[0x7FDB] = '\x01';
  object[0x7FFC] = '\x00';
  object[0x7FFD] = '\x80';
  EXPECT_TRUE(dir.read("layout.obj") == object) << hexOf(dir.read("layout.obj").substr(0, 17));
  std::string copier(512, '\0');
  copier[0] = 4;
  EXPECT_TRUE(dir.read("layout.smc") == copier + object);
}

}  // namespace
