// File faults: every output file made unwritable in several ways, BIN files
// that vanish or cannot be read, a source that is a folder. A failed file
// operation ends the run with "QUORBEL: cannot <op> <file>: <reason>" on
// standard error and the operation's exit status; nothing is written after it.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/unprivileged_copy.h"

namespace {

constexpr int kCreate = 2, kRead = 4, kWrite = 5;

// A program with a label (for the label file) and a few bytes.
const char* const kProgram = "START LDA #$01\r\n STA $2100\r\n BRA START\r\n";

// The five output files, in the order in which a run creates them.
const char* const kOutputs[] = {"prog.err", "prog.lst", "prog.obj", "prog.smc", "prog.lab"};

// Runs the assembler in `dir` under the user `uid` (root's tests drop their
// privileges here, since a read-only folder does not stop root).
RunResult runAs(const std::string& dir, const std::vector<std::string>& args, uid_t uid, gid_t gid) {
  return runQuorbel(
      dir, args, [uid, gid] { return ::setgid(gid) == 0 && ::setuid(uid) == 0; }, unprivilegedQuorbel());
}

// An unprivileged user for the permission faults: ourselves when we are not
// root, else "nobody".
bool unprivileged(uid_t& uid, gid_t& gid) {
  if (::geteuid() != 0) {
    uid = ::geteuid();
    gid = ::getegid();
    return true;
  }
  const passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr) return false;
  uid = pw->pw_uid;
  gid = pw->pw_gid;
  return true;
}

// The built assembler can be run by that user (its folders may be closed to it).
bool canRunAs(uid_t uid, gid_t gid) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  return runAs(dir.path(), {}, uid, gid).status == 0;
}

std::string failure(const char* op, const std::string& name, int errorNumber) {
  return std::string("QUORBEL: cannot ") + op + " " + name + ": " + std::strerror(errorNumber);
}

// The one line on standard error, without its line end.
std::string errorLine(const RunResult& r) {
  std::string s = r.err;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

enum class Fault { devFull, folderInWay, missingFolder, readOnlyFolder, readOnlyFile };

struct FaultCase {
  const char* name;
  Fault fault;
  int status;
  const char* op;
  int errorNumber;
};

// Lays out the fault for `target` in `dir`.
void makeFault(const TempDir& dir, const std::string& target, Fault fault) {
  std::string path = dir.file(target);
  switch (fault) {
    case Fault::devFull: ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0); break;
    case Fault::folderInWay: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
    case Fault::missingFolder: ASSERT_EQ(::symlink((dir.file("gone") + "/" + target).c_str(), path.c_str()), 0); break;
    case Fault::readOnlyFolder:
      // Every other output exists and may be replaced; the target would have to be made.
      for (const char* other : kOutputs) {
        if (other == target) continue;
        dir.write(other, "");
        ASSERT_EQ(::chmod(dir.file(other).c_str(), 0666), 0);
      }
      ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
      break;
    case Fault::readOnlyFile:
      dir.write(target, "old");
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
      ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
      break;
  }
}

TEST(RobustnessFaults, EveryOutputFileUnwritable) {
  const FaultCase faults[] = {
      {"link to /dev/full", Fault::devFull, kWrite, "write", ENOSPC},
      {"folder in the way", Fault::folderInWay, kCreate, "create", EISDIR},
      {"link into a missing folder", Fault::missingFolder, kCreate, "create", ENOENT},
      {"read-only folder", Fault::readOnlyFolder, kCreate, "create", EACCES},
      {"read-only file", Fault::readOnlyFile, kCreate, "create", EACCES},
  };
  uid_t uid = 0;
  gid_t gid = 0;
  bool canDrop = unprivileged(uid, gid) && canRunAs(uid, gid);
  for (const FaultCase& f : faults) {
    bool permissions = f.fault == Fault::readOnlyFolder || f.fault == Fault::readOnlyFile;
    if (permissions && !canDrop) continue;
    for (size_t t = 0; t < std::size(kOutputs); ++t) {
      std::string target = kOutputs[t];
      SCOPED_TRACE(std::string(f.name) + ": " + target);
      TempDir dir;
      dir.write("prog.asm", kProgram);
      ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
      makeFault(dir, target, f.fault);
      // -L makes the listing file, -$ the label file.
      std::vector<std::string> args = {"-L$", "prog.asm"};
      RunResult r = permissions ? runAs(dir.path(), args, uid, gid) : runQuorbel(dir.path(), args);
      ::chmod(dir.path().c_str(), 0755);

      EXPECT_EQ(r.status, f.status);
      EXPECT_EQ(errorLine(r), failure(f.op, target, f.errorNumber));
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line on standard error";
      // A file that fails before the end of the run leaves no range line on
      // the screen: the run never claims to have finished.
      bool atEnd = target == "prog.lab" || (f.fault == Fault::devFull && target != "prog.obj" && target != "prog.smc");
      if (!atEnd) {
        EXPECT_EQ(r.out.find("008000-"), std::string::npos) << r.out;
      }
      if (f.status == kCreate) {
        // Nothing is made after the failed file.
        for (size_t later = t + 1; later < std::size(kOutputs); ++later) {
          if (f.fault == Fault::readOnlyFolder) continue;  // those were laid out by the test
          EXPECT_FALSE(dir.exists(kOutputs[later])) << kOutputs[later];
        }
      } else {
        // A write fails when the file is flushed: the object at the end of
        // pass 2, the image while it is built, the error log and the listing
        // when they are closed. No image after a failed object, and no label
        // file after any failure.
        if (target == "prog.obj") {
          EXPECT_FALSE(dir.exists("prog.smc"));
        }
        if (target != "prog.lab") {
          EXPECT_FALSE(dir.exists("prog.lab"));
        }
      }
      // What the error log holds is what the screen showed, nothing lost.
      if (t >= 2) {
        std::string log = dir.read("prog.err");
        EXPECT_EQ(log.rfind("Pass 0", 0), 0u) << log;
        EXPECT_NE(r.out.find(log), std::string::npos) << "screen:\n" << r.out << "\nlog:\n" << log;
      }
    }
  }
  if (!canDrop) GTEST_SKIP() << "the read-only cases need an unprivileged user to run as (nobody)";
}

