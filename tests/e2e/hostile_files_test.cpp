// Files that are not what a run expects: a BIN file or a source that is a
// named pipe, a folder or a device; a source or a BIN file that changes
// between two passes; an object that grows while the ROM image is built; a
// disk that fills partway through a file. Each case ends at once with its
// documented outcome, and the files left on disk are checked.
//
// Changes between passes are made by quorbel_faults, which runs a shell
// command before a chosen file operation (QUORBEL_HOOK_AT); the operation is
// found in the trace of a clean run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/fault_runs.h"
#include "support/test_support.h"

namespace {

const std::string kBinUnreadable = "ERROR in line 1: Error reading binary file GFX.BIN";

constexpr int kAlarmStatus = 128 + SIGALRM;

// A run that waits for ever ends by SIGALRM after 20 s instead of hanging the suite.
bool withAlarm() {
  ::alarm(20);
  return true;
}

enum class Kind { fifo, folder, nullDevice, zeroDevice };

void make(const TempDir& dir, const std::string& name, Kind kind) {
  std::string path = dir.file(name);
  switch (kind) {
    case Kind::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case Kind::folder: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
    case Kind::nullDevice: ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); break;
    case Kind::zeroDevice: ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); break;
  }
}

struct KindCase {
  const char* name;
  Kind kind;
};

const KindCase kNotRegular[] = {
    {"named pipe", Kind::fifo},
    {"folder", Kind::folder},
    {"link to /dev/null", Kind::nullDevice},
    {"link to /dev/zero", Kind::zeroDevice},
};

// Only a regular file is included: anything else is a file that cannot be
// read, reported in passes 1 and 2, and takes no room. A pipe is not waited for.
TEST(HostileFiles, BinThatIsNoRegularFile) {
  for (const KindCase& c : kNotRegular) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("prog.asm", " BIN GFX.BIN\r\nAFTER NOP\r\n");
    make(dir, "GFX.BIN", c.kind);
    RunResult r = runQuorbel(dir.path(), {"-k", "prog.asm"}, withAlarm);
    ASSERT_NE(r.status, kAlarmStatus) << "the run waited";
    EXPECT_EQ(r.status, 1) << r.err;  // pass 2 reported the BIN line
    EXPECT_EQ(dir.read("prog.err"), logOf(2, 1, {kBinUnreadable}, {kBinUnreadable}, "008000-008001"));
    EXPECT_EQ(hexOf(dir.read("prog.obj").substr(0, 2)), "EA 00");
  }
}

// The source must be a regular file: anything else cannot be read, before
// any pass.
TEST(HostileFiles, SourceThatIsNoRegularFile) {
  for (const KindCase& c : kNotRegular) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    make(dir, "prog.asm", c.kind);
    RunResult r = runQuorbel(dir.path(), {"-l", "prog.asm"}, withAlarm);
    ASSERT_NE(r.status, kAlarmStatus) << "the run waited";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("prog.err"), "Pass 0ERROR in line 0: Unable to read source file\r\n");
    EXPECT_EQ(dir.read("prog.lst"), "");
    EXPECT_FALSE(dir.exists("prog.obj"));
    EXPECT_FALSE(dir.exists("prog.smc"));
  }
}

// The operations of a clean run of `source` (as prog.asm) with these arguments.
std::vector<TracedOperation> cleanTrace(const std::string& source, const std::vector<std::string>& args) {
  TempDir dir, traceDir;
  dir.write("prog.asm", source);
  dir.write("GFX.BIN", std::string(100, 'x'));
  RunResult r = runWithFaults(dir.path(), args, {{"QUORBEL_TRACE_OPS", traceDir.file("trace")}});
  EXPECT_EQ(r.status, 0) << r.err;
  return readTrace(traceDir.file("trace"));
}

// Runs `command` (in the run's folder) just before operation `at`.
RunResult runWithHook(const TempDir& dir, const std::vector<std::string>& args, long at, const std::string& command) {
  return runWithFaults(dir.path(), args, {{"QUORBEL_HOOK_AT", std::to_string(at)}, {"QUORBEL_HOOK_COMMAND", command}},
                       withAlarm);
}

