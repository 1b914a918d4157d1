// Reading the source once per pass and dispatching each statement.
#pragma once

#include <string_view>

enum class PassStatus { completed, sourceUnreadable };

// Reads the whole source in the current pass, line by line. The run driver
// ends the run when the source cannot be opened.
PassStatus runPass();
// One line of the source in the current pass (its number already counted):
// its fields and keys, then pass 0's header directives or processLine.
// lostAtCut: the reader cut the line and lost part of its statement.
void processSourceLine(std::string_view line, bool lostAtCut = false);
// Starts a new line (a fresh line record), splits it into labelField,
// operationField, operandField and commentField and builds their keys; lineCut tells whether the expansion of
// its tabs lost part of the statement.
void readFields(std::string_view line);
// Builds labelKey, operationKey and operandKey from the split fields.
void buildKeys();
void readHeaderDirective();
// Passes 1 and 2, on a line whose fields readFields has read: reports a line
// that lost part of its statement at the cut,
// dispatches the statement, writes pass 2's output and advances the location.
void processLine();
void processStatement();
