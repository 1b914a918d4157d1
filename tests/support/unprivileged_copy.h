// The built assembler for children that drop their privileges.
#pragma once

#include <string>

// A copy of the built assembler in a folder under the temporary directory that
// every user may enter and run from: the build folder may lie in a checkout
// that only its owner can enter. Made once per test process and removed when
// it ends; empty when the copy could not be made.
const std::string& unprivilegedQuorbel();
