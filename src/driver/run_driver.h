// The program's entry: command line, output names, the pass loop and the end
// of every run.
#pragma once

// Runs the whole assembler; returns the exit status: 0, or 1 when pass 2
// reported errors, when there is no source name, an unknown option or a
// second source name, or when the source cannot be read (a failed file
// operation ends the run with its own status).
int runAssembler(int argc, const char* const* argv);

// The names of the output files for a source name (already with its
// extension): the prefix up to and including the first "." of its file name
// (folders do not count) and a lower-case extension each. With --output, the
// ROM image is that name and the prefix is that name up to and including the
// last "." of its file name (or all of it and a "."). The dependency file
// keeps the name it was given.
void deriveOutputNames();
