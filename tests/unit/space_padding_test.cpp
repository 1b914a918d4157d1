// DSB / DS.B / DS, DSW / DS.W, PAD and BIN: the bytes they write to the
// object file in pass 2, the location they leave, and their messages, which
// pass 1 repeats without writing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "labels/label_table.h"
#include "support/test_support.h"

namespace {

const std::string kBufferBytes = "Data buffer area cannot exceed 32768 bytes";
const std::string kBufferWords = "Data buffer area cannot exceed 32768 words";

// Runs the tests of one case inside a folder, so that BIN finds its files by
// their bare names.
class InFolder {
 public:
  explicit InFolder(const TempDir& dir) {
    char buf[4096];
    old_ = ::getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(::chdir(dir.path().c_str()), 0);
  }
  ~InFolder() { (void)!::chdir(old_.c_str()); }

 private:
  std::string old_;
};

struct Outcome {
  int32_t listed = -1;  // location right after the statement (the listing's column), pass 2 only
  int32_t next = 0;     // location of the next statement
  std::vector<std::string> messages;
  std::string object;  // what pass 2 wrote
};

// One statement at `location` in the given pass, with the advance that ends
// every line (size added, bit 15 forced on). In pass 2 its listing line is
// saved, for the location it shows.
Outcome runStatement(AssemblerFixture& fx, const TempDir& dir, const std::string& line, int32_t location, int pass) {
  Outcome out;
  if (pass == 2) {
    state.run.objectFile.create(dir.file("test.obj"));
    state.run.listingFile.create(dir.file("test.lst"));
    state.run.optSaveListing = true;
  }
  state.pass.location = location;
  out.messages = fx.statement(line, pass);
  out.next = state.pass.location;
  if (pass == 2) {
    EXPECT_FALSE(state.line.emitCode && state.line.size > 0) << "bytes left for the per-line output";
    state.run.objectFile.close();
    state.run.listingFile.close();
    state.run.optSaveListing = false;
    placeOutputs();
    out.object = dir.read("test.obj");
    // "     0 008000  ...": the line number, then the location in six digits.
    std::string listing = dir.read("test.lst");
    EXPECT_GE(listing.size(), 13u) << listing;
    if (listing.size() >= 13) out.listed = static_cast<int32_t>(std::stol(listing.substr(7, 6), nullptr, 16));
  }
  return out;
}

struct SpaceCase {
  const char* line;
  int32_t before;
  int32_t zeros;  // zero bytes written in pass 2
  int32_t listed;
  int32_t next;
  std::string message;
};

TEST(SpacePadding, ReservationsAndPadding) {
  const SpaceCase cases[] = {
      {" DS 0", 0x008000, 0, 0x008000, 0x008000, ""},
      {" DSB 32768", 0x008000, 32768, 0x010000, 0x018000, ""},
      {" DSB 32769", 0x008000, 0, 0x008000, 0x008000, kBufferBytes},
      {" DS -1", 0x008000, 0, 0x008000, 0x008000, kBufferBytes},
      {" DS 16", 0x00FFF8, 16, 0x010008, 0x018008, ""},
      {" DS.B 5", 0x008010, 5, 0x008015, 0x008015, ""},
      {" ds $10", 0x008000, 16, 0x008010, 0x008010, ""},
      {" DSW 3", 0x008000, 6, 0x008006, 0x008006, ""},
      {" DS.W 2", 0x008000, 4, 0x008004, 0x008004, ""},
      {" DSW 32769", 0x008000, 0, 0x008000, 0x008000, kBufferWords},
      {" DSW -1", 0x008000, 0, 0x008000, 0x008000, kBufferWords},
      // Across one bank end the plain sum, then bit 15.
      {" DSW 20000", 0x00C000, 40000, 0x015C40, 0x01DC40, ""},
      {" DSW 16384", 0x00FFFE, 32768, 0x017FFE, 0x01FFFE, ""},
      // Across two bank ends: the byte after the space.
      {" DSW 32768", 0x008000, 65536, 0x028000, 0x028000, ""},
      {" DSW 30000", 0x00C000, 60000, 0x02AA60, 0x02AA60, ""},
      {" DSW 32768", 0x00FFFF, 65536, 0x02FFFF, 0x02FFFF, ""},
      {" PAD $9000", 0x008123, 0x0EDD, 0x009000, 0x009000, ""},
      {" PAD $9000", 0x00A000, 0x6000 + 0x1000, 0x019000, 0x019000, ""},
      {" PAD $9000", 0x009000, 0, 0x009000, 0x009000, ""},
      {" PAD $FFFF", 0x018000, 0x7FFF, 0x01FFFF, 0x01FFFF, ""},
      {" PAD $8000", 0x008000, 0, 0x008000, 0x008000, ""},
      {" PAD $7fff", 0x008123, 0x7EDD, 0x008123, 0x018000, "Illegal PAD operand $7FFF, padding to next bank."},
      {" PAD $10000", 0x008000, 0x8000, 0x008000, 0x018000, "Illegal PAD operand $10000, padding to next bank."},
      {" PAD", 0x008123, 0x7EDD, 0x008123, 0x018000, ""},
      {" PAD", 0x018000, 32768, 0x018000, 0x028000, ""},
      {" PAD", 0xFF9000, 0x7000, 0xFF9000, 0x008000, ""},
      {"X PADDING", 0x008123, 0x7EDD, 0x008123, 0x018000, ""},
      // Bit 15 clear (an origin in the lower half of a bank): counted as if set.
      {" PAD", 0x001000, 0x7000, 0x001000, 0x018000, ""},
      {" PAD $9800", 0x001000, 0x0800, 0x009800, 0x009800, ""},
      {" PAD $8800", 0x001000, 0x7800, 0x018800, 0x018800, ""},
  };
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.before));
    AssemblerFixture fx;
    TempDir dir;
    std::vector<std::string> expected;
    if (!c.message.empty()) expected.push_back(c.message);
    Outcome one = runStatement(fx, dir, c.line, c.before, 1);
    EXPECT_EQ(one.next, c.next) << "pass 1";
    EXPECT_EQ(one.messages, expected) << "pass 1";
    Outcome two = runStatement(fx, dir, c.line, c.before, 2);
    EXPECT_EQ(two.listed, c.listed);
    EXPECT_EQ(two.next, c.next);
    EXPECT_EQ(two.messages, expected);
    EXPECT_EQ(two.object.size(), static_cast<size_t>(c.zeros));
    EXPECT_EQ(two.object.find_first_not_of('\0'), std::string::npos) << "a byte that is not zero";
  }
}

