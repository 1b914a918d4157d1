// The program's entry: command line, output names, the pass loop and the end
// of every run.
#pragma once

// Runs the whole assembler; returns the exit status.
int runAssembler(int argc, const char* const* argv);

// The names of the output files for a source name (already with its
// extension): the prefix up to and including the first "." and a lower-case
// extension each.
void deriveOutputNames();
