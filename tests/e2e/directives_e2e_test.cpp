// Data, reserved space, padding and included files in whole runs: the object
// file stays in step with the location counter across bank ends, the listing
// shows where the directives leave the location, labels on PAD and BIN stay
// undefined, and large files are streamed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const std::string kMarker = "\xA5\x5A\xC3";
const std::string kMarkerLine = " DCB $A5,$5A,$C3\r\n";

std::string pattern(size_t size, int seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 13 + static_cast<size_t>(seed)) & 0xFF);
  return s;
}

// Offset in the object file of the byte at `location`, for a program that
// starts at `origin`: 32768 bytes per bank, from the origin on.
long objectOffset(long origin, long location) {
  return ((location >> 16) - (origin >> 16)) * 32768 + (location & 0x7FFF) - (origin & 0x7FFF);
}

std::string hex6(long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06lX", value & 0xFFFFFF);
  return text;
}

struct Binary {
  const char* name;
  size_t size;
};

struct StepCase {
  const char* name;
  std::string source;  // followed by the marker line
  std::vector<Binary> binaries;
  long origin;
  long final;  // location after the marker
};

// Each source ends in three marker bytes; they must stand right before the
// byte that the final location names, and the padding starts right after.
TEST(DirectivesEndToEnd, ObjectStaysInStepWithTheLocation) {
  std::string text120(120, 'Q');
  const StepCase cases[] = {
      {"DS, DSW across a bank end, PAD back into the next bank, BIN, PAD, a whole bank of DS",
       " DS 16\r\n DSW 20000\r\n PAD $9000\r\n BIN GFX.BIN\r\n PAD\r\n DS 32768\r\n",
       {{"GFX.BIN", 100}},
       0x008000,
       0x048003},
      {"origin near a bank end, BIN of a bank and a bit, DSW over two bank ends",
       " ORG $FFF8\r\n DS 16\r\n BIN BIG.BIN\r\n DSW 32768\r\n PAD $8100\r\n",
       {{"BIG.BIN", 40000}},
       0x00FFF8,
       0x058103},
      {"PAD with bit 15 of the location clear", " ORG $1000\r\n PAD\r\n", {}, 0x001000, 0x018003},
      {"DSW just below two bank ends, DS of a bank, DSW",
       " DSW 30000\r\n DS 32768\r\n DSW 1\r\n",
       {},
       0x008000,
       0x02EA65},
      {"an instruction across a bank end, BIN of two banks",
       " PAD $FFFE\r\n LDA $123456\r\n BIN TWO.BIN\r\n",
       {{"TWO.BIN", 65536}},
       0x008000,
       0x038005},
      {"a data statement of more than 85 bytes",
       " DCB \"" + text120 + "\",1,2\r\n PAD $8200\r\n",
       {},
       0x008000,
       0x008203},
      {"BIN and DS of nothing", " BIN EMPTY.BIN\r\n DS 0\r\n DSW 0\r\n", {{"EMPTY.BIN", 0}}, 0x008000, 0x008003},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("prog.asm", c.source + kMarkerLine);
    int seed = 1;
    for (const Binary& b : c.binaries) dir.write(b.name, pattern(b.size, seed++));
    RunResult r = runQuorbel(dir.path(), {"prog"});
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> log = crlfLines(dir.read("prog.err"));
    ASSERT_EQ(log.size(), 4u) << dir.read("prog.err");
    EXPECT_NE(log[2].find(" Lines, 0 Errors, "), std::string::npos) << log[2];
    EXPECT_EQ(log[3], hex6(c.origin) + "-" + hex6(c.final));
    std::string object = dir.read("prog.obj");
    long end = objectOffset(c.origin, c.final);
    ASSERT_GE(end, 3);
    EXPECT_EQ(hexOf(object.substr(static_cast<size_t>(end) - 3, 3)), hexOf(kMarker));
    EXPECT_EQ(static_cast<long>(object.size()), (end / 32768 + 1) * 32768);
  }
}

// The included bytes land where the location says, and the zero bytes of
// the reservations around them.
TEST(DirectivesEndToEnd, IncludedAndReservedBytesInPlace) {
  TempDir dir;
  std::string gfx = pattern(40000, 7);
  dir.write("GFX.BIN", gfx);
  dir.write("prog.asm", " DCB 1\r\n DS 3\r\n bin gfx.bin\r\n DSW 2\r\n DCB 2\r\n");
  ASSERT_EQ(runQuorbel(dir.path(), {"prog"}).status, 0);
  std::string object = dir.read("prog.obj");
  ASSERT_GE(object.size(), 40013u);
  EXPECT_EQ(hexOf(object.substr(0, 4)), "01 00 00 00");
  // The header fields at $7FC0 to $7FFD of the object file replace what the
  // file put there.
  EXPECT_TRUE(object.substr(4, 0x7FC0 - 4) == gfx.substr(0, 0x7FC0 - 4)) << "the included file differs";
  EXPECT_TRUE(object.substr(0x7FFE, 40004 - 0x7FFE) == gfx.substr(0x7FFE - 4)) << "the included file differs";
  EXPECT_EQ(hexOf(object.substr(40004, 5)), "00 00 00 00 02");
  EXPECT_EQ(crlfLines(dir.read("prog.err"))[3], "008000-019C49");
}

