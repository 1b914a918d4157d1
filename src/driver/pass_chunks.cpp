#include "driver/pass_chunks.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "driver/split_ahead.h"
#include "labels/label_table.h"

namespace {

constexpr int32_t kDefaultChunkLines = 16384;
constexpr int kMostChunks = 16;

// The outputs that pass 2 writes line by line; a worker writes each into a
// file in memory of its own.
constexpr OutputFile RunState::*kChunkOutputs[] = {&RunState::objectFile, &RunState::listingFile, &RunState::errorLog,
                                                   &RunState::screen, &RunState::editorMessages};
constexpr size_t kChunkOutputCount = std::size(kChunkOutputs);

// What a worker hands over of its chunk, in memory it shares with the run.
struct ChunkEnd {
  bool handedOver;
  ChunkStart end;  // the state the chunk ended in
  // The chunk confirmed exactly the labels pass 1 entered in its lines (at
  // most kMovedKept of them with another value than pass 1's), changed no
  // statement's size, and found no file that pass 1 had not found.
  bool consistent;
  // The entries it confirmed with another value, and those values.
  int32_t movedCount;
  int32_t movedEntries[PassState::kMovedKept], movedValues[PassState::kMovedKept];
  int32_t errorCount, warningCount;
  int64_t objectBytes;
  int64_t outputBytes[kChunkOutputCount];
};

// The workers of the pass under way, for the chunks after the first, with
// their files (-1: that output is not open).
struct Worker {
  pid_t pid = -1;
  int files[kChunkOutputCount];
};

struct PassChunks {
  int count = 0;  // chunks, the run's own first one included; 0: none under way
  int index = 0;  // the chunk this process runs
  bool inWorker = false;
  Worker workers[kMostChunks];
  ChunkEnd* ends = nullptr;  // count entries, shared with the workers
  // For each chunk, a bit for each label entry whose value it read
  // (readWords words a chunk), shared with the workers.
  uint64_t* readBits = nullptr;
  size_t readWords = 0;
  // The sizes of the run's lists of files and the object's bytes when the
  // chunks began.
  size_t runFiles = 0, dependencies = 0, binaryFiles = 0;
  int64_t objectBytes = 0;
};

PassChunks chunks;

int32_t chunkLinesWanted() {
  const char* text = std::getenv("QUORBEL_CHUNK_LINES");
  if (text == nullptr || *text == '\0') return kDefaultChunkLines;
  int64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || value > INT32_MAX / 10) return kDefaultChunkLines;
    value = value * 10 + (*p - '0');
  }
  return value >= 1 && value <= INT32_MAX ? static_cast<int32_t>(value) : kDefaultChunkLines;
}

// The state that pass 2 carries from line to line, here; false when the
// source is not the only frame or its text has ended (no place).
bool takeChunkState(ChunkStart& at) {
  const PassState& pass = state.pass;
  at.lineCount = pass.lineCount;
  at.location = pass.location;
  at.accumulatorWidth = pass.accumulatorWidth;
  at.indexWidth = pass.indexWidth;
  at.scopeLabel = pass.scopeLabel;
  at.forwardLabelsPassed = pass.forwardLabelsPassed;
  at.backLabel = state.run.backLabel;
  at.labelCount = state.run.labelCount;
  return pass.input.sourcePlace(at.place, at.sourceLines);
}

// The pass goes on from that state (the source's place apart).
void resumeChunkState(const ChunkStart& at) {
  PassState& pass = state.pass;
  pass.lineCount = at.lineCount;
  pass.location = at.location;
  pass.accumulatorWidth = at.accumulatorWidth;
  pass.indexWidth = at.indexWidth;
  pass.scopeLabel = at.scopeLabel;
  pass.forwardLabelsPassed = at.forwardLabelsPassed;
  state.run.backLabel = at.backLabel;
}

// A chunk that ended here hands over to one that begins at next (the label
// entries pass 2 does not enter: the confirmations tell them).
bool continuesInto(const ChunkStart& end, const ChunkStart& next) {
  return end.place.offset == next.place.offset && end.place.skipLineFeed == next.place.skipLineFeed &&
         end.sourceLines == next.sourceLines && end.lineCount == next.lineCount && end.location == next.location &&
         end.accumulatorWidth == next.accumulatorWidth && end.indexWidth == next.indexWidth &&
         end.scopeLabel == next.scopeLabel && end.forwardLabelsPassed == next.forwardLabelsPassed &&
         end.backLabel == next.backLabel;
}

