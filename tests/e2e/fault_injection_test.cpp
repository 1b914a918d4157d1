// Every file operation of a run, made to fail one at a time. A program with
// every output (-l$d: error log, listing, object, ROM image, label file,
// symbol file) and a
// BIN file is assembled once cleanly by quorbel_faults, which traces each
// operation; then once for every N from 1 to the number of operations, with
// operation N failing. Each run must give the outcome of that operation:
//
// - a fatal stop: the operation's status (create 2, open 3, read 4, write 5,
//   seek 6, size 7, close 8) and "QUORBEL: cannot <op> <file>: <reason>" as
//   the one line on standard error;
// - the source failing to open (open, status, or making its reads blocking):
//   "Unable to read source file" in the error log and status 1 (the symbol
//   file's own open of it in pass 2, for its CRC-32, is a fatal stop);
// - the BIN file failing to open: "Error reading binary file" in that pass,
//   and the run completes;
// - the look-ups of the check against writing over the source: skipped, and
//   the run completes as the clean one;
// - an interrupted read or write (EINTR): tried again, and the run completes
//   as the clean one.
//
// Nothing is written after a failing operation, meaning: (1) the operations
// before it are those of the clean run; (2) after a fatal stop the trace holds
// only writes, each to a file that was open then and is not the failed one
// (the buffered output that the stop hands over); after an unreadable source
// only writes and closes of the outputs, and the close of the source if it
// had been opened; (3) an output exists only if the
// clean run had created it before the failing operation, and holds a prefix
// of the clean run's file, except the object's header fields, which the ROM
// image builder writes in place: there a byte may still be the padding's 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/fault_runs.h"
#include "support/test_support.h"

