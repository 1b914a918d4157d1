// Option D writes the symbol file for debuggers ("[labels]", then
// "bb:aaaa NAME" for every label that is an address, then the source files
// and the line of every statement that put bytes); option C puts the
// cartridge checksum and its complement and the ROM size into the header.
// Without them every output stays as it is.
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
constexpr size_t kRomSize = 0x7FD7, kComplement = 0x7FDC, kChecksum = 0x7FDE;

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
// the checksum fields, which hold a checksum of the image and its complement,
// and in the ROM size byte: $0B without C, with C the smallest n for which
// 2^n KiB holds the image.
void expectChecksummed(const Outputs& plain, const Outputs& summed, unsigned romSizeCode) {
  ASSERT_EQ(summed.object.size(), plain.object.size());
  ASSERT_GE(summed.object.size(), kBank);
  EXPECT_EQ(byteAt(plain.object, kRomSize), 0x0Bu);
  EXPECT_EQ(byteAt(summed.object, kRomSize), romSizeCode);
  std::string masked = summed.object;
  masked.replace(kComplement, 4, plain.object.substr(kComplement, 4));
  masked[kRomSize] = plain.object[kRomSize];
  EXPECT_TRUE(masked == plain.object) << "bytes other than the checksum fields changed";
  EXPECT_TRUE(summed.rom.size() == summed.object.size() + 512 && summed.rom.substr(512) == summed.object &&
              summed.rom.substr(0, 512) == plain.rom.substr(0, 512))
      << "the ROM image is not the copier header and the object file";
  unsigned complement = wordAt(summed.object, kComplement), checksum = wordAt(summed.object, kChecksum);
  EXPECT_EQ(complement + checksum, 0xFFFFu);
  EXPECT_EQ(checksum, consoleSum(summed.object));
}

TEST(Checksum, ImagesOfManySizes) {
  struct SizeCase {
    size_t dataBytes;  // the program: a BIN file of that many bytes
    size_t banks;      // of the padded image
    unsigned romSizeCode;
  };
  // 2^5 KiB is one bank; a program of whole banks gains one more.
  const SizeCase cases[] = {{kBank - 100, 1, 5},   {kBank, 2, 6},           {2 * kBank - 100, 2, 6},
                            {2 * kBank, 3, 7},     {3 * kBank - 100, 3, 7}, {4 * kBank - 100, 4, 7},
                            {4 * kBank, 5, 8},     {7 * kBank - 100, 7, 8}, {300 * kBank - 100, 300, 14},
                            {512 * kBank, 513, 15}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.dataBytes) + " bytes");
    TempDir dir;
    dir.write("DATA.BIN", noise(c.dataBytes));
    const std::string source = " BIN DATA.BIN\r\n";
    Outputs plain = assemble(dir, "", source);
    Outputs summed = assemble(dir, "-c", source);
    ASSERT_EQ(summed.object.size(), c.banks * kBank);
    expectChecksummed(plain, summed, c.romSizeCode);
  }
}

// An empty program: the header fields and the padding's $80, which the reset
// vector's high byte replaces, are the only bytes that are not zero.
TEST(Checksum, EmptyProgramSpelledOut) {
  TempDir dir;
  Outputs plain = assemble(dir, "", "");
  Outputs summed = assemble(dir, "-C", "");
  // "TARNOVIQ" 628, 12 spaces 384, "0" 48, ROM size 5 (one bank: 32 KiB),
  // country 1, version 0, reset vector $80, the fields FF FF 00 00 510:
  // 1704 = $06A8.
  EXPECT_EQ(hexOf(summed.object.substr(kComplement, 4)), "57 F9 A8 06");
  expectChecksummed(plain, summed, 5);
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
  expectChecksummed(plain, summed, 5);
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
  // Each name as its first definition wrote it; the CRC-32 is zlib.crc32's
  // of the source.
  EXPECT_EQ(readSymbols(dir),
            "[labels]\r\n"
            "7e:0010 RAMVAR\r\n"
            "ff:ffff TOP\r\n"
            "00:0000 ZERO\r\n"
            "00:8000 start\r\n"
            "01:8000 far\r\n"
            "01:8001 Done_Here_With_A_Long_Name\r\n"
            "\r\n"
            "[source files]\r\n"
            "0000 4912cadb prog.asm\r\n"
            "\r\n"
            "[addr-to-line mapping]\r\n"
            "00:8000 0000:00000006\r\n"
            "00:8001 0000:00000007\r\n"
            "00:8002 0000:00000008\r\n"
            "00:8004 0000:00000009\r\n"
            "00:8005 0000:0000000a\r\n"
            "01:8000 0000:0000000b\r\n"
            "01:8001 0000:0000000c\r\n");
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
  EXPECT_EQ(readSymbols(dir),
            "[labels]\r\n\r\n[source files]\r\n0000 ab1db335 prog.asm\r\n\r\n"
            "[addr-to-line mapping]\r\n00:8000 0000:00000001\r\n");
  EXPECT_FALSE(dir.exists("prog.lab"));
}

