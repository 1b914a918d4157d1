// Output files that cannot be created, written or reopened end the run at
// once with "QUORBEL: cannot <operation> <file>: <reason>" on standard error
// and the exit status of the operation (2 create, 3 open, 5 write); no
// output is put in place, and the files of the final names stay as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/unprivileged_copy.h"

namespace {

constexpr int kCreate = 2, kOpen = 3, kWrite = 5;

// A program with a label (for the label file) and seven bytes.
const char* const kProgram = "START LDA #$01\r\n STA $2100\r\n BRA START\r\n";

// The five output files, in the order in which a run creates them.
const char* const kOutputs[] = {"prog.err", "prog.lst", "prog.obj", "prog.smc", "prog.lab"};

enum class Fault {
  devFull,         // a link to /dev/full
  folderInWay,     // a folder of that name
  readOnlyFolder,  // the folder is read-only; the other outputs exist and may be replaced
  noPermissions,   // created with no permission at all (mask 0777), so it cannot be reopened
};

bool needsUnprivilegedUser(Fault f) { return f == Fault::readOnlyFolder || f == Fault::noPermissions; }

// What a file that the test lays out holds before the run.
const std::string kOld = "old";

// Lays out the fault for `target` in `dir`.
void makeFault(const TempDir& dir, const std::string& target, Fault fault) {
  std::string path = dir.file(target);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  switch (fault) {
    case Fault::devFull: ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0); break;
    case Fault::folderInWay: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
    case Fault::readOnlyFolder:
      for (const char* other : kOutputs) {
        if (other == target) continue;
        dir.write(other, kOld);
        ASSERT_EQ(::chmod(dir.file(other).c_str(), 0666), 0);
      }
      ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
      break;
    case Fault::noPermissions: ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0); break;
  }
}

struct FaultCase {
  const char* target;  // the output file that fails
  Fault fault;
  int status;
  const char* op;
  int errorNumber;
  std::string screenEnd;  // how the screen output ends
  const char* source = kProgram;
};

TEST(FileFaults, UnwritableOutputs) {
  // The screen shows the banner only when the error log or the listing file
  // cannot be created, stops at pass 2's text when the object file or the
  // ROM image fails, and ends with the range line when a file fails at its
  // close or the label file fails.
  const std::string banner = kBanner, pass2 = "Pass 2", range = "008000-008007\r\n\r\n";
  const char *err = "prog.err", *lst = "prog.lst", *obj = "prog.obj", *smc = "prog.smc", *lab = "prog.lab";
  // clang-format off
  const FaultCase cases[] = {
      {err, Fault::devFull,        kWrite,  "write",  ENOSPC, range},
      {err, Fault::folderInWay,    kCreate, "create", EISDIR, banner},
      // A read-only folder takes no temporary: the first output fails.
      {err, Fault::readOnlyFolder, kCreate, "create", EACCES, banner},
      {lst, Fault::devFull,        kWrite,  "write",  ENOSPC, range},
      {lst, Fault::folderInWay,    kCreate, "create", EISDIR, banner},
      {obj, Fault::devFull,        kWrite,  "write",  ENOSPC, pass2},
      // Nothing is written to the object in pass 2: the padding of the ROM
      // image builder is the first write that fails.
      {obj, Fault::devFull,        kWrite,  "write",  ENOSPC, pass2, ""},
      {obj, Fault::folderInWay,    kCreate, "create", EISDIR, pass2},
      {obj, Fault::noPermissions,  kOpen,   "open",   EACCES, pass2},
      {smc, Fault::devFull,        kWrite,  "write",  ENOSPC, pass2},
      {smc, Fault::folderInWay,    kCreate, "create", EISDIR, pass2},
      {lab, Fault::devFull,        kWrite,  "write",  ENOSPC, range},
      {lab, Fault::folderInWay,    kCreate, "create", EISDIR, range},
  };
  // clang-format on
  int skipped = 0;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(std::string(c.target) + ", fault " + std::to_string(static_cast<int>(c.fault)) +
                 (*c.source ? "" : ", empty program"));
    bool unprivileged = needsUnprivilegedUser(c.fault);
    if (unprivileged && !canRunUnprivileged()) {
      ++skipped;
      continue;
    }
    TempDir dir;
    dir.write("prog.asm", c.source);
    makeFault(dir, c.target, c.fault);
    // -L makes the listing file, -$ the label file.
    const std::vector<std::string> args = {"-L$", "prog.asm"};
    mode_t mask = c.fault == Fault::noPermissions ? 0777 : 022;
    RunResult r = unprivileged ? runUnprivileged(dir.path(), args, mask) : runQuorbel(dir.path(), args);
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_LT(r.status, 120) << "the child could not be set up";

    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(errorLine(r),
              std::string("QUORBEL: cannot ") + c.op + " " + c.target + ": " + std::strerror(c.errorNumber));
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line on standard error";
    ASSERT_GE(r.out.size(), c.screenEnd.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.screenEnd.size()), c.screenEnd);
    // The stop puts no output in place: what was laid out stays as it was,
    // nothing else is left (no temporary either).
    Files expected = {{"prog.asm", c.source}};
    if (c.fault == Fault::readOnlyFolder)
      for (const char* other : kOutputs)
        if (other != c.target) expected[other] = kOld;
    if (c.fault == Fault::folderInWay) {
      EXPECT_TRUE(std::filesystem::is_directory(dir.file(c.target)));
      std::filesystem::remove(dir.file(c.target));
    }
    if (c.fault == Fault::devFull) std::filesystem::remove(dir.file(c.target));
    expectFolderHolds(dir.path(), expected);
  }
  if (skipped > 0) GTEST_SKIP() << skipped << " cases need a user without root's rights";
}

