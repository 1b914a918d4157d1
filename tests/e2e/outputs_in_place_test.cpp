// Outputs put in place whole: written under temporaries and renamed onto
// their final names when the run ends. After errors the object file and the
// ROM image are removed unless option K; a stop, a kill or an interruption
// leaves the files of the final names as they were; runs at once on the
// same outputs each leave a whole image. Also the screen and final names
// that are no regular files, and BIN names in quotes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fault_runs.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> namesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& [name, content] : filesBelow(dir.path())) names.push_back(name);
  return names;
}

// The ROM image of an object: the copier header (the size in units of 8
// bytes, high byte first) and the object.
std::string imageOfObject(const std::string& object) {
  std::string header(512, '\0');
  uint64_t units = object.size() * 8;
  header[0] = static_cast<char>((units >> 16) & 0xFF);
  header[1] = static_cast<char>((units >> 8) & 0xFF);
  header[2] = static_cast<char>(units & 0xFF);
  return header + object;
}

TEST(OutputsInPlace, ErrorsRemoveTheObjectAndImageUnlessK) {
  struct Case {
    const char* name;
    const char* source;  // nullptr: no source file
    const char* options;
    int status;
    std::vector<std::string> left;  // every file after the run
    bool oldKept;                   // the old object and image are still there
  };
  const Case cases[] = {
      {"errors", "START LDA UNDEF\r\n", "-l$d", 1, {"prog.asm", "prog.err", "prog.lab", "prog.lst", "prog.sym"}, false},
      {"errors with K",
       "START LDA UNDEF\r\n",
       "-l$dk",
       1,
       {"prog.asm", "prog.err", "prog.lab", "prog.lst", "prog.obj", "prog.smc", "prog.sym"},
       false},
      {"no errors",
       "START LDA $12\r\n",
       "-l$d",
       0,
       {"prog.asm", "prog.err", "prog.lab", "prog.lst", "prog.obj", "prog.smc", "prog.sym"},
       false},
      {"unreadable source", nullptr, "-l", 1, {"prog.err", "prog.lst"}, false},
      {"unreadable source with K", nullptr, "-lk", 1, {"prog.err", "prog.lst", "prog.obj", "prog.smc"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.source != nullptr) dir.write("prog.asm", c.source);
    dir.write("prog.obj", "old object");
    dir.write("prog.smc", "old image");
    RunResult r = runQuorbel(dir.path(), {c.options, "prog"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(namesIn(dir), c.left);
    if (c.oldKept) {
      EXPECT_EQ(dir.read("prog.obj"), "old object");
      EXPECT_EQ(dir.read("prog.smc"), "old image");
    } else if (dir.exists("prog.obj")) {
      std::string object = dir.read("prog.obj");
      EXPECT_EQ(object.size(), 32768u);
      EXPECT_EQ(dir.read("prog.smc"), imageOfObject(object));
    }
    if (c.source != nullptr) {
      // The text outputs are whole: the log ends with the range line.
      EXPECT_NE(dir.read("prog.err").find("\r\n008000-"), std::string::npos);
      EXPECT_EQ(dir.read("prog.lab"), "START            = 0008000\r\n");
    } else {
      EXPECT_EQ(dir.read("prog.err"), "Pass 0ERROR in line 0: Unable to read source file\r\n");
    }
  }
}

// 128 banks: a ROM image of 4 MiB and 512 bytes.
std::string bigProgram(const char* first) {
  std::string source = std::string(" ") + first + "\r\n";
  for (int i = 0; i < 127; ++i) source += " PAD\r\n";
  return source;
}

// A run of quorbel_faults killed with `signal` right after its first write of
// a block of the ROM image: the trace goes through a named pipe that the
// test reads, so the run waits at each operation until the test has seen it.
TEST(OutputsInPlace, KilledWhileWritingTheImageLeavesThePreviousOne) {
  for (int signal : {SIGKILL, SIGINT}) {
    SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGINT");
    TempDir dir, scratch;
    dir.write("prog.asm", bigProgram("LDA #1"));
    ASSERT_EQ(runQuorbel(dir.path(), {"prog"}).status, 0);
    const std::string previous = dir.read("prog.smc");
    ASSERT_EQ(previous.size(), 512u + 4 * 1024 * 1024);
    dir.write("prog.asm", bigProgram("LDA #2"));

    const std::string fifo = scratch.file("trace"), pidFile = scratch.file("pid");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> killed{false};
    std::thread watcher([&] {
      int fd = ::open(fifo.c_str(), O_RDONLY);
      if (fd < 0) return;
      (void)::fcntl(fd, F_SETPIPE_SZ, 4096);  // the run is never far ahead of the test
      std::string pending;
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<size_t>(n));
        // "N write 32768 .quorbel-3.tmp": a block of the image (the third output).
        if (killed || pending.find(" write 32768 .quorbel-3.tmp\n") == std::string::npos) {
          if (pending.size() > 256) pending.erase(0, pending.size() - 256);
          continue;
        }
        std::ifstream pid(pidFile);
        long number = 0;
        pid >> number;
        if (number > 0 && ::kill(static_cast<pid_t>(number), signal) == 0) killed = true;
      }
      ::close(fd);
    });
    RunResult r = runQuorbel(
        dir.path(), {"prog"},
        [&] {
          std::ofstream(pidFile) << ::getpid();
          return ::setenv("QUORBEL_TRACE_OPS", fifo.c_str(), 1) == 0;
        },
        QUORBEL_FAULTS_EXE);
    watcher.join();
    ASSERT_TRUE(killed);
    EXPECT_EQ(r.status, 128 + signal);
    EXPECT_EQ(dir.read("prog.smc"), previous);
    if (signal == SIGINT) {
      // An interruption removes the temporaries on its way out.
      EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"prog.asm", "prog.err", "prog.obj", "prog.smc"}));
    }
  }
}