TEST(SymbolFile, WithTheLabelFile) {
  TempDir dir;
  assemble(dir, "-d$", "LOOP NOP\r\n");
  EXPECT_EQ(dir.read("prog.lab"), "LOOP             = 0008000\r\n");
  EXPECT_EQ(readSymbols(dir),
            "[labels]\r\n00:8000 LOOP\r\n\r\n[source files]\r\n0000 af9068ee prog.asm\r\n\r\n"
            "[addr-to-line mapping]\r\n00:8000 0000:00000001\r\n");
}

// A program of three files. The source files: the source, then each
// INCLUDE file once, in the order first opened, with the CRC-32 of all its
// bytes (zlib.crc32: the byte order mark and the text after Ctrl-Z count),
// an empty file too; BIN files are no source files. The mapping: each
// statement that put bytes (an instruction, DCB, DS, BIN, PAD), at its
// location at its start, with its file and its line in that file; EQU, "=",
// INCLUDE, a comment and "DS 0" put none.
TEST(SymbolFile, SourceFilesAndLinesOfEachStatement) {
  const std::string source =
      "RamBuffer EQU $7E2000\r\n"
      "Start:   LDA #$01\r\n"
      " INCLUDE \"sub/Part.inc\"\r\n"
      " DCB 1,2\r\n"
      "Main_Loop_With_A_Long_Name BRA Main_Loop_With_A_Long_Name\r\n"
      " PAD\r\n"
      "farAway NOP\r\n"
      " INCLUDE sub/empty.inc\r\n"
      "Count_Of_Things_Total = 5\r\n"
      " NOP\r\n";
  const std::string part =
      "\xEF\xBB\xBF"
      "CopyLoop: NOP\r\n"
      " ; a comment line\r\n"
      " DS 3\r\n"
      " BIN Data.bin\r\n"
      " DS 0\r\n"
      "\x1A NOP after the end of the text\r\n";
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  dir.write("sub/Part.inc", part);
  dir.write("sub/empty.inc", "");
  dir.write("sub/Data.bin", "wxyz");
  Outputs plain = assemble(dir, "", source);
  Outputs withSymbols = assemble(dir, "-D", source);
  EXPECT_EQ(withSymbols.errors, plain.errors);
  EXPECT_TRUE(withSymbols.rom == plain.rom);
  EXPECT_EQ(readSymbols(dir),
            "[labels]\r\n"
            "7e:2000 RamBuffer\r\n"
            "00:8000 Start\r\n"
            "00:8002 CopyLoop\r\n"
            "00:800c Main_Loop_With_A_Long_Name\r\n"
            "01:8000 farAway\r\n"
            "00:0005 Count_Of_Things_Total\r\n"
            "\r\n"
            "[source files]\r\n"
            "0000 472084e4 prog.asm\r\n"
            "0001 46a09651 sub/Part.inc\r\n"
            "0002 00000000 sub/empty.inc\r\n"
            "\r\n"
            "[addr-to-line mapping]\r\n"
            "00:8000 0000:00000002\r\n"
            "00:8002 0001:00000001\r\n"
            "00:8003 0001:00000003\r\n"
            "00:8006 0001:00000004\r\n"
            "00:800a 0000:00000004\r\n"
            "00:800c 0000:00000005\r\n"
            "00:800e 0000:00000006\r\n"
            "01:8000 0000:00000007\r\n"
            "01:8001 0000:0000000a\r\n");
}

// A file included twice is listed once; a file included from a folder is
// listed under the path it was opened by, beside the file that names it. The
// source is longer than one block of the CRC's reading (44,846 bytes).
TEST(SymbolFile, EachFileOnceUnderItsPath) {
  std::string source = " INCLUDE sub/a.inc\r\n INCLUDE sub/a.inc\r\n NOP\r\n";
  for (int i = 0; i < 700; ++i) source += "; " + std::string(60, 'x') + "\r\n";
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  dir.write("sub/a.inc", " INCLUDE b.inc\r\n DCB 7\r\n");
  dir.write("sub/b.inc", " NOP\r\n");
  assemble(dir, "-d", source);
  EXPECT_EQ(readSymbols(dir),
            "[labels]\r\n"
            "\r\n"
            "[source files]\r\n"
            "0000 101e5934 prog.asm\r\n"
            "0001 ffec4af9 sub/a.inc\r\n"
            "0002 ab1db335 sub/b.inc\r\n"
            "\r\n"
            "[addr-to-line mapping]\r\n"
            "00:8000 0002:00000001\r\n"
            "00:8001 0001:00000002\r\n"
            "00:8002 0002:00000001\r\n"
            "00:8003 0001:00000002\r\n"
            "00:8004 0000:00000003\r\n");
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