// A final name is replaced whole, not written through: a link into a folder
// that does not exist and a read-only file are no failures.
TEST(FileFaults, FinalNamesAreReplacedNotFollowed) {
  TempDir dir;
  dir.write("prog.asm", kProgram);
  ASSERT_EQ(::symlink(dir.file("gone/prog.smc").c_str(), dir.file("prog.smc").c_str()), 0);
  dir.write("prog.obj", kOld);
  ASSERT_EQ(::chmod(dir.file("prog.obj").c_str(), 0444), 0);
  RunResult r = runQuorbel(dir.path(), {"prog.asm"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string object = dir.read("prog.obj");
  EXPECT_EQ(object.size(), 32768u);
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("prog.smc")));
  EXPECT_EQ(dir.read("prog.smc"), object.empty() ? "" : std::string("\x04\0\0", 3) + std::string(509, '\0') + object);
  EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
}

// A fatal stop leaves every file of a final name as it was before the run,
// byte for byte, however far the run got: here up to the ROM image.
TEST(FileFaults, FilesBeforeTheRunStayAfterAStop) {
  TempDir dir;
  dir.write("prog.asm", " NOP\r\n");
  for (const char* name : {"prog.err", "prog.lst", "prog.obj"}) dir.write(name, std::string("old ") + name);
  ASSERT_EQ(::mkdir(dir.file("prog.smc").c_str(), 0755), 0);
  RunResult r = runQuorbel(dir.path(), {"-l", "prog"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(errorLine(r), std::string("QUORBEL: cannot create prog.smc: ") + std::strerror(EISDIR));
  ::rmdir(dir.file("prog.smc").c_str());
  expectFolderHolds(dir.path(), {{"prog.asm", " NOP\r\n"},
                                 {"prog.err", "old prog.err"},
                                 {"prog.lst", "old prog.lst"},
                                 {"prog.obj", "old prog.obj"}});
}

TEST(FileFaults, OutputInsideAMissingFolder) {
  TempDir dir;
  RunResult r = runQuorbel(dir.path(), {"nowhere/prog.asm"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(errorLine(r), std::string("QUORBEL: cannot create nowhere/prog.err: ") + std::strerror(ENOENT));
  EXPECT_EQ(r.out, kBanner);
}

}  // namespace
