// The instruction branch of the statement dispatch and the twenty group
// handlers.
#pragma once

void assembleInstruction();
