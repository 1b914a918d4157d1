// Runs of quorbel_faults, the assembler whose file operations are counted,
// traced and made to fail on request (src/base/fault_injection.h).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

// One line of an operation trace.
struct TracedOperation {
  long number = 0;
  std::string call;  // open, create, read, write, seek, size, status, control, close
  size_t size = 0;   // bytes asked of a read or write
  std::string name;  // the file's name, or "standard output"
  bool operator==(const TracedOperation&) const = default;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs quorbel_faults in `dir` with these variables set; inChild as for
// runQuorbel, after the variables are set.
RunResult runWithFaults(const std::string& dir, const std::vector<std::string>& args, const Environment& env,
                        const std::function<bool()>& inChild = {});

// The trace written to `path` (QUORBEL_TRACE_OPS).
std::vector<TracedOperation> readTrace(const std::string& path);

// The number (from 1) of the `nth` (from 1) operation `call` on `name` in the
// trace; 0 when there is none.
long findOperation(const std::vector<TracedOperation>& trace, const std::string& call, const std::string& name,
                   int nth = 1);
