// Faults of the BIN files: files that cannot be opened, that give fewer bytes
// than their size said. One that cannot be
// opened is a source error; a failed read ends the run with "QUORBEL: cannot
// read <file>: <reason>" on standard error and the read's exit status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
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

const std::string kBinUnreadable = "ERROR in line 1: Error reading binary file GFX.BIN";

constexpr int kRead = 4;

// A BIN file that cannot be opened is a source error: reported in both
// passes, the statement takes no room, the run completes.
TEST(RobustnessFaults, BinFileThatCannotBeOpened) {
  if (!canRunUnprivileged()) GTEST_SKIP() << "no unprivileged user";
  TempDir dir;
  dir.write("prog.asm", " BIN GFX.BIN\r\nAFTER NOP\r\n");
  dir.write("GFX.BIN", std::string(100, 'x'));
  ASSERT_EQ(::chmod(dir.file("GFX.BIN").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  RunResult r = runUnprivileged(dir.path(), {"-k", "prog.asm"});
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(r.status, 1) << r.err;  // pass 2 reported the file
  EXPECT_EQ(dir.read("prog.err"), logOf(2, 1, {kBinUnreadable}, {kBinUnreadable}, "008000-008001"));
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