std::string pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + 1) & 0xFF);
  return s;
}

struct BinaryCase {
  const char* line;
  const char* fileName;  // the file that exists, or nullptr
  size_t fileSize;
  int32_t before;
  int32_t next;
  std::string message;
};

TEST(SpacePadding, BinaryInclusion) {
  const BinaryCase cases[] = {
      {" BIN GFX.BIN", "GFX.BIN", 100, 0x008000, 0x008064, ""},
      {" BIN GFX.BIN", "GFX.BIN", 32768, 0x00C000, 0x01C000, ""},
      {" BIN GFX.BIN", "GFX.BIN", 65536, 0x008000, 0x028000, ""},
      {" BIN GFX.BIN", "GFX.BIN", 0, 0x008000, 0x008000, ""},
      {" BIN MISSING.BIN", nullptr, 0, 0x008000, 0x008000, "Error reading binary file MISSING.BIN"},
      {" BIN", nullptr, 0, 0x008000, 0x008000, "Error reading binary file "},
      // The name as written is tried first, then in upper case.
      {" BIN gfx.bin", "GFX.BIN", 10, 0x008000, 0x00800A, ""},
      {" BIN gfx.bin", "gfx.bin", 10, 0x008000, 0x00800A, ""},
      {" BIN Gfx.Bin", "other.bin", 10, 0x008000, 0x008000, "Error reading binary file Gfx.Bin"},
      // Sizes above a bank that are no multiple of it: the next statement
      // follows the file's last byte.
      {" BIN GFX.BIN", "GFX.BIN", 40000, 0x008000, 0x019C40, ""},
      {" BIN GFX.BIN", "GFX.BIN", 40000, 0x00C000, 0x01DC40, ""},
      {" BIN GFX.BIN", "GFX.BIN", 65536 + 100, 0x00C000, 0x02C064, ""},
      {"X BINARY GFX.BIN", "GFX.BIN", 3, 0x008000, 0x008003, ""},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " with " + (c.fileName ? c.fileName : "no file") + " of " +
                 std::to_string(c.fileSize) + " at " + std::to_string(c.before));
    AssemblerFixture fx;
    TempDir dir;
    InFolder inside(dir);
    std::string content = pattern(c.fileSize);
    if (c.fileName) dir.write(c.fileName, content);
    std::vector<std::string> expected;
    if (!c.message.empty()) expected.push_back(c.message);
    Outcome one = runStatement(fx, dir, c.line, c.before, 1);
    EXPECT_EQ(one.next, c.next) << "pass 1";
    EXPECT_EQ(one.messages, expected) << "pass 1";
    Outcome two = runStatement(fx, dir, c.line, c.before, 2);
    EXPECT_EQ(two.listed, c.before);
    EXPECT_EQ(two.next, c.next);
    EXPECT_EQ(two.messages, expected);
    EXPECT_EQ(two.object.size(), c.message.empty() ? content.size() : 0);
    EXPECT_TRUE(two.object == (c.message.empty() ? content : "")) << "the object differs from the file";
  }
}

TEST(SpacePadding, FolderIsNoBinaryFile) {
  AssemblerFixture fx;
  TempDir dir;
  InFolder inside(dir);
  ASSERT_EQ(::mkdir("DATA", 0755), 0);
  EXPECT_EQ(fx.statement(" BIN DATA", 1), std::vector<std::string>{"Error reading binary file DATA"});
  EXPECT_EQ(state.line.size, 0);
}

// A label on a reservation takes its address; on PAD and BIN it is not
// defined at all.
TEST(SpacePadding, LabelsOnTheDirectives) {
  AssemblerFixture fx;
  TempDir dir;
  InFolder inside(dir);
  dir.write("GFX.BIN", "abc");
  state.pass.location = 0x00FFF8;
  fx.statement("RESERVED DS 16", 1);
  int32_t i = findLabel("RESERVED");
  ASSERT_GE(i, 0);
  EXPECT_EQ(labelAt(i).value, 0x00FFF8);
  fx.statement("WORDS DSW 2", 1);
  ASSERT_GE(findLabel("WORDS"), 0);
  fx.statement("FILL PAD $9000", 1);
  fx.statement("FILL2 PAD", 1);
  fx.statement("PICTURE BIN GFX.BIN", 1);
  EXPECT_LT(findLabel("FILL"), 0);
  EXPECT_LT(findLabel("FILL2"), 0);
  EXPECT_LT(findLabel("PICTURE"), 0);
}

}  // namespace
