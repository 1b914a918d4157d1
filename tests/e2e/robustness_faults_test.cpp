// Faults of the BIN files: files that cannot be opened, that give fewer bytes
// than their size said, or that vanish between the passes. One that cannot be
// opened is a source error; a failed read ends the run with "QUORBEL: cannot
// read <file>: <reason>" on standard error and the read's exit status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/unprivileged_copy.h"

namespace {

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
  RunResult r = runUnprivileged(dir.path(), {"prog.asm"});
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(r.status, 1) << r.err;  // pass 2 reported the file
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

// Drives a source that is a named pipe, one pass at a time: the assembler
// opens the source once per pass and reads it to its end, so the test can
// change the folder between two passes. inotify tells when a pass has closed
// the source.
class PassByPass {
 public:
  PassByPass(const std::string& fifo, pid_t child) : fifo_(fifo), child_(child) {
    watch_ = ::inotify_init1(IN_CLOEXEC);
    if (watch_ >= 0) ::inotify_add_watch(watch_, fifo.c_str(), IN_CLOSE_NOWRITE);
  }
  ~PassByPass() {
    if (watch_ >= 0) ::close(watch_);
  }
  bool ready() const { return watch_ >= 0; }

  // Waits (at most 20 s) for the next pass to open the source, hands it the
  // text and waits for the pass to close it.
  bool feed(const std::string& text) {
    int fd = -1;
    for (int waited = 0; fd < 0; waited += 5) {
      fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);  // fails while no pass reads
      if (fd >= 0) break;
      if (waited > 20000 || ::waitpid(child_, nullptr, WNOHANG) != 0) return false;
      ::usleep(5000);
    }
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    pollfd p{watch_, POLLIN, 0};
    if (!written || ::poll(&p, 1, 20000) != 1) return false;
    char events[4096];
    return ::read(watch_, events, sizeof events) > 0;
  }

 private:
  std::string fifo_;
  pid_t child_;
  int watch_ = -1;
};

// A BIN file that vanishes between pass 1 and pass 2: pass 2 reports it and
// places nothing; the run completes and its outputs stay consistent.
TEST(RobustnessFaults, BinFileThatVanishesBetweenPasses) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("prog.asm").c_str(), 0644), 0);
  dir.write("GFX.BIN", std::string(100, 'x'));
  const std::string source = " BIN GFX.BIN\r\nAFTER NOP\r\n";
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    std::string exe = QUORBEL_EXE, src = "prog.asm";
    char* argv[] = {exe.data(), src.data(), nullptr};
    ::execv(exe.c_str(), argv);
    ::_exit(127);
  }
  PassByPass passes(dir.file("prog.asm"), pid);
  bool fed = passes.ready() && passes.feed(source) && passes.feed(source);  // passes 0 and 1
  // Pass 1 has closed the source; pass 2 is about to open it.
  EXPECT_EQ(::unlink(dir.file("GFX.BIN").c_str()), 0);
  fed = fed && passes.feed(source);
  if (!fed) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(fed);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // pass 2 reported the file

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

}  // namespace