// The chunk that ran in this process kept to what the others assume of it.
bool chunkConsistent() {
  const std::vector<ChunkStart>& starts = state.run.chunkStarts;
  const int32_t first = starts[static_cast<size_t>(chunks.index)].labelCount;
  const int32_t end =
      chunks.index + 1 < chunks.count ? starts[static_cast<size_t>(chunks.index) + 1].labelCount : state.run.labelCount;
  const PassState& pass = state.pass;
  bool confirmedRange = pass.confirmations == end - first &&
                        (pass.confirmations == 0 || (pass.firstConfirmed >= first && pass.lastConfirmed < end));
  return confirmedRange && !pass.movedNotKept && !state.run.sizeChangeReported &&
         state.run.runFiles.size() == chunks.runFiles && state.run.dependencies.size() == chunks.dependencies &&
         state.run.binaryFiles.size() == chunks.binaryFiles;
}

void closeChunkFiles() {
  for (int k = 1; k < chunks.count; ++k)
    for (int& fd : chunks.workers[k].files)
      if (fd >= 0) {
        (void)::close(fd);
        fd = -1;
      }
  if (chunks.ends != nullptr) (void)::munmap(chunks.ends, sizeof(ChunkEnd) * static_cast<size_t>(chunks.count));
  chunks.ends = nullptr;
  if (chunks.readBits != nullptr)
    (void)::munmap(chunks.readBits, sizeof(uint64_t) * chunks.readWords * static_cast<size_t>(chunks.count));
  chunks.readBits = nullptr;
  state.pass.labelsRead = nullptr;
  chunks.count = 0;
}

// Ends the workers started so far (stopped first when kill), each waited
// for; true when every one handed its chunk over.
bool waitForWorkers(bool kill) {
  bool all = true;
  for (int k = 1; k < chunks.count; ++k) {
    pid_t pid = chunks.workers[k].pid;
    if (pid <= 0) {
      all = false;
      continue;
    }
    if (kill) (void)::kill(pid, SIGKILL);
    int status = 0;
    pid_t got;
    do got = ::waitpid(pid, &status, 0);
    while (got < 0 && errno == EINTR);
    chunks.workers[k].pid = -1;
    all = all && got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && chunks.ends[k].handedOver;
  }
  return all;
}

// A worker's end: its files written out, its chunk described in the
// shared memory, and the process ended without anything of the run's end.
[[noreturn]] void handOver() {
  ChunkEnd& end = chunks.ends[chunks.index];
  for (size_t i = 0; i < kChunkOutputCount; ++i) {
    OutputFile& out = state.run.*kChunkOutputs[i];
    int fd = chunks.workers[chunks.index].files[i];
    end.outputBytes[i] = 0;
    if (fd < 0) continue;
    out.flush();
    struct stat st;
    if (::fstat(fd, &st) != 0) ::_exit(kWorkerFailedStatus);
    end.outputBytes[i] = static_cast<int64_t>(st.st_size);
  }
  // The last chunk ends with the source: it has no place.
  (void)takeChunkState(end.end);
  end.consistent = chunkConsistent();
  end.movedCount = state.pass.movedCount;
  for (int32_t i = 0; i < state.pass.movedCount; ++i) {
    end.movedEntries[i] = state.pass.movedEntries[i];
    end.movedValues[i] = state.pass.movedValues[i];
  }
  end.errorCount = state.pass.errorCount;
  end.warningCount = state.pass.warningCount;
  end.objectBytes = state.run.objectBytes - chunks.objectBytes;
  end.handedOver = true;
  ::_exit(0);
}

