// Output files that cannot be created, written or reopened end the run at
// once with "QUORBEL: cannot <operation> <file>: <reason>" on standard error
// and the exit status of the operation (2 create, 3 open, 5 write); nothing
// is written after it, and the files written before it stay.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
  missingFolder,   // a link into a folder that does not exist
  readOnlyFolder,  // the folder is read-only; the other outputs exist and may be replaced
  readOnlyFile,    // the file exists and is read-only
  noPermissions,   // created with no permission at all (mask 0777), so it cannot be reopened
};

bool needsUnprivilegedUser(Fault f) {
  return f == Fault::readOnlyFolder || f == Fault::readOnlyFile || f == Fault::noPermissions;
}

// What a file that the test lays out holds before the run.
const std::string kOld = "old";

// Lays out the fault for `target` in `dir`.
void makeFault(const TempDir& dir, const std::string& target, Fault fault) {
  std::string path = dir.file(target);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  switch (fault) {
    case Fault::devFull: ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0); break;
    case Fault::folderInWay: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
    case Fault::missingFolder: ASSERT_EQ(::symlink((dir.file("gone") + "/" + target).c_str(), path.c_str()), 0); break;
    case Fault::readOnlyFolder:
      for (const char* other : kOutputs) {
        if (other == target) continue;
        dir.write(other, kOld);
        ASSERT_EQ(::chmod(dir.file(other).c_str(), 0666), 0);
      }
      ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
      break;
    case Fault::readOnlyFile:
      dir.write(target, kOld);
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
      ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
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
  std::string screenEnd;            // how the screen output ends
  std::vector<const char*> absent;  // outputs the run does not make (laid out ones: not touched)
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
      {err, Fault::devFull,        kWrite,  "write",  ENOSPC, range,  {lab}},
      {err, Fault::folderInWay,    kCreate, "create", EISDIR, banner, {lst, obj, smc, lab}},
      {err, Fault::missingFolder,  kCreate, "create", ENOENT, banner, {lst, obj, smc, lab}},
      {err, Fault::readOnlyFolder, kCreate, "create", EACCES, banner, {err, lst, obj, smc, lab}},
      {err, Fault::readOnlyFile,   kCreate, "create", EACCES, banner, {lst, obj, smc, lab}},
      {lst, Fault::devFull,        kWrite,  "write",  ENOSPC, range,  {lab}},
      {lst, Fault::folderInWay,    kCreate, "create", EISDIR, banner, {obj, smc, lab}},
      {lst, Fault::missingFolder,  kCreate, "create", ENOENT, banner, {obj, smc, lab}},
      {lst, Fault::readOnlyFolder, kCreate, "create", EACCES, banner, {lst, obj, smc, lab}},
      {lst, Fault::readOnlyFile,   kCreate, "create", EACCES, banner, {obj, smc, lab}},
      {obj, Fault::devFull,        kWrite,  "write",  ENOSPC, pass2,  {smc, lab}},
      // Nothing is written to the object in pass 2: the padding of the ROM
      // image builder is the first write that fails.
      {obj, Fault::devFull,        kWrite,  "write",  ENOSPC, pass2,  {smc, lab}, ""},
      {obj, Fault::folderInWay,    kCreate, "create", EISDIR, pass2,  {smc, lab}},
      {obj, Fault::missingFolder,  kCreate, "create", ENOENT, pass2,  {smc, lab}},
      {obj, Fault::readOnlyFolder, kCreate, "create", EACCES, pass2,  {obj, smc, lab}},
      {obj, Fault::readOnlyFile,   kCreate, "create", EACCES, pass2,  {smc, lab}},
      {obj, Fault::noPermissions,  kOpen,   "open",   EACCES, pass2,  {smc, lab}},
      {smc, Fault::devFull,        kWrite,  "write",  ENOSPC, pass2,  {lab}},
      {smc, Fault::folderInWay,    kCreate, "create", EISDIR, pass2,  {lab}},
      {smc, Fault::missingFolder,  kCreate, "create", ENOENT, pass2,  {lab}},
      {smc, Fault::readOnlyFolder, kCreate, "create", EACCES, pass2,  {smc, lab}},
      {smc, Fault::readOnlyFile,   kCreate, "create", EACCES, pass2,  {lab}},
      {lab, Fault::devFull,        kWrite,  "write",  ENOSPC, range,  {}},
      {lab, Fault::folderInWay,    kCreate, "create", EISDIR, range,  {}},
      {lab, Fault::missingFolder,  kCreate, "create", ENOENT, range,  {}},
      {lab, Fault::readOnlyFolder, kCreate, "create", EACCES, range,  {lab}},
      {lab, Fault::readOnlyFile,   kCreate, "create", EACCES, range,  {}},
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
    for (const char* name : c.absent) {
      if (c.fault == Fault::readOnlyFolder && name != c.target)
        EXPECT_EQ(dir.read(name), kOld) << name << " was replaced after the failure";
      else
        EXPECT_FALSE(dir.exists(name)) << name;
    }
    if (c.fault == Fault::readOnlyFile) {
      EXPECT_EQ(dir.read(c.target), kOld);
    }
    EXPECT_EQ(dir.read("prog.asm"), c.source);
    // When the error log was made, it holds what the screen showed, nothing lost.
    if (c.target != err && c.target != lst) {
      std::string log = dir.read("prog.err");
      EXPECT_EQ(log.rfind("Pass 0", 0), 0u) << log;
      EXPECT_NE(r.out.find(log), std::string::npos) << "screen:\n" << r.out << "\nlog:\n" << log;
    }
  }
  if (skipped > 0) GTEST_SKIP() << skipped << " cases need a user without root's rights";
}

// The error log and the listing file hold what was written before the
// failure: here up to the pass text of pass 2.
TEST(FileFaults, FilesWrittenBeforeAFailureStay) {
  TempDir dir;
  dir.write("prog.asm", " NOP\r\n");
  ASSERT_EQ(::mkdir(dir.file("prog.smc").c_str(), 0755), 0);
  RunResult r = runQuorbel(dir.path(), {"-l", "prog"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(dir.read("prog.err"),
            "Pass 0: 1 Lines, 0 Errors, 0 Labels\r\nPass 1: 1 Lines, 0 Errors, 0 Labels\r\nPass 2");
  EXPECT_EQ(dir.read("prog.lst"), "     1 008000  EA                            NOP                    \r\n");
  EXPECT_EQ(hexOf(dir.read("prog.obj").substr(0, 1)), "EA");
}

TEST(FileFaults, OutputInsideAMissingFolder) {
  TempDir dir;
  RunResult r = runQuorbel(dir.path(), {"nowhere/prog.asm"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(errorLine(r), std::string("QUORBEL: cannot create nowhere/prog.err: ") + std::strerror(ENOENT));
  EXPECT_EQ(r.out, kBanner);
}

}  // namespace
