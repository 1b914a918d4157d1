/*
 * Starts the fault-injecting assembler with a prepared environment and looks up operations in the
 * trace it writes, so that a test can find the number of the operation to fail.
 */
#include "support/fault_runs.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

RunResult runWithFaults(const std::string& dir, const std::vector<std::string>& args, const Environment& env,
                        const std::function<bool()>& inChild) {
  return runQuorbel(
      dir, args,
      [&env, &inChild] {
        // This runs in the forked child, so the test's own environment stays unchanged.
        for (const auto& [name, value] : env)
          if (::setenv(name.c_str(), value.c_str(), 1) != 0) return false;
        return !inChild || inChild();
      },
      QUORBEL_FAULTS_EXE);
}

std::vector<TracedOperation> readTrace(const std::string& path) {
  std::vector<TracedOperation> trace;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TracedOperation op;
    fields >> op.number >> op.call >> op.size;
    fields.get();  // the space before the name, which may hold spaces itself
    std::getline(fields, op.name);
    trace.push_back(op);
  }
  return trace;
}

long findOperation(const std::vector<TracedOperation>& trace, const std::string& call, const std::string& name,
                   int nth) {
  // `nth` counts down on matches only: with 2, the first match is passed over.
  for (const TracedOperation& op : trace)
    if (op.call == call && op.name == name && --nth == 0) return op.number;
  return 0;
}
