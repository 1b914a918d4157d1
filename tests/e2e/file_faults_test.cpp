// Output files that cannot be created, written or reopened end the run at
// once with "QUORBEL: cannot <operation> <file>: <reason>" and the exit
// status of the operation: 2 create, 3 open, 5 write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/unprivileged_copy.h"

namespace {

const std::string kBanner =
    "\r\n\r\nQUORBEL Version 1.05\r\nCross assembler for the 65C816 (SNES, LoROM)\r\nRelease of 22 December "
    "2026\r\n\r\n";

enum class Fault { folder, full };

struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  const char* source;  // of prog.asm
  const char* faulty;  // the output name that is a folder or a link to /dev/full
  Fault fault;
  int status;
  std::string message;    // standard error, without its line end
  std::string screenEnd;  // how the screen output ends
  std::vector<const char*> absent;
};

std::string withoutLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string reason(int error) { return std::strerror(error); }

TEST(FileFaults, UnwritableOutputs) {
  const std::string full = reason(ENOSPC);
  // clang-format off
  const FaultCase cases[] = {
      // Nothing is written to the object in pass 2: the padding of the ROM
      // image builder is the first write that fails.
      {"object is a link to /dev/full, empty program", {"prog"}, "", "prog.obj", Fault::full, 5,
       "QUORBEL: cannot write prog.obj: " + full, "Pass 2", {"prog.smc"}},
  };
  // clang-format on
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("prog.asm", c.source);
    if (c.fault == Fault::folder)
      ASSERT_EQ(::mkdir(dir.file(c.faulty).c_str(), 0755), 0);
    else
      ASSERT_EQ(::symlink("/dev/full", dir.file(c.faulty).c_str()), 0);
    RunResult r = runQuorbel(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(withoutLineEnd(r.err), c.message);
    ASSERT_GE(r.out.size(), c.screenEnd.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.screenEnd.size()), c.screenEnd);
    for (const char* name : c.absent) EXPECT_FALSE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read("prog.asm"), c.source);
  }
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
  EXPECT_EQ(withoutLineEnd(r.err), "QUORBEL: cannot create nowhere/prog.err: " + reason(ENOENT));
  EXPECT_EQ(r.out, kBanner);
}

// Runs the assembler as an unprivileged user, with the given mask for the
// permissions of the files it creates.
RunResult runUnprivileged(const TempDir& dir, const std::vector<std::string>& args, mode_t mask) {
  return runQuorbel(
      dir.path(), args,
      [mask] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return false;
        ::umask(mask);
        return true;
      },
      unprivilegedQuorbel());
}

// The object file is created with no permission at all, so the ROM image
// builder cannot open it again.
TEST(FileFaults, ObjectCannotBeReopened) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to switch to an unprivileged user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  dir.write("prog.asm", " NOP\r\n");
  RunResult r = runUnprivileged(dir, {"prog"}, 0777);
  if (r.status == 122) GTEST_SKIP() << "cannot switch to the user nobody (65534)";
  ASSERT_LT(r.status, 120) << "the child could not be set up";
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(withoutLineEnd(r.err), "QUORBEL: cannot open prog.obj: " + reason(EACCES));
  EXPECT_EQ(r.out.substr(r.out.size() - 6), "Pass 2");
  EXPECT_FALSE(dir.exists("prog.smc"));
}

// Read-only places: root writes anywhere, so these run as an unprivileged
// user.
TEST(FileFaults, ReadOnlyFolderAndFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to switch to an unprivileged user";
  struct ReadOnlyCase {
    const char* name;
    const char* readOnly;  // a file that exists, owned by root, read-only; nullptr: the folder is read-only
    std::vector<std::string> args;
    std::string message;
    std::vector<const char*> absent;
  };
  const std::string denied = reason(EACCES);
  // clang-format off
  const ReadOnlyCase cases[] = {
      {"read-only folder", nullptr, {"prog"}, "QUORBEL: cannot create prog.err: " + denied, {"prog.err"}},
      {"read-only error log", "prog.err", {"prog"}, "QUORBEL: cannot create prog.err: " + denied, {"prog.obj"}},
      {"read-only listing", "prog.lst", {"-l", "prog"}, "QUORBEL: cannot create prog.lst: " + denied, {"prog.obj"}},
      {"read-only object", "prog.obj", {"prog"}, "QUORBEL: cannot create prog.obj: " + denied, {"prog.smc"}},
      {"read-only ROM image", "prog.smc", {"prog"}, "QUORBEL: cannot create prog.smc: " + denied, {}},
  };
  // clang-format on
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("prog.asm", " NOP\r\n");
    if (c.readOnly) {
      dir.write(c.readOnly, "old");
      ASSERT_EQ(::chmod(dir.file(c.readOnly).c_str(), 0444), 0);
      ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    } else {
      ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    }
    RunResult r = runUnprivileged(dir, c.args, 022);
    if (r.status == 122) GTEST_SKIP() << "cannot switch to the user nobody (65534)";
    ASSERT_LT(r.status, 120) << "the child could not be set up";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(withoutLineEnd(r.err), c.message);
    for (const char* name : c.absent) EXPECT_FALSE(dir.exists(name)) << name;
    if (c.readOnly) {
      EXPECT_EQ(dir.read(c.readOnly), "old");
    }
  }
}

}  // namespace
