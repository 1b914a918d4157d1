// The files of a run by device and inode, so that no file of the run is
// written through another: an output that is the source, another output or a
// BIN input under a second name (a link) stops the run before it is written.
#pragma once

#include <string_view>

#include "base/file_io.h"
#include "base/run_file.h"

// Notes the file of this name among the files of the run (once: a file met
// again under any name is not added twice). A name that does not exist and a
// character device (/dev/null, /dev/full: many outputs may go there) are not
// noted.
void noteRunFile(std::string_view name, FileRole role);

// Before an output is created: when the name is a file of the run already
// (the source, an output or a BIN input), the run stops with status 2 and
// "cannot create NAME: it is the same file as OTHER".
// An output that is the source reads "cannot create NAME: it is the source
// file". Checked again for every final name at the end of the run, where the
// file of the final name that the output itself noted is no clash.
void checkOutputName(std::string_view name);

// Standard output that is a regular file: noted, so that an input or an
// output found to be it later stops the run with status 2 and "cannot write
// the screen to NAME: it is a file of the run", the screen left as it was.
void noteScreenFile(const FileIdentity& screen, std::string_view name);
// That stop.
[[noreturn]] void failScreenClash(std::string_view name);

// Once an output is created: notes the file it is written to and the file
// of its final name (if any), both as that output.
void noteOutputFile(std::string_view name);

// When an INCLUDE file has been opened: when it is an output of the run
// (written to or of a final name), the run stops with status 2 and "cannot
// open NAME: it is the same file as OTHER".
void checkIncludedFile(std::string_view name, const FileIdentity& identity);

// When a BIN input has been opened: when it is an output of the run, the run
// stops with status 2 and "cannot open NAME: it is the same file as OTHER";
// otherwise it is noted.
void checkBinaryInput(std::string_view name);
// The same for the file that the open descriptor found (its identity as
// fstat gave it): no further look-up by name.
void checkBinaryInput(std::string_view name, const FileIdentity& identity);