// The first pass notes the source's device, inode, size and time of the last
// change; a later pass that finds any of them changed stops with status 4.
TEST(HostileFiles, SourceChangedBetweenPasses) {
  const std::string source = "START NOP\r\n BRA START\r\n";
  const std::vector<std::string> args = {"-l$", "prog.asm"};
  const std::vector<TracedOperation> trace = cleanTrace(source, args);
  struct ChangeCase {
    const char* name;
    const char* command;
    int pass;  // the pass whose opening of the source finds the change
    int status;
  };
  const ChangeCase cases[] = {
      {"nothing changed", "true", 2, 0},
      {"a line added", "printf ' NOP\\r\\n' >> prog.asm", 1, 4},
      {"a line added", "printf ' NOP\\r\\n' >> prog.asm", 2, 4},
      {"replaced by a copy (same size and time)", "cp -p prog.asm copy.asm && mv copy.asm prog.asm", 2, 4},
      {"time of the last change set back", "touch -d @1000000000 prog.asm", 2, 4},
      {"removed", "rm prog.asm", 2, 1},
  };
  const std::string pass0 = "Pass 0: 2 Lines, 0 Errors, 0 Labels\r\n";
  const std::string pass1 = "Pass 1: 2 Lines, 0 Errors, 1 Labels\r\n";
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " before pass " + std::to_string(c.pass));
    TempDir dir;
    dir.write("prog.asm", source);
    long at = findOperation(trace, "open", "prog.asm", c.pass + 1);
    ASSERT_NE(at, 0);
    RunResult r = runWithHook(dir, args, at, c.command);
    EXPECT_EQ(r.status, c.status) << r.err;
    std::string log = dir.read("prog.err");
    std::string stopped = c.pass == 1 ? pass0 + "Pass 1" : pass0 + pass1 + "Pass 2";
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(dir.exists("prog.smc"));
      continue;
    }
    if (c.status == 1) {
      // A source that is gone is one that cannot be read.
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(log, stopped + "ERROR in line 0: Unable to read source file\r\n");
    } else {
      EXPECT_EQ(r.err, "QUORBEL: cannot read prog.asm: it changed during the assembly\n");
      EXPECT_FALSE(dir.exists("prog.err"));  // the log of the stopped run is not put in place
    }
    // Left on disk: after a fatal stop nothing but what was there; a source
    // gone is a run with errors: the error log and the listing (empty).
    std::vector<std::string> names;
    for (const auto& [name, content] : filesBelow(dir.path())) names.push_back(name);
    if (c.status == 1) {
      EXPECT_EQ(names, (std::vector<std::string>{"prog.err", "prog.lst"}));
      EXPECT_EQ(dir.read("prog.lst"), "");
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"prog.asm"});
    }
  }
}

// Passes 1 and 2 read no more of the source than pass 0 found, and the
// source is checked again at the end of every pass: a line appended while a
// pass reads it stops the run before another pass or any output.
TEST(HostileFiles, SourceGrowingWhileAPassReadsIt) {
  const std::string source = "START NOP\r\n BRA START\r\n";
  const std::vector<TracedOperation> trace = cleanTrace(source, {"prog.asm"});
  for (int pass = 0; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    TempDir dir;
    dir.write("prog.asm", source);
    // Right after the pass's first read of the source.
    // Pass 0 reads up to the end of the file (a read that gives 0); the
    // later passes stop at pass 0's size without that read.
    const int firstReads[] = {1, 3, 4};
    long at = findOperation(trace, "read", "prog.asm", firstReads[pass]) + 1;
    ASSERT_GT(at, 1);
    RunResult r = runWithHook(dir, {"prog.asm"}, at, "printf ' DCB 1\\r\\n' >> prog.asm");
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "QUORBEL: cannot read prog.asm: it changed during the assembly\n");
    EXPECT_FALSE(dir.exists("prog.err"));
    EXPECT_FALSE(dir.exists("prog.obj"));
    EXPECT_FALSE(dir.exists("prog.smc"));
  }
}

