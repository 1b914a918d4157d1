// The program's entry: command line, output names, the pass loop and the
// reporting of errors in the source.
#pragma once

#include <string_view>

// Runs the whole assembler; returns the exit status.
int runAssembler(int argc, const char* const* argv);

// Reports one error in the current source line, on the screen and in the
// error log, and counts it.
void reportError(std::string_view message);

// The names of the output files for a source name (already with its
// extension): the prefix up to and including the first "." and a lower-case
// extension.
void deriveOutputNames();
