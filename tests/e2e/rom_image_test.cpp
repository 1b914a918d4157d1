// The ROM image after pass 2: the object file padded to whole banks with the
// header fields written into it, and the ROM image as the 512-byte copier
// header followed by that padded object file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::string pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 29 + 3) & 0xFF);
  return s;
}

// Where two byte strings first differ, for a readable failure.
std::string firstDifference(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i])
      return "first difference at offset " + std::to_string(i) + ": " + hexOf(a.substr(i, 1)) + " instead of " +
             hexOf(b.substr(i, 1));
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

struct Header {
  std::string title = "TARNOVIQ";
  int country = 1, version = 1;
  long origin = 0x008000;
};

// The padded object file that the rules give for the bytes a program wrote.
std::string paddedObject(const std::string& written, const Header& h) {
  std::string block(32768, '\0');
  block[0x7FFD] = '\x80';
  size_t from = written.size() % 32768;
  std::string object = written + block.substr(from);
  std::string title = h.title;
  while (title.size() < 20) title += ' ';
  title += '0';
  object.replace(0x7FC0, 21, title.substr(0, 21));
  object[0x7FD7] = '\x0B';
  object[0x7FD9] = static_cast<char>(h.country);
  object[0x7FDB] = static_cast<char>((h.version - 1) & 0xFF);
  object[0x7FFC] = static_cast<char>(h.origin & 0xFF);
  object[0x7FFD] = static_cast<char>((h.origin >> 8) & 0xFF);
  return object;
}

TEST(RomImage, PaddingAndCopierHeader) {
  struct SizeCase {
    size_t written;
    size_t appended;
    size_t padded;
    int lastButTwo;  // byte at offset P - 3; -1: the object's own byte
    int unitsByte;   // copier header byte 0
  };
  const SizeCase cases[] = {
      {0, 32768, 32768, 0x80, 4},          // the reset vector's high byte
      {100, 32668, 32768, 0x80, 4},        // the reset vector's high byte
      {32768, 32768, 65536, 0x80, 8},      // the padding's $80
      {40000, 25536, 65536, 0x80, 8},      // the padding's $80
      {65534, 2, 65536, -1, 8},            // the object's own byte
      {2097152, 32768, 2129920, 0x80, 4},  // 65 banks, 260 units, modulo 256
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.written) + " bytes written");
    TempDir dir;
    std::string written = pattern(c.written);
    dir.write("DATA.BIN", written);
    Assembled out = assemble(dir, c.written ? " BIN DATA.BIN\r\n" : "");
    expectCompleted(out);
    ASSERT_EQ(out.obj.size(), c.padded);
    ASSERT_EQ(c.written + c.appended, c.padded);
    int lastButTwo = static_cast<unsigned char>(out.obj[c.padded - 3]);
    EXPECT_EQ(lastButTwo, c.lastButTwo >= 0 ? c.lastButTwo : static_cast<unsigned char>(written[c.padded - 3]));
    std::string expected = paddedObject(written, Header());
    EXPECT_TRUE(out.obj == expected) << firstDifference(out.obj, expected);
    ASSERT_EQ(out.smc.size(), c.padded + 512);
    std::string copier(512, '\0');
    copier[0] = static_cast<char>(c.unitsByte);
    EXPECT_EQ(hexOf(out.smc.substr(0, 3)), hexOf(copier.substr(0, 3)));
    EXPECT_TRUE(out.smc.substr(0, 512) == copier) << "copier header: " << firstDifference(out.smc, copier);
    EXPECT_TRUE(out.smc.substr(512) == out.obj) << "ROM image after its header and the object file differ";
  }
}