// A BIN file that vanishes between pass 1 and pass 2: pass 2 reports it and
// places nothing; the run completes and its outputs stay consistent.
TEST(HostileFiles, BinFileThatVanishesBetweenPasses) {
  const std::string source = " BIN GFX.BIN\r\nAFTER NOP\r\n";
  long at = findOperation(cleanTrace(source, {"prog.asm"}), "open", "prog.asm", 3);
  ASSERT_NE(at, 0);
  TempDir dir;
  dir.write("prog.asm", source);
  dir.write("GFX.BIN", std::string(100, 'x'));
  RunResult r = runWithHook(dir, {"-k", "prog.asm"}, at, "rm GFX.BIN");
  EXPECT_EQ(r.status, 1) << r.err;  // pass 2 reported the BIN line
  std::string log = dir.read("prog.err");
  EXPECT_NE(log.find("Pass 1: 2 Lines, 0 Errors, 1 Labels\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Pass 2ERROR in line 1: Error reading binary file GFX.BIN\r\n"), std::string::npos) << log;
  // The object holds no byte of the vanished file, and the image matches the object.
  std::string obj = dir.read("prog.obj"), smc = dir.read("prog.smc");
  ASSERT_EQ(obj.size(), 32768u);
  EXPECT_EQ(static_cast<unsigned char>(obj[0]), 0xEA);
  EXPECT_EQ(smc.size(), obj.size() + 512);
  EXPECT_EQ(smc.substr(512), obj);
}

// A BIN file is searched for once per name as written: pass 1 takes its
// size from the status of that one opening, pass 2 opens it once and keeps
// its bytes for the lines after; no look-up by name beyond the opening.
TEST(HostileFiles, BinFileOpenedOncePerNameAndPass) {
  TempDir dir, traceDir;
  dir.write("prog.asm", " BIN GFX.BIN\r\n BIN gfx.bin\r\n BIN GFX.BIN\r\n BIN gfx.bin\r\n");
  dir.write("GFX.BIN", std::string(100, 'x'));
  RunResult r = runWithFaults(dir.path(), {"prog.asm"}, {{"QUORBEL_TRACE_OPS", traceDir.file("trace")}});
  ASSERT_EQ(r.status, 0) << r.err;
  int opens = 0, reads = 0, others = 0;
  for (const TracedOperation& op : readTrace(traceDir.file("trace"))) {
    if (op.name != "GFX.BIN") continue;
    if (op.call == "open")
      ++opens;
    else if (op.call == "read")
      ++reads;
    else if (op.call != "size" && op.call != "control" && op.call != "close")
      ++others;
  }
  // Two names as written, each opened in pass 1 and in pass 2.
  EXPECT_EQ(opens, 4);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(others, 0);
  EXPECT_EQ(dir.read("prog.obj").substr(0, 401), std::string(400, 'x') + '\0');
}

// The ROM image builder copies the object's size as it measured it: an object
// that grows meanwhile (as one written through another name would) is not
// followed.
TEST(HostileFiles, RomImageCopiesTheMeasuredSize) {
  const std::string source = " NOP\r\n";
  // The object is written under its temporary, the second output created.
  long at = findOperation(cleanTrace(source, {"prog.asm"}), "read", ".quorbel-2.tmp");
  ASSERT_NE(at, 0);
  TempDir dir;
  dir.write("prog.asm", source);
  RunResult r = runWithHook(dir, {"prog.asm"}, at, "head -c 1048576 /dev/zero >> .quorbel-2.tmp");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string obj = dir.read("prog.obj"), smc = dir.read("prog.smc");
  ASSERT_EQ(obj.size(), 32768u + 1048576u);
  ASSERT_EQ(smc.size(), 512u + 32768u);
  EXPECT_EQ(smc.substr(512), obj.substr(0, 32768));
}

// A disk that fills partway through a file: the file size limit (ulimit -f)
// makes the write that crosses it short and the next one fail with EFBIG
// (the assembler ignores SIGXFSZ itself). No output is put in place: the
// folder holds what it held before.
TEST(HostileFiles, DiskFillsPartwayThroughAFile) {
  struct FillCase {
    const char* name;
    const char* source;
    rlim_t limit;
    const char* full;  // the file that fills
  };
  const FillCase cases[] = {
      {"object", " DSB 30000\r\n DSB 30000\r\n NOP\r\n", 40000, "prog.obj"},
      {"ROM image", " NOP\r\n", 33000, "prog.smc"},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("prog.asm", c.source);
    rlim_t limit = c.limit;
    dir.write("prog.obj", "the object before");
    RunResult r = runQuorbel(dir.path(), {"prog.asm"}, [limit] {
      rlimit rl{limit, limit};
      return ::signal(SIGXFSZ, SIG_DFL) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
    });
    ASSERT_NE(r.status, 122) << "the limit could not be set";
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, std::string("QUORBEL: cannot write ") + c.full + ": " + std::strerror(EFBIG) + "\n");
    expectFolderHolds(dir.path(), {{"prog.asm", c.source}, {"prog.obj", "the object before"}});
  }
}

}  // namespace
