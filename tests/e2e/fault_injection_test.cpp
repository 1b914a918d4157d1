// Every file operation of a run, made to fail one at a time. A program with
// every output (-l$d: error log, listing, object, ROM image, label file,
// symbol file) and a
// BIN file is assembled once cleanly by quorbel_faults, which traces each
// operation; then once for every N from 1 to the number of operations, with
// operation N failing. Each run must give the outcome of that operation:
//
// - a fatal stop: the operation's status (create 2, open 3, read 4, write 5,
//   seek 6, size 7, close 8; putting an output in place counts as create)
//   and "QUORBEL: cannot <op> <file>: <reason>" as the one line on standard
//   error, the file named by its final name;
// - the source failing to open (open, status, or making its reads blocking):
//   "Unable to read source file" in the error log and status 1 (the symbol
//   file's own open of it in pass 2, for its CRC-32, is a fatal stop);
// - the BIN file failing to open: "Error reading binary file" in that pass,
//   and the run completes;
// - the look-ups by name (of a final name, of the check against writing
//   over the source) and of the screen: skipped, and the run completes as
//   the clean one;
// - an interrupted read or write (EINTR): tried again, and the run completes
//   as the clean one.
//
// Outputs are written under temporaries and put in place at the end.
// Nothing is written after a failing operation, meaning: (1) the operations
// before it are those of the clean run; (2) after a fatal stop the trace holds
// only writes, each to a file that was open then and is not the failed one
// (the buffered output that the stop hands over), and the removal of the
// temporaries; after an unreadable source only writes and closes of the
// outputs, the close of the source if it had been opened, and the end of the
// run (look-ups, removals and renames); (3) after a fatal stop no file of a
// final name exists but those put in place before the failing operation,
// each whole, and no temporary is left.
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
  // Every file the run left: the outputs, and any temporary.
  for (const auto& [name, content] : filesBelow(dir.path()))
    if (name != "prog.asm" && name != "gfx.bin") run.files[name] = content;
  run.trace = readTrace(traceDir.file("trace"));
  return run;
}

// The final name of each temporary: its creation follows the look-up of
// the final name.
std::map<std::string, std::string> finalNames(const std::vector<TracedOperation>& trace) {
  std::map<std::string, std::string> names;
  for (size_t i = 1; i < trace.size(); ++i)
    if (trace[i].call == "create" && trace[i - 1].call == "status") names[trace[i].name] = trace[i - 1].name;
  return names;
}

enum class Outcome { completes, sourceUnreadable, binUnreadable, fatal };