namespace {

const char* const kProgram = "START LDA #$01\r\n BIN gfx.bin\r\n STA $2100\r\n BRA START\r\n";
const char* const kBinary = "abcdef";
const char* const kOutputs[] = {"prog.err", "prog.lst", "prog.obj", "prog.smc", "prog.lab", "prog.sym"};
// The object's internal header, written in place after the padding.
constexpr size_t kHeaderStart = 0x7FC0, kHeaderEnd = 0x8000;

struct TracedRun {
  RunResult result;
  std::map<std::string, std::string> files;  // the outputs that exist
  std::vector<TracedOperation> trace;
};

TracedRun assemble(const Environment& faults) {
  TempDir dir, traceDir;
  dir.write("prog.asm", kProgram);
  dir.write("gfx.bin", kBinary);
  Environment env = faults;
  env.emplace_back("QUORBEL_TRACE_OPS", traceDir.file("trace"));
  TracedRun run;
  // A run that waits for ever is a fault too: SIGALRM ends it.
  run.result = runWithFaults(dir.path(), {"-l$d", "prog"}, env, [] { return ::alarm(30), true; });
  for (const char* name : kOutputs)
    if (dir.exists(name)) run.files[name] = dir.read(name);
  run.trace = readTrace(traceDir.file("trace"));
  return run;
}

enum class Outcome { completes, sourceUnreadable, binUnreadable, fatal };

int statusOf(const std::string& call) {
  const std::map<std::string, int> statuses = {{"create", 2}, {"open", 3}, {"read", 4}, {"write", 5},
                                               {"seek", 6},   {"size", 7}, {"close", 8}};
  auto it = statuses.find(call);
  return it == statuses.end() ? -1 : it->second;
}

// With option D pass 2 opens the source once more to read all its bytes for
// the symbol file's CRC-32: an open that no status follows. It is no reading
// of the source as text, and its failure is fatal.
bool opensForCrc(const std::vector<TracedOperation>& clean, size_t index) {
  return clean[index].call == "open" && (index + 1 == clean.size() || clean[index + 1].call != "size");
}

Outcome outcomeOf(const std::vector<TracedOperation>& clean, size_t index, int error) {
  const TracedOperation& op = clean[index];
  if (opensForCrc(clean, index)) return Outcome::fatal;
  if (op.call == "status") return Outcome::completes;
  if (error == EINTR && (op.call == "read" || op.call == "write")) return Outcome::completes;
  bool input = op.name == "prog.asm" || op.name == "gfx.bin";
  // Opening an input: open, the status that tells a regular file, making reads block.
  bool opening =
      op.call == "open" || op.call == "control" || (op.call == "size" && index > 0 && clean[index - 1].call == "open");
  if (input && opening) return op.name == "prog.asm" ? Outcome::sourceUnreadable : Outcome::binUnreadable;
  return Outcome::fatal;
}

// The pass in which operation `index` falls: each pass opens the source once.
int passOf(const std::vector<TracedOperation>& clean, size_t index) {
  int opens = 0;
  for (size_t i = 0; i <= index; ++i)
    if (clean[i].call == "open" && clean[i].name == "prog.asm" && !opensForCrc(clean, i)) ++opens;
  return opens - 1;
}

// The files open before operation `index` (names may repeat), and the screen.
std::multiset<std::string> openBefore(const std::vector<TracedOperation>& clean, size_t index) {
  std::multiset<std::string> open = {"standard output"};
  for (size_t i = 0; i < index; ++i) {
    const TracedOperation& op = clean[i];
    if (op.call == "open" || op.call == "create") open.insert(op.name);
    if (op.call == "close") open.erase(open.find(op.name));
  }
  return open;
}

void expectPrefixOfClean(const std::string& name, const std::string& got, const std::string& clean) {
  ASSERT_LE(got.size(), clean.size()) << name;
  for (size_t i = 0; i < got.size(); ++i) {
    bool header = name == "prog.obj" && i >= kHeaderStart && i < kHeaderEnd;
    if (got[i] != clean[i] && !(header && got[i] == '\0')) {
      ADD_FAILURE() << name << " differs from the clean run at byte " << i;
      return;
    }
  }
}

void everyOperationFails(int error, const char* errorName) {
  TracedRun clean = assemble({});
  ASSERT_EQ(clean.result.status, 0) << clean.result.err;
  // The program's bytes (LDA #$01; the BIN file; STA $2100; BRA back by 13).
  ASSERT_EQ(hexOf(clean.files["prog.obj"].substr(0, 13)), "A9 01 61 62 63 64 65 66 8D 00 21 80 F3");
  // The trace sees every file of the run: each output created once, the
  // source opened in each of the three passes and once more in pass 2 for
  // its CRC-32, the BIN file in passes 1 and 2.
  for (const char* name : kOutputs) {
    EXPECT_NE(findOperation(clean.trace, "create", name), 0) << name;
    EXPECT_EQ(findOperation(clean.trace, "create", name, 2), 0) << name;
  }
  EXPECT_NE(findOperation(clean.trace, "open", "prog.asm", 4), 0);
  EXPECT_NE(findOperation(clean.trace, "read", "gfx.bin"), 0);
  EXPECT_NE(findOperation(clean.trace, "write", "standard output"), 0);
  // The plain assembler writes the same files.
  {
    TempDir dir;
    dir.write("prog.asm", kProgram);
    dir.write("gfx.bin", kBinary);
    ASSERT_EQ(runQuorbel(dir.path(), {"-l$d", "prog"}).status, 0);
    for (const char* name : kOutputs) EXPECT_EQ(dir.read(name), clean.files[name]) << name;
  }

  for (size_t index = 0; index < clean.trace.size(); ++index) {
    const TracedOperation& op = clean.trace[index];
    const long n = op.number;
    SCOPED_TRACE("operation " + std::to_string(n) + ": " + op.call + " " + op.name + " fails with " + errorName);
    TracedRun run = assemble({{"QUORBEL_FAIL_AT", std::to_string(n)}, {"QUORBEL_FAIL_ERRNO", errorName}});
    ASSERT_GE(run.trace.size(), index + 1);
    for (size_t i = 0; i <= index; ++i) ASSERT_EQ(run.trace[i], clean.trace[i]) << "operation " << i + 1;

    Outcome outcome = outcomeOf(clean.trace, index, error);
    int pass = passOf(clean.trace, index);
    if (outcome == Outcome::completes) {
      EXPECT_EQ(run.result.status, 0);
      EXPECT_EQ(run.result.err, "");
      EXPECT_EQ(run.files, clean.files);
      continue;
    }
    if (outcome == Outcome::binUnreadable) {
      EXPECT_EQ(run.result.status, pass == 2 ? 1 : 0);  // 1 when pass 2 reported the line
      EXPECT_EQ(run.result.err, "");
      const std::string& log = run.files["prog.err"];
      std::string line = "Pass " + std::to_string(pass) + "ERROR in line 2: Error reading binary file GFX.BIN\r\n";
      EXPECT_NE(log.find(line), std::string::npos) << log;
      EXPECT_EQ(log.find("Error reading"), log.rfind("Error reading")) << "in one pass only";
      const std::string& obj = run.files["prog.obj"];
      if (pass == 1) {
        EXPECT_EQ(obj, clean.files["prog.obj"]);
      } else {
        // Pass 2 places nothing for the BIN line: the branch is 6 bytes nearer.
        EXPECT_EQ(hexOf(obj.substr(0, 7)), "A9 01 8D 00 21 80 F9");
      }
      EXPECT_EQ(run.files["prog.smc"].substr(512), obj);
      continue;
    }

    // The operations after the failure.
    std::multiset<std::string> open = openBefore(clean.trace, index);
    for (size_t i = index + 1; i < run.trace.size(); ++i) {
      const TracedOperation& later = run.trace[i];
      SCOPED_TRACE("then " + later.call + " " + later.name);
      if (outcome == Outcome::sourceUnreadable && op.call != "open" && i == index + 1) {
        // The source was open: it is closed again at once.
        EXPECT_EQ(later.call + " " + later.name, "close prog.asm");
        continue;
      }
      if (outcome == Outcome::fatal) {
        EXPECT_EQ(later.call, "write");
      } else {
        EXPECT_TRUE(later.call == "write" || later.call == "close");
      }
      EXPECT_NE(later.name, op.name);
      EXPECT_EQ(open.count(later.name), 1u);
    }
    // The files left on disk.
    for (const char* name : kOutputs) {
      long created = findOperation(clean.trace, "create", name);
      EXPECT_EQ(run.files.count(name), created < n ? 1u : 0u) << name;
      if (run.files.count(name) == 0) continue;
      if (outcome == Outcome::sourceUnreadable && std::string(name) == "prog.err") continue;
      expectPrefixOfClean(name, run.files[name], clean.files[name]);
    }

    if (outcome == Outcome::sourceUnreadable) {
      EXPECT_EQ(run.result.status, 1);
      EXPECT_EQ(run.result.err, "");
      const std::string& cleanLog = clean.files["prog.err"];
      std::string passText = "Pass " + std::to_string(pass);
      size_t at = cleanLog.find(passText);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(run.files["prog.err"],
                cleanLog.substr(0, at + passText.size()) + "ERROR in line 0: Unable to read source file\r\n");
    } else {
      EXPECT_EQ(run.result.status, statusOf(op.call));
      EXPECT_EQ(run.result.err, "QUORBEL: cannot " + op.call + " " + op.name + ": " + std::strerror(error) + "\n");
      // The screen shows what the clean run's had shown by then (it is
      // written at the end); unless the error log failed, the log holds the
      // same text as the screen after the banner.
      EXPECT_EQ(clean.result.out.rfind(run.result.out, 0), 0u) << run.result.out;
      if (op.name != "prog.err" && op.name != "standard output" && run.files.count("prog.err") != 0) {
        const std::string& log = run.files["prog.err"];
        size_t banner = clean.result.out.find("Pass 0");
        EXPECT_EQ(run.result.out.substr(banner, log.size()), log);
        EXPECT_LE(run.result.out.size() - banner - log.size(), 2u) << "only the last line end";
      }
    }
  }
}

TEST(FaultInjection, EveryOperationFailsWithAnInputOutputError) { everyOperationFails(EIO, "EIO"); }

// Reads and writes are tried again; every other operation fails as with any error.
TEST(FaultInjection, EveryOperationIsInterrupted) { everyOperationFails(EINTR, "EINTR"); }

// A full disk gives its own reason, on each write of the run.
TEST(FaultInjection, EveryWriteFindsTheDiskFull) {
  TracedRun clean = assemble({});
  ASSERT_EQ(clean.result.status, 0);
  int writes = 0;
  for (const TracedOperation& op : clean.trace) {
    if (op.call != "write") continue;
    ++writes;
    SCOPED_TRACE(std::to_string(op.number) + ": write " + op.name);
    TracedRun run = assemble({{"QUORBEL_FAIL_AT", std::to_string(op.number)}, {"QUORBEL_FAIL_ERRNO", "ENOSPC"}});
    EXPECT_EQ(run.result.status, 5);
    EXPECT_EQ(run.result.err, "QUORBEL: cannot write " + op.name + ": " + std::strerror(ENOSPC) + "\n");
  }
  EXPECT_GE(writes, 10);
}

}  // namespace
