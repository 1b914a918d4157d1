// libFuzzer target: assembles arbitrary bytes as a source in a scratch folder
// on a memory file system (the input layout is in fuzz_input.h), with and
// without option letters or --define options, beside files for BIN and
// INCLUDE lines to read.
//
// Every run must end normally: a fatal file failure (std::_Exit) inside the
// scratch folder, a crash, a sanitizer report, a leak or a descriptor left
// open is a fault, and so is an object or ROM image of the wrong size.
//
// Every eighth input (another eighth than the repeated ones) runs again
// with pass 2 in chunks of a few lines on up to four processors: every
// output must be the same as in the run in one piece.
//
// An input whose macros expand more often than the budget of fuzz_passes.h
// allows is not assembled: a macro that calls itself twice or more expands
// exponentially often before the nesting limit stops it, and would only
// time out.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "driver/run_driver.h"
#include "fuzz_input.h"
#include "fuzz_passes.h"
#include "fuzz_scratch.h"

namespace {

bool insideRun = false;

// The open descriptors that lead into the scratch folder (the run's own
// files); the folder itself is held open by this target and not counted.
int descriptorsInScratch(bool print) {
  const std::string& scratch = fuzzscratch::folder().path;
  int count = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string link = std::string("/proc/self/fd/") + e->d_name;
    char target[4096];
    ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::strncmp(target, scratch.c_str(), scratch.size()) == 0 && target[scratch.size()] == '/') {
      ++count;
      if (print) std::fprintf(stderr, "still open: %s\n", target);
    }
  }
  ::closedir(d);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzscratch::create();
  for (const auto& [name, content] : fuzzinput::binFiles()) fuzzscratch::write(name, content);
  // The screen goes nowhere; libFuzzer reports on standard error.
  int null = ::open("/dev/null", O_WRONLY);
  if (null < 0 || ::dup2(null, 1) < 0) {
    std::perror("/dev/null");
    std::abort();
  }
  ::close(null);
  return 0;
}

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::string readOutput(const char* name) {
  std::string content;
  FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return content;
  char block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) content.append(block, n);
  std::fclose(f);
  return content;
}

// One run of the input in the scratch folder; gives the output files.
std::vector<std::string> assemble(const uint8_t* data, size_t size, int& status) {
  for (const char* name : fuzzinput::kOutputNames) ::unlink(name);
  fuzzscratch::write(fuzzinput::kSourceName, fuzzinput::source(data, size));
  std::vector<std::string> args = fuzzinput::arguments(data[0]);
  std::vector<const char*> argv = {"quorbel"};
  for (const std::string& a : args) argv.push_back(a.c_str());

  insideRun = true;
  status = runAssembler(static_cast<int>(argv.size()), argv.data());
  insideRun = false;
  // 1 is a completed run whose pass 2 reported errors.
  if (status != 0 && status != 1) fault("the run did not end with status 0 or 1");
  if (descriptorsInScratch(false) != 0) {
    descriptorsInScratch(true);
    fault("the run left files open");
  }
  std::vector<std::string> outputs;
  for (const char* name : fuzzinput::kOutputNames) outputs.push_back(readOutput(name));
  return outputs;
}

// The same run with pass 2 in chunks of 1 to 8 lines (the input's last byte
// chooses), on the first four processors this target may use.
std::vector<std::string> assembleInChunks(const uint8_t* data, size_t size, int& status) {
  cpu_set_t all, four;
  if (::sched_getaffinity(0, sizeof(all), &all) != 0) fault("no processors to run on");
  CPU_ZERO(&four);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 4; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &four);
      ++taken;
    }
  if (::sched_setaffinity(0, sizeof(four), &four) != 0) fault("cannot choose the processors");
  std::string lines = std::to_string(1 + data[size - 1] % 8);
  ::setenv("QUORBEL_CHUNK_LINES", lines.c_str(), 1);
  std::vector<std::string> outputs = assemble(data, size, status);
  ::unsetenv("QUORBEL_CHUNK_LINES");
  if (::sched_setaffinity(0, sizeof(all), &all) != 0) fault("cannot choose the processors");
  return outputs;
}

}  // namespace

