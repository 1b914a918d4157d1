// Runs of the built assembler by a user without root's rights: a read-only
// folder or file does not stop root, so the permission faults need one.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/test_support.h"

// A copy of the built assembler in a folder under the temporary directory that
// every user may enter and run from: the build folder may lie in a checkout
// that only its owner can enter. Made once per test process and removed when
// it ends; empty when the copy could not be made.
const std::string& unprivilegedQuorbel();

// Whether runUnprivileged works here: there is a user without root's rights
// (ourselves when we are not root, else "nobody") who can run that copy.
// Tests that need one skip without.
bool canRunUnprivileged();

// Runs the copy in `dir` as that user, with `mask` as the mask of the
// permissions of the files it creates. Status 122 when the switch failed.
RunResult runUnprivileged(const std::string& dir, const std::vector<std::string>& args, mode_t mask = 022);