// Runs at once on the same outputs: each writes its own temporaries, and the
// image left is one run's whole image.
TEST(OutputsInPlace, RunsAtOnceEachLeaveAWholeImage) {
  TempDir dir;
  dir.write("prog.asm", bigProgram("LDA #1"));
  ASSERT_EQ(runQuorbel(dir.path(), {"prog"}).status, 0);
  const std::string object = dir.read("prog.obj"), image = dir.read("prog.smc");
  ASSERT_EQ(image, imageOfObject(object));
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<RunResult> results(3);
    std::vector<std::thread> runs;
    for (RunResult& r : results) runs.emplace_back([&r, &dir] { r = runQuorbel(dir.path(), {"prog"}); });
    for (std::thread& t : runs) t.join();
    for (const RunResult& r : results) EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("prog.obj"), object);
    EXPECT_EQ(dir.read("prog.smc"), image);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"prog.asm", "prog.err", "prog.obj", "prog.smc"}));
  }
}

// Outputs put onto files that exist: each final name then holds the new
// file, a regular one; a second link to a former file keeps it, and a file
// that a final name linked to is not touched; no temporary stays.
TEST(OutputsInPlace, OutputsReplaceFilesOfTheirNames) {
  TempDir dir;
  dir.write("prog.asm", " LDA #1\r\n");
  dir.write("prog.err", "old log");
  dir.write("prog.smc", "old image");
  dir.write("target.obj", "old object");
  ASSERT_EQ(::link(dir.file("prog.smc").c_str(), dir.file("copy.smc").c_str()), 0);
  ASSERT_EQ(::symlink("target.obj", dir.file("prog.obj").c_str()), 0);
  RunResult r = runQuorbel(dir.path(), {"prog"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string object = dir.read("prog.obj");
  EXPECT_EQ(hexOf(object.substr(0, 3)), "A9 01 00");
  EXPECT_EQ(object.size(), 32768u);
  EXPECT_EQ(dir.read("prog.smc"), imageOfObject(object));
  EXPECT_NE(dir.read("prog.err").find("Pass 2"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::lstat(dir.file("prog.obj").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir.read("copy.smc"), "old image");
  EXPECT_EQ(dir.read("target.obj"), "old object");
  EXPECT_EQ(namesIn(dir),
            (std::vector<std::string>{"copy.smc", "prog.asm", "prog.err", "prog.obj", "prog.smc", "target.obj"}));
}

// Final names that became folders while the run wrote (just before the first
// output is put in place): the run stops as for any output it cannot
// create, every folder stays where it was with what it holds, and the
// temporaries go.
TEST(OutputsInPlace, FinalNamesThatBecameFoldersStay) {
  TempDir dir, traceDir;
  dir.write("prog.asm", " NOP\r\n");
  ASSERT_EQ(runWithFaults(dir.path(), {"prog"}, {{"QUORBEL_TRACE_OPS", traceDir.file("trace")}}).status, 0);
  std::vector<TracedOperation> trace = readTrace(traceDir.file("trace"));
  long at = 0;
  for (const TracedOperation& op : trace)
    if (at == 0 && op.call == "rename") at = op.number;
  ASSERT_NE(at, 0);
  const std::string command =
      "for f in prog.err prog.obj prog.smc; do rm -f $f && mkdir $f && echo kept > $f/inner; done";
  RunResult r =
      runWithFaults(dir.path(), {"prog"}, {{"QUORBEL_HOOK_AT", std::to_string(at)}, {"QUORBEL_HOOK_COMMAND", command}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "QUORBEL: cannot create prog.err: Is a directory\n");
  for (const char* name : {"prog.err", "prog.obj", "prog.smc"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dir.read(std::string(name) + "/inner"), "kept\n");
  }
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"prog.asm", "prog.err/inner", "prog.obj/inner", "prog.smc/inner"}));
}

// Standard output that is a file of the run stops before anything is
// written; a final name that is a pipe or socket is refused without waiting;
// a device that takes no position gives the system's reason.
TEST(OutputsInPlace, ScreenAndFinalNamesThatAreNoRegularFiles) {
  struct Case {
    const char* name;
    const char* screen;   // the file standard output goes to, nullptr: none
    const char* special;  // "fifo", "socket", "null": prog.err, prog.obj made so
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"screen to the image", "prog.smc", nullptr, 2,
       "QUORBEL: cannot write the screen to prog.smc: it is a file of the run"},
      {"screen appended to the source", "prog.asm", nullptr, 2,
       "QUORBEL: cannot write the screen to prog.asm: it is a file of the run"},
      {"screen to another file", "screen.txt", nullptr, 0, ""},
      {"error log a named pipe", nullptr, "fifo", 2, "QUORBEL: cannot create prog.err: it is not a regular file"},
      {"error log a socket", nullptr, "socket", 2, "QUORBEL: cannot create prog.err: it is not a regular file"},
      {"object on /dev/null", nullptr, "null", 6, "QUORBEL: cannot seek prog.obj: Illegal seek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("prog.asm", " NOP\r\n");
    dir.write("prog.smc", "old image");
    std::string special = c.special != nullptr ? c.special : "";
    if (special == "fifo") {
      ASSERT_EQ(::mkfifo(dir.file("prog.err").c_str(), 0600), 0);
    } else if (special == "socket") {
      std::string command =
          "python3 -c \"import socket; socket.socket(socket.AF_UNIX).bind('" + dir.file("prog.err") + "')\"";
      if (std::system(command.c_str()) != 0) continue;  // no way to make one here
    } else if (special == "null") {
      ASSERT_EQ(::symlink("/dev/null", dir.file("prog.obj").c_str()), 0);
    }
    std::string screen = c.screen != nullptr ? dir.file(c.screen) : "";
    RunResult r = runQuorbel(dir.path(), {"prog"}, [screen] {
      ::alarm(30);
      if (screen.empty()) return true;
      int fd = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      return fd >= 0 && ::dup2(fd, 1) == 1;
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.message.empty() ? "" : c.message + "\n");
    EXPECT_EQ(dir.read("prog.asm"), " NOP\r\n");
    if (c.status != 0) {
      EXPECT_EQ(dir.read("prog.smc"), "old image");
      EXPECT_FALSE(dir.exists("prog.err") && special.empty());
    } else {
      EXPECT_NE(dir.read(c.screen).find("Pass 2"), std::string::npos);
    }
  }
}

// Standard output appended to an input: the run stops when the input is
// opened, before the screen writes a byte into it.
TEST(OutputsInPlace, ScreenThatIsAnInput) {
  struct Case {
    const char* line;
    const char* input;
    const char* content;
  };
  const Case cases[] = {
      {" BIN gfx.bin", "gfx.bin", "\x01\x02"},
      {" INCLUDE part.inc", "part.inc", " NOP\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    dir.write("prog.asm", std::string(c.line) + "\r\n");
    dir.write(c.input, c.content);
    std::string screen = dir.file(c.input);
    RunResult r = runQuorbel(dir.path(), {"prog"}, [screen] {
      int fd = ::open(screen.c_str(), O_WRONLY | O_APPEND);
      return fd >= 0 && ::dup2(fd, 1) == 1;
    });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("QUORBEL: cannot write the screen to ") + c.input + ": it is a file of the run\n");
    EXPECT_EQ(dir.read(c.input), c.content);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{c.input, "prog.asm"}));
  }
}

// BIN takes its name without the double quotes around it, as INCLUDE does,
// and its message names the file as written.
TEST(OutputsInPlace, BinNamesInQuotes) {
  struct Case {
    const char* line;
    int status;
    std::string object;  // the first bytes
    std::string message;
  };
  const Case cases[] = {
      {" BIN \"gfx.bin\"", 0, "01 02 03 EA", ""},
      {" BIN gfx.bin", 0, "01 02 03 EA", ""},
      {" BIN \"Missing.Bin\"", 1, "EA", "ERROR in line 1: Error reading binary file Missing.Bin"},
      {" BIN \"gfx.bin", 1, "EA", "ERROR in line 1: Error reading binary file \"gfx.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    dir.write("prog.asm", std::string(c.line) + "\r\n NOP\r\n");
    dir.write("gfx.bin", "\x01\x02\x03");
    RunResult r = runQuorbel(dir.path(), {"-k", "prog"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(hexOf(dir.read("prog.obj").substr(0, c.object.size() / 3 + 1)), c.object);
    std::string log = dir.read("prog.err");
    if (c.message.empty()) {
      EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find("Pass 2" + c.message + "\r\n"), std::string::npos) << log;
    }
  }
}

}  // namespace