int statusOf(const std::string& call) {
  const std::map<std::string, int> statuses = {{"create", 2}, {"open", 3}, {"read", 4},  {"write", 5},
                                               {"seek", 6},   {"size", 7}, {"close", 8}, {"rename", 2}};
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
  if (op.call == "status" || (op.call == "size" && op.name == "standard output")) return Outcome::completes;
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
  // The trace sees every file of the run: each output created once under a
  // temporary and put in place once, the source opened in each of the three
  // passes and once more in pass 2 for its CRC-32, the BIN file in passes 1
  // and 2. No temporary is left.
  const std::map<std::string, std::string> finals = finalNames(clean.trace);
  std::vector<std::string> created, renamed;
  for (const TracedOperation& op : clean.trace) {
    if (op.call == "create") created.push_back(finals.count(op.name) ? finals.at(op.name) : "?");
    if (op.call == "rename") renamed.push_back(finals.count(op.name) ? finals.at(op.name) : "?");
  }
  const std::vector<std::string> inOrder = {"prog.err", "prog.lst", "prog.obj", "prog.smc", "prog.lab", "prog.sym"};
  EXPECT_EQ(created, inOrder);
  EXPECT_EQ(renamed, inOrder);
  std::map<std::string, std::string> outputs;
  for (const char* name : kOutputs) outputs[name] = clean.files[name];
  EXPECT_EQ(clean.files, outputs) << "nothing but the outputs";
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
  auto finalOf = [&finals](const std::string& name) { return finals.count(name) ? finals.at(name) : name; };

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
      std::string line = "Pass " + std::to_string(pass) + "ERROR in line 2: Error reading binary file gfx.bin\r\n";
      EXPECT_NE(log.find(line), std::string::npos) << log;
      EXPECT_EQ(log.find("Error reading"), log.rfind("Error reading")) << "in one pass only";
      if (pass == 1) {
        EXPECT_EQ(run.files["prog.obj"], clean.files["prog.obj"]);
        EXPECT_EQ(run.files["prog.smc"].substr(512), run.files["prog.obj"]);
      } else {
        // After errors the object file and the ROM image are removed.
        EXPECT_EQ(run.files.count("prog.obj") + run.files.count("prog.smc"), 0u);
        EXPECT_EQ(run.files.count("prog.lab") + run.files.count("prog.sym"), 2u);
      }
      continue;
    }

    // The operations after the failure.
    std::multiset<std::string> open = openBefore(clean.trace, index);
    std::set<std::string> temporaries;
    for (size_t i = 0; i < index; ++i)
      if (clean.trace[i].call == "create") temporaries.insert(clean.trace[i].name);
    for (size_t i = index + 1; i < run.trace.size(); ++i) {
      const TracedOperation& later = run.trace[i];
      SCOPED_TRACE("then " + later.call + " " + later.name);
      if (outcome == Outcome::sourceUnreadable && op.call != "open" && i == index + 1) {
        // The source was open: it is closed again at once.
        EXPECT_EQ(later.call + " " + later.name, "close prog.asm");
        continue;
      }
      if (later.call == "remove" && outcome == Outcome::fatal) {
        EXPECT_EQ(temporaries.count(later.name), 1u) << "a temporary";
        continue;
      }
      if (outcome == Outcome::sourceUnreadable &&
          (later.call == "status" || later.call == "remove" || later.call == "rename"))
        continue;  // the end of the run
      if (outcome == Outcome::fatal) {
        EXPECT_EQ(later.call, "write");
      } else {
        EXPECT_TRUE(later.call == "write" || later.call == "close");
      }
      EXPECT_NE(later.name, op.name);
      EXPECT_EQ(open.count(later.name), 1u);
    }

    if (outcome == Outcome::sourceUnreadable) {
      EXPECT_EQ(run.result.status, 1);
      EXPECT_EQ(run.result.err, "");
      // The error log and the listing are put in place; no object or image.
      std::vector<std::string> left;
      for (const auto& [name, content] : run.files) left.push_back(name);
      EXPECT_EQ(left, (std::vector<std::string>{"prog.err", "prog.lst"}));
      expectPrefixOfClean("prog.lst", run.files["prog.lst"], clean.files["prog.lst"]);
      const std::string& cleanLog = clean.files["prog.err"];
      std::string passText = "Pass " + std::to_string(pass);
      size_t at = cleanLog.find(passText);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(run.files["prog.err"],
                cleanLog.substr(0, at + passText.size()) + "ERROR in line 0: Unable to read source file\r\n");
    } else {
      // Only the outputs put in place before the failure are left, whole.
      std::map<std::string, std::string> placed;
      for (size_t i = 0; i < index; ++i)
        if (clean.trace[i].call == "rename") {
          std::string name = finalOf(clean.trace[i].name);
          placed[name] = clean.files[name];
        }
      EXPECT_EQ(run.files, placed);
      std::string verb = op.call == "rename" ? "create" : op.call;
      EXPECT_EQ(run.result.status, statusOf(op.call));
      EXPECT_EQ(run.result.err,
                "QUORBEL: cannot " + verb + " " + finalOf(op.name) + ": " + std::strerror(error) + "\n");
      // The screen shows what the clean run's had shown by then (it is
      // written at the end).
      EXPECT_EQ(clean.result.out.rfind(run.result.out, 0), 0u) << run.result.out;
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
    std::string name = finalNames(clean.trace).count(op.name) ? finalNames(clean.trace).at(op.name) : op.name;
    EXPECT_EQ(run.result.err, "QUORBEL: cannot write " + name + ": " + std::strerror(ENOSPC) + "\n");
    // No partial output: the screen alone is written after the outputs are in place.
    if (op.name != "standard output") {
      EXPECT_TRUE(run.files.empty()) << "no partial output";
    }
  }
  EXPECT_GE(writes, 10);
}

}  // namespace
