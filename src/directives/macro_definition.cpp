/*
 * Records macro definitions while a pass reads them and finds them again by upper-case name. A
 * MACRO line turns on pass.readingBody, the lines after it are handed to takeBodyLine, and ENDM or
 * the end of the frame that holds the definition turns it off. pass.body says where the lines go;
 * nullptr while readingBody is set means that they are passed over. A macro enters the table at
 * its MACRO line, before its body has been read.
 */
#include "directives/macro_definition.h"

#include <memory>
#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "encoder/operation_table.h"
#include "text/macro_text.h"
#include "text/text_helpers.h"

namespace {

// A name whose first three characters are an operation word (a mnemonic or
// a three-letter directive), or that is a directive word, would hide it.
bool isReservedName(const Text& key) {
  // The length test comes first because the lookup reads three characters. A two-letter word such
  // as DB is left to the directive list below.
  if (key.len >= 3 && findOperation3(key.chars) >= 0) return true;
  return findDirectiveWord(key.view()) != nullptr;
}

// The name as the MACRO line wrote it, without the colon of a label.
std::string_view writtenName() {
  std::string_view name = state.line.labelField.view();
  // The colon goes before the spaces, so "WAIT :" gives "WAIT". The result is a view into the
  // line's label field; addMacro copies it.
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// Needs a key that is not empty, since its first character picks the filter entry. Each definition
// has its own allocation, so pass.body and the pointers held by macro frames survive the growth of
// pass.macros.
MacroDefinition* addMacro() {
  PassState& pass = state.pass;
  pass.macros.push_back(std::make_unique<MacroDefinition>());
  MacroDefinition& macro = *pass.macros.back();
  macro.name.assign(writtenName());
  macro.key.assign(state.line.labelKey.view());
  splitMacroArguments(state.line.operandKey.view(), macro.params);
  // The table's key is a view of macro.key, so that string must be set before this line and not
  // change afterwards.
  pass.macroNames.emplace(std::string_view(macro.key), static_cast<uint32_t>(pass.macros.size() - 1));
  // The filter holds one bit for each name length under the name's first character: "WAIT" sets
  // bit 4 under 'W', and names of 63 characters or more share bit 63. findMacro must compute the
  // bit in the same way, or it would miss defined macros.
  unsigned length = macro.key.size() < 63 ? static_cast<unsigned>(macro.key.size()) : 63u;
  pass.macroNameLengths[static_cast<unsigned char>(macro.key[0])] |= uint64_t{1} << length;
  return &macro;
}

}  // namespace

// Called once the filter in findMacro has let the key through. That only means that some macro has
// this first character and length, so the name itself is still looked up here.
const MacroDefinition* findMacroSlow(const Text& key) {
  auto found = state.pass.macroNames.find(key.view());
  return found == state.pass.macroNames.end() ? nullptr : state.pass.macros[found->second].get();
}

void beginMacro(const DirectiveWord&) {
  PassState& pass = state.pass;
  // Set before the name is checked, so that the body of a refused macro is also passed over up to
  // its ENDM instead of being assembled.
  pass.readingBody = true;
  pass.body = nullptr;
  // Lets endBodyWithFrame tell the end of the frame that holds this MACRO line from the end of
  // another.
  pass.bodyDepth = pass.input.depth();
  if (pass.number == 0) return;  // pass 0 passes over the body
  const Text& key = state.line.labelKey;
  if (key.empty()) {
    reportError(msg::kMacroWithoutName);
  } else if (isReservedName(key)) {
    reportError(msg::kReservedMacroName, writtenName());
  } else if (findMacro(key) != nullptr) {
    reportError(msg::kDuplicateMacro, writtenName());  // the first stands
  } else {
    pass.body = addMacro();
  }
}

void endWithoutMacro(const DirectiveWord&) { reportError(msg::kUnknownOperator); }

void takeBodyLine(const DirectiveWord* control) {
  PassState& pass = state.pass;
  if (control != nullptr && control->stage == LineStage::bodyEnd) {
    pass.readingBody = false;
    pass.body = nullptr;
    return;
  }
  // An inner MACRO does not nest: its line is dropped, the lines after it join the outer body, and
  // the first ENDM ends that body. A second ENDM then finds no body open and is reported by
  // endWithoutMacro.
  if (control != nullptr && control->stage == LineStage::definition) {
    if (pass.number != 0) reportError(msg::kMacroInsideMacro);
    return;
  }
  // The unprocessed text is kept, IF and INCLUDE lines included, so these take effect at each
  // expansion and not at the definition.
  if (pass.body != nullptr) pass.body->lines.emplace_back(state.line.asRead);
}

// Must run before the ended frame is popped, as depth() still has to count it: a body begun at
// depth 2 would not match depth 1 afterwards. The macro stays defined with the lines read so far.
void endBodyWithFrame() {
  PassState& pass = state.pass;
  if (!pass.readingBody || pass.bodyDepth != pass.input.depth()) return;
  pass.readingBody = false;
  pass.body = nullptr;
}
