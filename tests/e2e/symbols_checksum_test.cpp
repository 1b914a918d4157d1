// Option D writes the symbol file for debuggers ("[labels]", then
// "bb:aaaa NAME" for every label that is an address); option C puts the
// cartridge checksum and its complement into the header. Without them every
// output stays as it is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr size_t kBank = 32768;
constexpr size_t kComplement = 0x7FDC, kChecksum = 0x7FDE;

unsigned byteAt(const std::string& s, size_t offset) { return static_cast<unsigned char>(s[offset]); }
unsigned wordAt(const std::string& s, size_t offset) { return byteAt(s, offset) | byteAt(s, offset + 1) << 8; }

// Bytes in which neighbouring banks have different sums.
std::string noise(size_t size) {
  std::string s(size, '\0');
  uint32_t x = 12345;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

// The sum that a console reads from an image of whole banks: its address
// space is the next power of two of banks, and each bank of it is decoded to
// a bank of the image. The largest power of two of banks that fits is seen
// once; the addresses above it fold onto the rest of the image, which is
// decoded the same way.
unsigned consoleSum(const std::string& image) {
  const size_t banks = image.size() / kBank;
  std::vector<unsigned> bankSum(banks, 0);
  for (size_t i = 0; i < image.size(); ++i) bankSum[i / kBank] += byteAt(image, i);
  unsigned sum = 0;
  for (size_t address = 0; address < std::bit_ceil(banks); ++address) {
    size_t bank = address, base = 0, left = banks;
    while (bank >= std::bit_floor(left)) {
      bank -= std::bit_floor(left);
      base += std::bit_floor(left);
      left -= std::bit_floor(left);
      bank %= std::bit_ceil(left);
    }
    sum += bankSum[base + bank];
  }
  return sum & 0xFFFF;
}

struct Outputs {
  RunResult result;
  std::string object, rom, errors;
};

Outputs assemble(const TempDir& dir, const std::string& options, const std::string& source) {
  dir.write("prog.asm", source);
  std::vector<std::string> args;
  if (!options.empty()) args.push_back(options);
  args.push_back("prog");
  Outputs run;
  run.result = runQuorbel(dir.path(), args);
  run.errors = dir.read("prog.err");
  // 1 when pass 2 reported errors (the duplicate label of the symbol test).
  EXPECT_EQ(run.result.status, pass2Errors(run.errors).empty() ? 0 : 1) << run.result.err;
  run.object = dir.read("prog.obj");
  run.rom = dir.read("prog.smc");
  return run;
}

// The image with C differs from the one without it only in the four bytes of
// the checksum fields, which hold a checksum of the image and its complement.
void expectChecksummed(const Outputs& plain, const Outputs& summed) {
  ASSERT_EQ(summed.object.size(), plain.object.size());
  ASSERT_GE(summed.object.size(), kBank);
  std::string masked = summed.object;
  masked.replace(kComplement, 4, plain.object.substr(kComplement, 4));
  EXPECT_TRUE(masked == plain.object) << "bytes other than the checksum fields changed";
  EXPECT_TRUE(summed.rom.size() == summed.object.size() + 512 && summed.rom.substr(512) == summed.object &&
              summed.rom.substr(0, 512) == plain.rom.substr(0, 512))
      << "the ROM image is not the copier header and the object file";
  unsigned complement = wordAt(summed.object, kComplement), checksum = wordAt(summed.object, kChecksum);
  EXPECT_EQ(complement + checksum, 0xFFFFu);
  EXPECT_EQ(checksum, consoleSum(summed.object));
}

TEST(Checksum, ImagesOfManySizes) {
  for (size_t banks : {1, 2, 3, 4, 7, 300}) {
    SCOPED_TRACE(std::to_string(banks) + " banks");
    TempDir dir;
    dir.write("DATA.BIN", noise(banks * kBank - 100));
    const std::string source = " BIN DATA.BIN\r\n";
    Outputs plain = assemble(dir, "", source);
    Outputs summed = assemble(dir, "-c", source);
    ASSERT_EQ(summed.object.size(), banks * kBank);
    expectChecksummed(plain, summed);
  }
}

// An empty program: the header fields and the padding's $80, which the reset
// vector's high byte replaces, are the only bytes that are not zero.
TEST(Checksum, EmptyProgramSpelledOut) {
  TempDir dir;
  Outputs plain = assemble(dir, "", "");
  Outputs summed = assemble(dir, "-C", "");
  // "TARNOVIQ" 628, 12 spaces 384, "0" 48, ROM size 11, country 1, version 0,
  // reset vector $80, the fields FF FF 00 00 510: 1710 = $06AE.
  EXPECT_EQ(hexOf(summed.object.substr(kComplement, 4)), "51 F9 AE 06");
  expectChecksummed(plain, summed);
}

// The fields are summed as FF FF 00 00 whatever the program placed there.
TEST(Checksum, ProgramBytesAtTheFields) {
  const std::string source =
      " DS $7FDC\r\n"
      " DCW $1234,$5678\r\n"
      " DCB 1,2,3,4,5\r\n";
  TempDir dir;
  Outputs plain = assemble(dir, "", source);
  Outputs summed = assemble(dir, "/$c", source);
  EXPECT_EQ(hexOf(plain.object.substr(kComplement, 4)), "34 12 78 56");
  EXPECT_NE(hexOf(summed.object.substr(kComplement, 4)), "34 12 78 56");
  EXPECT_EQ(hexOf(summed.object.substr(kChecksum + 2, 5)), "01 02 03 04 05");
  expectChecksummed(plain, summed);
}

std::string readSymbols(const TempDir& dir) { return dir.read("prog.sym"); }

TEST(SymbolFile, LabelsThatAreAddresses) {
  const std::string source =
      "RAMVAR   EQU $7E0010\r\n"
      "NEGATIVE EQU -2\r\n"
      "TOOBIG   EQU $1000000\r\n"
      "TOP      EQU $FFFFFF\r\n"
      "ZERO     = 0\r\n"
      "start:   NOP\r\n"
      "-        NOP\r\n"
      "         BRA -\r\n"
      "START    NOP\r\n"
      "         DS $7FFB\r\n"
      "far      NOP\r\n"
      "Done_Here_With_A_Long_Name NOP\r\n";
  TempDir dir;
  Outputs plain = assemble(dir, "", source);
  EXPECT_FALSE(dir.exists("prog.sym"));
  Outputs withSymbols = assemble(dir, "-d", source);
  EXPECT_EQ(readSymbols(dir),
            "[labels]\r\n"
            "7e:0010 RAMVAR\r\n"
            "ff:ffff TOP\r\n"
            "00:0000 ZERO\r\n"
            "00:8000 START\r\n"
            "01:8000 FAR\r\n"
            "01:8001 DONE_HERE_WITH_A_L\r\n");
  // The duplicate is reported as before; nothing else changes.
  EXPECT_NE(plain.errors.find("ERROR in line 9: Duplicate label START"), std::string::npos);
  EXPECT_TRUE(withSymbols.object == plain.object);
  EXPECT_TRUE(withSymbols.rom == plain.rom);
  EXPECT_EQ(withSymbols.errors, plain.errors);
  EXPECT_EQ(withSymbols.result.out, plain.result.out);
}

// An empty table still gives the file, replacing the symbols of an older
// build; the label file, which needs a label, is not written.
TEST(SymbolFile, EmptyTable) {
  TempDir dir;
  dir.write("prog.sym", "[labels]\r\n00:8000 OLD\r\n");
  assemble(dir, "-$D", " NOP\r\n");
  EXPECT_EQ(readSymbols(dir), "[labels]\r\n");
  EXPECT_FALSE(dir.exists("prog.lab"));
}

TEST(SymbolFile, WithTheLabelFile) {
  TempDir dir;
  assemble(dir, "-d$", "LOOP NOP\r\n");
  EXPECT_EQ(dir.read("prog.lab"), "LOOP             = 0008000\r\n");
  EXPECT_EQ(readSymbols(dir), "[labels]\r\n00:8000 LOOP\r\n");
}

TEST(SymbolFile, FailuresEndTheRun) {
  struct FaultCase {
    const char* name;
    bool folder;  // else a link to /dev/full
    int status;
    std::string message;
  };
  const FaultCase cases[] = {
      {"a folder", true, 2, "QUORBEL: cannot create prog.sym: " + std::string(std::strerror(EISDIR))},
      {"a link to /dev/full", false, 5, "QUORBEL: cannot write prog.sym: " + std::string(std::strerror(ENOSPC))},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("prog.asm", "LOOP NOP\r\n");
    if (c.folder)
      ASSERT_EQ(::mkdir(dir.file("prog.sym").c_str(), 0755), 0);
    else
      ASSERT_EQ(::symlink("/dev/full", dir.file("prog.sym").c_str()), 0);
    RunResult r = runQuorbel(dir.path(), {"-$d", "prog"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, r.err.find_first_of("\r\n")), c.message);
    // The label file, written first, is not put in place after the stop.
    EXPECT_FALSE(dir.exists("prog.lab"));
  }
}

// A source named like its own symbol file is never overwritten by it.
TEST(SymbolFile, NeverOverwritesTheSource) {
  TempDir dir;
  dir.write("prog.sym", "LOOP NOP\r\n");
  RunResult r = runQuorbel(dir.path(), {"-d", "prog.sym"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find_first_of("\r\n")), "QUORBEL: cannot create prog.sym: it is the source file");
  EXPECT_EQ(dir.read("prog.sym"), "LOOP NOP\r\n");
  EXPECT_EQ(runQuorbel(dir.path(), {"prog.sym"}).status, 0) << "without D the name is free";
}

}  // namespace
