#include "base/assembler_state.h"

#include <memory>

AssemblerState state;

RunState::RunState() = default;

namespace {

// Gives a record the value its type's initializers say, whatever it held:
// no field can be left out. Its files are forgotten, not closed.
template <class Record>
void renew(Record& record) {
  std::destroy_at(&record);
  std::construct_at(&record);
}

}  // namespace

void resetAssemblerState() {
  // Outputs of an earlier run in this process that were never put in place.
  removeTemporaries();
  renew(state.run);
  state.pass.number = {};
  state.line = {};
}