// A source that is a folder, or that cannot be read, is the one failure with
// its own message and status 1.
TEST(RobustnessFaults, SourceThatCannotBeRead) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("prog.asm").c_str(), 0755), 0);
  RunResult r = runQuorbel(dir.path(), {"prog.asm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Pass 0ERROR in line 0: Unable to read source file\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("prog.err"), "Pass 0ERROR in line 0: Unable to read source file\r\n");
  EXPECT_FALSE(dir.exists("prog.obj"));
  EXPECT_FALSE(dir.exists("prog.smc"));

  uid_t uid = 0;
  gid_t gid = 0;
  if (!unprivileged(uid, gid) || !canRunAs(uid, gid)) GTEST_SKIP() << "no unprivileged user";
  TempDir locked;
  locked.write("prog.asm", kProgram);
  ASSERT_EQ(::chmod(locked.file("prog.asm").c_str(), 0), 0);
  ASSERT_EQ(::chmod(locked.path().c_str(), 0777), 0);
  r = runAs(locked.path(), {"-l", "prog.asm"}, uid, gid);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(locked.read("prog.err"), "Pass 0ERROR in line 0: Unable to read source file\r\n");
  EXPECT_TRUE(locked.exists("prog.lst"));
  EXPECT_EQ(locked.read("prog.lst"), "");
}

// A BIN file that cannot be opened is a source error: reported in both
// passes, the statement takes no room, the run completes.
TEST(RobustnessFaults, BinFileThatCannotBeOpened) {
  uid_t uid = 0;
  gid_t gid = 0;
  if (!unprivileged(uid, gid) || !canRunAs(uid, gid)) GTEST_SKIP() << "no unprivileged user";
  TempDir dir;
  dir.write("prog.asm", " BIN GFX.BIN\r\nAFTER NOP\r\n");
  dir.write("GFX.BIN", std::string(100, 'x'));
  ASSERT_EQ(::chmod(dir.file("GFX.BIN").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  RunResult r = runAs(dir.path(), {"prog.asm"}, uid, gid);
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("prog.err"),
            "Pass 0: 2 Lines, 0 Errors, 0 Labels\r\n"
            "Pass 1ERROR in line 1: Error reading binary file GFX.BIN\r\n"
            ": 2 Lines, 1 Errors, 1 Labels\r\n"
            "Pass 2ERROR in line 1: Error reading binary file GFX.BIN\r\n"
            ": 2 Lines, 1 Errors, 1 Labels\r\n"
            "008000-008001\r\n");
  std::string obj = dir.read("prog.obj");
  ASSERT_EQ(obj.size(), 32768u);
  EXPECT_EQ(static_cast<unsigned char>(obj[0]), 0xEA);  // NOP at $008000: the BIN took no room
}

// A BIN file that gives fewer bytes than its size said (it shrank while it
// was read) stops the run with a read failure. A sysfs attribute file reports
// a size of one page and holds a few bytes.
TEST(RobustnessFaults, BinFileShorterThanItsSize) {
  const char* shrinking = "/sys/devices/system/cpu/online";
  struct stat st;
  if (::stat(shrinking, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 64)
    GTEST_SKIP() << "no sysfs attribute file";
  TempDir dir;
  dir.write("prog.asm", std::string(" NOP\r\n BIN ") + shrinking + "\r\n NOP\r\n");
  RunResult r = runQuorbel(dir.path(), {"prog.asm"});
  EXPECT_EQ(r.status, kRead);
  // The reason is the assembler's own; the name is that of the file opened.
  std::string line = errorLine(r);
  EXPECT_EQ(line.rfind(std::string("QUORBEL: cannot read ") + shrinking + ": ", 0), 0u) << line;
  // The run stopped in pass 2: no summary of pass 2, no ROM image.
  EXPECT_EQ(r.out.find("Pass 2:"), std::string::npos);
  EXPECT_FALSE(dir.exists("prog.smc"));
}

}  // namespace