namespace {

// Whether the input's macros expand within the budget in passes 0 and 1 (a
// source that defines none does); read in memory, with the outputs at
// /dev/null.
bool expandsWithinBudget(uint8_t choice, const std::string& text) {
  bool mentionsMacro = false;
  for (size_t i = 0; i + 5 <= text.size() && !mentionsMacro; ++i) {
    mentionsMacro = true;
    for (size_t k = 0; k < 5 && mentionsMacro; ++k) mentionsMacro = (text[i + k] & 0xDF) == "MACRO"[k];
  }
  if (!mentionsMacro) return true;
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) std::abort();
  insideRun = true;
  resetAssemblerState();
  createLabelTable();
  OutputFile* outputs[] = {&state.run.errorLog, &state.run.listingFile, &state.run.objectFile, &state.run.screen};
  for (OutputFile* out : outputs) out->attach(null, "/dev/null");
  fuzzpasses::enterDefinedLabels(choice);
  bool within = true;
  for (int pass = 0; pass <= 1 && within; ++pass) {
    state.pass = {};
    state.pass.number = static_cast<uint8_t>(pass);
    within = fuzzpasses::readPass([](std::string_view) {}, [] {});
  }
  for (OutputFile* out : outputs) out->abandon();
  releaseLabelTable();
  state.pass = {};
  insideRun = false;
  ::close(null);
  return within;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzzscratch::enter();
  fuzzscratch::write(fuzzinput::kSourceName, fuzzinput::source(data, size));
  if (!expandsWithinBudget(data[0], fuzzinput::source(data, size))) {
    fuzzscratch::leave();
    return 0;
  }
  int status = 0;
  std::vector<std::string> first = assemble(data, size, status);
  // The object and the ROM image one copier header longer (both removed
  // after errors unless option K kept them), and the error log ending in
  // the range line.
  const std::string &obj = first[0], &smc = first[1], &log = first[2];
  bool removed = status == 1 && obj.empty() && smc.empty();
  if (!removed && (obj.empty() || obj.size() % 32768 != 0)) fault("the object is not padded to whole banks");
  if (!removed && (smc.size() != obj.size() + 512 || smc.compare(512, std::string::npos, obj) != 0))
    fault("the ROM image is not the object behind a copier header");
  if (log.size() < 15 || log.compare(log.size() - 2, 2, "\r\n") != 0 || log[log.size() - 9] != '-')
    fault("the error log does not end with the range line");
  // Every eighth input runs twice: nothing of the run before may change the
  // next one (runAssembler resets all state).
  if (size % 8 == 0 && assemble(data, size, status) != first) fault("a second run of the same input differs");
  if (size % 8 == 4) {
    int chunkedStatus = 0;
    if (assembleInChunks(data, size, chunkedStatus) != first || chunkedStatus != status)
      fault("pass 2 in chunks changed an output");
  }
  fuzzscratch::leave();
  return 0;
}

// The fuzz build links with --wrap=_Exit: a fatal stop of the run (the
// statuses of a failed file operation and of memory) becomes an abort, so
// that libFuzzer keeps the input. libFuzzer's own exits pass through, also
// those that end a run that took too long or too much memory.
extern "C" [[noreturn]] void __real__Exit(int status);
extern "C" [[noreturn]] void __wrap__Exit(int status) {
  if (insideRun && status >= static_cast<int>(FileOp::create) && status <= kOutOfMemoryStatus) {
    std::fprintf(stderr, "fatal stop of the run with status %d\n", status);
    std::abort();
  }
  fuzzscratch::remove();  // libFuzzer ends its jobs with _Exit
  __real__Exit(status);
}
