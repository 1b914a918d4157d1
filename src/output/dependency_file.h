// The dependency file for make: the ROM image and the object file depend on
// the source and on every INCLUDE and BIN file the run opened.
#pragma once

// Writes dependencyName (--deps): "ROM OBJ: SOURCE DEP...", then one "DEP:"
// line per file, so that make does not stop when a file has gone. LF line
// ends; a space in a path is written "\ ".
void writeDependencyFile();
