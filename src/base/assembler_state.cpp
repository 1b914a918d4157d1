#include "base/assembler_state.h"

#include <memory>

AssemblerState state;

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
  // The included files are the assembler's own, never a test's.
  for (std::unique_ptr<IncludeLevel>& level : state.run.includes)
    if (level != nullptr) level->file.close();
  renew(state.run);
  state.pass.number = {};
  state.line = {};
}
