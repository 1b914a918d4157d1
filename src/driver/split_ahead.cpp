#include "driver/split_ahead.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "labels/label_table.h"
#include "text/line_splitter.h"
#include "text/text_helpers.h"

namespace {

// What the worker tells pass 1, in memory the two share: the records it
// has written (those of the first `ready` lines), and pass 1's request to
// stop.
struct Progress {
  std::atomic<int64_t> ready;
  std::atomic<bool> stop;
};

// The worker publishes its progress after this many lines.
constexpr int64_t kPublishEvery = 64;

struct SplitAhead {
  pid_t pid = -1;
  Progress* progress = nullptr;
  int64_t ready = 0;  // the last count pass 1 read
};

SplitAhead ahead;

// The worker: every line of the source that can keep a record, split into
// its record in the shared memory of the records, in order.
[[noreturn]] void splitLinesAhead(Progress& progress) {
  becomeWorkerProcess();
  LineRecords& records = state.run.lineRecords;
  SourceReader reader;
  if (!reader.open(state.run.sourceName, &state.run.sourceIdentity)) ::_exit(kWorkerFailedStatus);
  Text label, operation, operand, comment, operandKey;
  std::string_view line;
  int64_t lines = 0;
  while (reader.readLine(line) && static_cast<size_t>(lines) < records.size()) {
    LineRecord& record = records[static_cast<size_t>(lines)];
    ++lines;
    FieldSpans spans;
    splitLine(line, label, operation, operand, comment, spans);
    uint32_t check = spans.valid() ? lineRecordCheck(static_cast<int32_t>(lines), line.size()) : 0;
    if (check != 0) {
      record.spans = spans;
      if (state.run.fetchAhead) {
        upperCaseText(operandKey, operand);
        record.nameHash = operandNameHash(operandKey.view());
      }
      record.check = check;
    }
    if (lines % kPublishEvery == 0) {
      progress.ready.store(lines, std::memory_order_release);
      if (progress.stop.load(std::memory_order_relaxed)) break;
    }
  }
  progress.ready.store(lines, std::memory_order_release);
  ::_exit(0);
}

}  // namespace

void startSplitAhead() {
  if (state.run.chunksPlanned < 2 || state.run.lineRecords.empty()) return;
  void* shared = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return;  // pass 1 splits every line itself
  ahead = SplitAhead{};
  ahead.progress = new (shared) Progress{};
  const pid_t run = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != run) ::_exit(kWorkerFailedStatus);
    splitLinesAhead(*ahead.progress);
  }
  if (pid < 0) {
    ::munmap(shared, sizeof(Progress));
    ahead.progress = nullptr;
    return;
  }
  ahead.pid = pid;
}

bool splitAheadReady(size_t index) {
  if (ahead.progress == nullptr) return false;
  // Lines of an included file shift the lines' places: the worker stops
  // before pass 1 records one.
  if (state.pass.input.filesPushed() > 0) {
    stopSplitAhead();
    return false;
  }
  if (static_cast<int64_t>(index) < ahead.ready) return true;
  ahead.ready = ahead.progress->ready.load(std::memory_order_acquire);
  return static_cast<int64_t>(index) < ahead.ready;
}

void stopSplitAhead() {
  if (ahead.progress == nullptr) return;
  ahead.progress->stop.store(true, std::memory_order_relaxed);
  int status = 0;
  while (::waitpid(ahead.pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::munmap(ahead.progress, sizeof(Progress));
  ahead = SplitAhead{};
}