// In the worker just forked for chunk k: its own outputs and its own open
// source, and the state pass 1 left at the chunk's start, with the labels
// of the lines before confirmed as pass 2 would have confirmed them.
void becomeWorker(int k) {
  becomeWorkerProcess();
  chunks.inWorker = true;
  chunks.index = k;
  for (size_t i = 0; i < kChunkOutputCount; ++i) {
    OutputFile& out = state.run.*kChunkOutputs[i];
    int fd = chunks.workers[k].files[i];
    if (fd < 0) continue;
    std::string name = out.name();
    out.abandon();
    out.attach(fd, name);
  }
  const ChunkStart& at = state.run.chunkStarts[static_cast<size_t>(k)];
  // The source's descriptor shares its offset with the run's process: the
  // worker reads through one of its own.
  SourceStack& input = state.pass.input;
  input.pop();
  if (!input.openSource(state.run.sourceName, state.run.sourceIdentity, false)) ::_exit(kWorkerFailedStatus);
  input.startSourceAt(at.place, at.sourceLines);
  resumeChunkState(at);
  PassState& pass = state.pass;
  pass.nextDefinition = at.labelCount;
  pass.labelsRead = chunks.readBits + chunks.readWords * static_cast<size_t>(k);
  for (int32_t i = 0; i < at.labelCount; ++i) {
    LabelEntry& entry = labelAt(i);
    entry.state = kLabelConfirmed;
    entry.readBeforeConfirmed = false;
  }
  pass.chunkLine = k + 1 < chunks.count ? state.run.chunkStarts[static_cast<size_t>(k) + 1].lineCount : -1;
}

// The run's process, with every worker's chunk handed over and found to
// follow on from the chunk before: their files appended in order, and the
// state of the pass as the last chunk left it.
void takeWorkersChunks() {
  for (int k = 1; k < chunks.count; ++k) {
    const ChunkEnd& end = chunks.ends[k];
    for (size_t i = 0; i < kChunkOutputCount; ++i) {
      int fd = chunks.workers[k].files[i];
      if (fd >= 0) (state.run.*kChunkOutputs[i]).append(fd, end.outputBytes[i]);
    }
    state.pass.errorCount += end.errorCount;
    state.pass.warningCount += end.warningCount;
    state.run.objectBytes += end.objectBytes;
  }
  resumeChunkState(chunks.ends[chunks.count - 1].end);
  for (int32_t i = state.run.chunkStarts[1].labelCount; i < state.run.labelCount; ++i) {
    LabelEntry& entry = labelAt(i);
    entry.state = kLabelConfirmed;
    entry.readBeforeConfirmed = false;
  }
  for (int k = 1; k < chunks.count; ++k) {
    const ChunkEnd& end = chunks.ends[k];
    for (int32_t i = 0; i < end.movedCount; ++i) labelAt(end.movedEntries[i]).value = end.movedValues[i];
  }
  // The last worker read the source to its end.
  state.pass.input.pop();
}

// A label whose value moved in pass 2 stands in the other chunks with the
// value pass 1 gave it: the chunks are taken only when none of the others
// read it.
bool movedValuesReadWhereConfirmed() {
  auto readIn = [](int chunk, int32_t entry) {
    const uint64_t* bits = chunks.readBits + chunks.readWords * static_cast<size_t>(chunk);
    return (bits[entry >> 6] >> (entry & 63) & 1) != 0;
  };
  for (int c = 0; c < chunks.count; ++c) {
    const int32_t count = c == 0 ? state.pass.movedCount : chunks.ends[c].movedCount;
    const int32_t* moved = c == 0 ? state.pass.movedEntries : chunks.ends[c].movedEntries;
    for (int32_t i = 0; i < count; ++i)
      for (int j = 0; j < chunks.count; ++j)
        if (j != c && readIn(j, moved[i])) return false;
  }
  return true;
}