TEST(RomImage, HeaderFields) {
  struct FieldCase {
    const char* name;
    std::string source;
    Header header;
  };
  const FieldCase cases[] = {
      {"defaults", " NOP\r\n", {}},
      {"short title", " NAM MY GAME\r\n", {"MY GAME", 1, 1, 0x8000}},
      {"title of 20 characters", " NAM ABCDEFGHIJKLMNOPQRST\r\n", {"ABCDEFGHIJKLMNOPQRST", 1, 1, 0x8000}},
      {"title of 25 characters", " NAM ABCDEFGHIJKLMNOPQRSTUVWXY\r\n", {"ABCDEFGHIJKLMNOPQRSTU", 1, 1, 0x8000}},
      {"title keeps its case", " nam My Game\r\n", {"My Game", 1, 1, 0x8000}},
      {"empty title", " NAM\r\n", {"", 1, 1, 0x8000}},
      {"the last NAM decides", " NAM FIRST\r\n NAM SECOND\r\n", {"SECOND", 1, 1, 0x8000}},
      {"version 3", " VER 3\r\n", {"TARNOVIQ", 1, 3, 0x8000}},
      {"version 0", " VER 0\r\n", {"TARNOVIQ", 1, 0, 0x8000}},
      {"country 2", " COU 2\r\n", {"TARNOVIQ", 2, 1, 0x8000}},
      {"country $0D and version $12", " COU $0D\r\n VER $12\r\n", {"TARNOVIQ", 0x0D, 0x12, 0x8000}},
      {"origin $00C123", " ORG $C123\r\n NOP\r\n", {"TARNOVIQ", 1, 1, 0x00C123}},
      {"origin $018000", " ORG $018000\r\n NOP\r\n", {"TARNOVIQ", 1, 1, 0x018000}},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Assembled out = assemble(dir, c.source);
    expectCompleted(out);
    std::string written = c.source.find(" NOP\r\n") != std::string::npos ? "\xEA" : "";
    std::string expected = paddedObject(written, c.header);
    EXPECT_TRUE(out.obj == expected) << firstDifference(out.obj, expected);
    EXPECT_TRUE(out.smc.size() == expected.size() + 512 && out.smc.substr(512) == expected)
        << "ROM image after its header and the object file differ";
  }
  // The published values of the cases above, spelled out.
  TempDir dir;
  Assembled out = assemble(dir, " NAM MY GAME\r\n VER 0\r\n ORG $C123\r\n");
  expectCompleted(out);
  EXPECT_EQ(out.obj.substr(0x7FC0, 21), "MY GAME" + std::string(13, ' ') + "0");
  EXPECT_EQ(hexOf(out.obj.substr(0x7FD7, 5)), "0B 00 01 00 FF");
  EXPECT_EQ(hexOf(out.obj.substr(0x7FFC, 2)), "23 C1");
}

// A program that fills $00FFC0 to $00FFFF itself keeps its bytes there,
// except at the fields.
TEST(RomImage, ProgramBytesUnderTheHeaderFields) {
  std::string source = " DS $7FC0\r\n";
  std::string own;
  for (int line = 0; line < 4; ++line) {
    source += " DCB ";
    for (int i = 0; i < 16; ++i) {
      int value = 0xC0 + line * 16 + i;
      char item[8];
      std::snprintf(item, sizeof item, "%s$%02X", i ? "," : "", value);
      source += item;
      own.push_back(static_cast<char>(value));
    }
    source += "\r\n";
  }
  TempDir dir;
  Assembled out = assemble(dir, source);
  expectCompleted(out);
  ASSERT_EQ(out.obj.size(), 65536u);
  std::string expected = own;
  auto field = [&](int offset, const std::string& bytes) { expected.replace(offset - 0x7FC0, bytes.size(), bytes); };
  field(0x7FC0, "TARNOVIQ" + std::string(12, ' ') + "0");
  field(0x7FD7, "\x0B");
  field(0x7FD9, "\x01");
  field(0x7FDB, std::string(1, '\0'));
  field(0x7FFC, std::string("\x00\x80", 2));
  EXPECT_EQ(hexOf(out.obj.substr(0x7FC0, 64)), hexOf(expected));
  EXPECT_EQ(hexOf(out.smc.substr(512 + 0x7FC0, 64)), hexOf(expected));
  // Bytes between the fields, by name: map mode, cartridge type, RAM size,
  // maker, checksums, the vectors other than the reset vector.
  for (int offset : {0x7FD5, 0x7FD6, 0x7FD8, 0x7FDA, 0x7FDC, 0x7FDF, 0x7FE0, 0x7FEA, 0x7FFB, 0x7FFE, 0x7FFF})
    EXPECT_EQ(static_cast<unsigned char>(out.obj[offset]), 0xC0 + (offset - 0x7FC0)) << "offset " << offset;
  // The second block is the padding with its $80.
  EXPECT_EQ(static_cast<unsigned char>(out.obj[65536 - 3]), 0x80);
}

}  // namespace
