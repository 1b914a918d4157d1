// Option D writes the symbol file for debuggers ("[labels]", then
// "bb:aaaa NAME" for every label that is an address). Without it every output
// stays as it is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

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
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  run.object = dir.read("prog.obj");
  run.rom = dir.read("prog.smc");
  run.errors = dir.read("prog.err");
  return run;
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
    // The label file comes first and is complete.
    EXPECT_EQ(dir.read("prog.lab"), "LOOP             = 0008000\r\n");
  }
}

}  // namespace