void startWorkers() {
  const std::vector<ChunkStart>& starts = state.run.chunkStarts;
  if (state.run.chunksPlanned < 2 || starts.size() < 2) return;
  const int count = static_cast<int>(starts.size());
  void* shared = ::mmap(nullptr, sizeof(ChunkEnd) * static_cast<size_t>(count), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return;  // no chunks: the pass runs whole
  chunks = PassChunks{};
  chunks.count = count;
  chunks.ends = static_cast<ChunkEnd*>(shared);
  chunks.readWords = static_cast<size_t>(state.run.labelCount) / 64 + 1;
  void* bits = ::mmap(nullptr, sizeof(uint64_t) * chunks.readWords * static_cast<size_t>(count), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (bits == MAP_FAILED) {
    closeChunkFiles();
    return;
  }
  chunks.readBits = static_cast<uint64_t*>(bits);
  for (int k = 0; k < count; ++k) std::fill(std::begin(chunks.workers[k].files), std::end(chunks.workers[k].files), -1);
  for (int k = 1; k < count; ++k) {
    chunks.ends[k] = ChunkEnd{};
    for (size_t i = 0; i < kChunkOutputCount; ++i) {
      if (!(state.run.*kChunkOutputs[i]).isOpen()) continue;
      int fd = ::memfd_create("quorbel-chunk", MFD_CLOEXEC);
      if (fd < 0) {
        closeChunkFiles();
        return;
      }
      chunks.workers[k].files[i] = fd;
    }
  }
  chunks.runFiles = state.run.runFiles.size();
  chunks.dependencies = state.run.dependencies.size();
  chunks.binaryFiles = state.run.binaryFiles.size();
  chunks.objectBytes = state.run.objectBytes;
  const pid_t run = ::getpid();
  for (int k = 1; k < count; ++k) {
    pid_t pid = ::fork();
    if (pid == 0) {
      // A worker does not outlive the run.
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != run) ::_exit(kWorkerFailedStatus);
      becomeWorker(k);
      return;
    }
    if (pid < 0) {
      (void)waitForWorkers(true);
      closeChunkFiles();
      return;
    }
    chunks.workers[k].pid = pid;
  }
  state.pass.chunkLine = starts[1].lineCount;
  state.pass.labelsRead = chunks.readBits;
}

}  // namespace

void planChunks() {
  state.run.chunksPlanned = 0;
  state.run.chunkLines = 0;
  state.run.chunkStarts.clear();
  if (!workerProcessesAllowed() || state.run.optSaveSymbols) return;
  cpu_set_t cpus;
  if (::sched_getaffinity(0, sizeof(cpus), &cpus) != 0) return;
  const int32_t least = chunkLinesWanted();
  const int64_t count = std::min<int64_t>({CPU_COUNT(&cpus), kMostChunks, state.pass.lineCount / least});
  if (count < 2) return;
  state.run.chunksPlanned = static_cast<int32_t>(count);
  state.run.chunkLines = static_cast<int32_t>(state.pass.lineCount / count);
}

void beginPassChunks() {
  if (state.run.chunksPlanned < 2) return;
  if (state.pass.number == 1) {
    startSplitAhead();
    ChunkStart at;
    state.run.chunkStarts.clear();
    if (!takeChunkState(at)) return;
    state.run.chunkStarts.push_back(at);
    state.pass.chunkLine = state.run.chunkLines;
    return;
  }
  if (state.pass.number == 2) startWorkers();
}

void noteChunkStart() {
  PassState& pass = state.pass;
  if (!pass.macros.empty() || pass.readingBody || pass.expansions > 0) {
    pass.chunkLine = -1;
    return;
  }
  ChunkStart at;
  if (!pass.conditions.empty() || !takeChunkState(at)) {
    ++pass.chunkLine;
    return;
  }
  std::vector<ChunkStart>& starts = state.run.chunkStarts;
  starts.push_back(at);
  pass.chunkLine =
      static_cast<int32_t>(starts.size()) < state.run.chunksPlanned ? at.lineCount + state.run.chunkLines : -1;
}

bool endChunk() {
  if (chunks.inWorker) handOver();
  state.pass.chunkLine = -1;
  const std::vector<ChunkStart>& starts = state.run.chunkStarts;
  ChunkStart mine;
  bool taken = takeChunkState(mine) && continuesInto(mine, starts[1]) && chunkConsistent();
  taken = waitForWorkers(!taken) && taken;
  for (int k = 1; taken && k < chunks.count; ++k) {
    const ChunkEnd& end = chunks.ends[k];
    taken = end.consistent && (k + 1 == chunks.count || continuesInto(end.end, starts[static_cast<size_t>(k) + 1]));
  }
  taken = taken && movedValuesReadWhereConfirmed();
  if (taken) takeWorkersChunks();
  closeChunkFiles();
  return taken;
}

void endPassChunks() {
  if (chunks.inWorker) handOver();
  stopSplitAhead();
  if (chunks.count == 0) return;
  (void)waitForWorkers(true);
  closeChunkFiles();
}