TEST(DirectivesEndToEnd, ListingOfTheDirectives) {
  TempDir dir;
  dir.write("GFX.BIN", "abcd");
  dir.write("prog.asm",
            " ORG $FFF8\r\n"
            "L DS 16\r\n"
            " NOP\r\n"
            "P PAD $9000\r\n"
            "B BIN GFX.BIN\r\n"
            " PAD\r\n"
            "W DSW 2\r\n"
            " DCW L,W-$20000\r\n"
            " DCW P\r\n"
            " DCW B\r\n");
  RunResult r = runQuorbel(dir.path(), {"-lk", "prog"});
  ASSERT_EQ(r.status, 1);  // pass 2 reported the undefined P and B
  const std::vector<std::string> listing = {
      "     1 00FFF8                                ORG    $FFF8           ",
      "     2 010008                L               DS     16              ",
      "     3 018008  EA                            NOP                    ",
      "     4 019000                P               PAD    $9000           ",
      "     5 019000                B               BIN    GFX.BIN         ",
      "     6 019004                                PAD                    ",
      "     7 028004                W               DSW    2               ",
      "     8 028004  F8 FF 00 80                   DCW    L,W-$20000      ",
      "     9 028008  00 00                         DCW    P               ",
      "    10 02800A  00 00                         DCW    B               ",
  };
  EXPECT_EQ(crlfLines(dir.read("prog.lst")), listing);
  // Labels on PAD and BIN lines are not defined.
  std::vector<std::string> log = crlfLines(dir.read("prog.err"));
  const std::vector<std::string> expected = {
      "Pass 0: 10 Lines, 0 Errors, 0 Labels",
      "Pass 1: 10 Lines, 0 Errors, 2 Labels",
      "Pass 2ERROR in line 9: Undefined label in P",
      "ERROR in line 10: Undefined label in B",
      ": 10 Lines, 2 Errors, 2 Labels",
      "00FFF8-02800C",
  };
  EXPECT_EQ(log, expected);
  std::string object = dir.read("prog.obj");
  // 8 bytes in bank 0, then the bank-1 part of the DS, the NOP and the PAD.
  EXPECT_EQ(object.substr(8 + 8, 1), "\xEA");
  EXPECT_EQ(object.substr(8 + 0x1000, 4), "abcd");
}

// Runs the assembler with its address space limited to `bytes`; returns the
// exit status.
int runWithAddressSpace(const std::string& dir, const std::vector<std::string>& args, rlim_t bytes) {
  return runQuorbel(dir, args,
                    [bytes] {
                      struct rlimit limit = {bytes, bytes};
                      return ::setrlimit(RLIMIT_AS, &limit) == 0;
                    })
      .status;
}

// A BIN file larger than the whole address space that the run may use is
// copied through a small block, into the object file and on into the ROM
// image.
TEST(DirectivesEndToEnd, LargeBinaryIsStreamed) {
  TempDir dir;
  const off_t size = 24 << 20;  // 768 banks
  {
    int fd = ::open(dir.file("BIG.BIN").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);  // a sparse file: zeros that take no disk space
    ASSERT_EQ(::pwrite(fd, "END", 3, size - 3), 3);
    ::close(fd);
  }
  const rlim_t limit = 16 << 20;
  // A build that needs more than the limit for itself (sanitizers reserve
  // large shadow areas) cannot show anything here.
  dir.write("empty.asm", "");
  if (runWithAddressSpace(dir.path(), {"empty"}, limit) != 0)
    GTEST_SKIP() << "the assembler does not start within " << (limit >> 20) << " MiB of address space";
  dir.write("prog.asm", " BIN BIG.BIN\r\n DCB 7\r\n");
  ASSERT_EQ(runWithAddressSpace(dir.path(), {"prog"}, limit), 0);
  struct stat st;
  ASSERT_EQ(::stat(dir.file("prog.obj").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size + 32768);
  ASSERT_EQ(::stat(dir.file("prog.smc").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size + 32768 + 512);
  int fd = ::open(dir.file("prog.obj").c_str(), O_RDONLY);
  char tail[4] = {};
  EXPECT_EQ(::pread(fd, tail, 4, size - 3), 4);
  ::close(fd);
  EXPECT_EQ(std::string(tail, 4), "END\x07");
}

}  // namespace

namespace {

// DCL, DC.L and DL: 24-bit items, low byte first, strings a byte a
// character; an item out of range reports and keeps its low 24 bits. DL
// stands after a label only, as DB and DW do.
TEST(DirectivesEndToEnd, LongData) {
  struct Case {
    const char* source;
    const char* bytes;  // hex pairs from $8000
    std::vector<std::string> errors;
  } cases[] = {
      {" DCL $123456,-1\r\n", "56 34 12 FF FF FF", {}},
      {" dc.l far, \"AB\"\r\nfar NOP\r\n", "05 80 00 41 42 EA", {}},
      {"ptrs DL $7E0000+2\r\n", "02 00 7E", {}},
      {" DCL 16777215,-8388608\r\n", "FF FF FF 00 00 80", {}},
      {" DCL $1000001\r\n", "01 00 00", {"Data size too large, truncating"}},
      {" DCL -8388609\r\n", "FF FF 7F", {"Data size too large, truncating"}},
      // DCL.X is no data word: the instruction branch places one byte.
      {" DCL.X 5\r\n", "00", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Assembled a = assemble(c.source, {"-k", "prog.asm"});
    std::vector<std::string> errors;
    for (const std::string& line : pass2Errors(a.log)) errors.push_back(line.substr(line.find(": ") + 2));
    EXPECT_EQ(errors, c.errors);
    std::string expected = c.bytes;
    ASSERT_GE(a.obj.size(), expected.size() / 3 + 1);
    EXPECT_EQ(hexOf(a.obj.substr(0, (expected.size() + 1) / 3)), expected);
  }
  // As the first word, DL is a label, as DB is.
  Assembled a = assemble("DL 1\r\n", {"-k$", "prog.asm"});
  EXPECT_EQ(pass2Errors(a.log), std::vector<std::string>{"ERROR in line 1: Unknown operator"});
  EXPECT_NE(a.lab.find("DL "), std::string::npos);
}

}  // namespace
