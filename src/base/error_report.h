// Reporting an error in the source: one line on the screen and in the error
// log, counted in errorCount; and a warning, the same in pass 2 only,
// counted in warningCount.
#pragma once

#include <string_view>

// "ERROR in line N: " ("ERROR in line N of NAME: " for a line of a file read
// by INCLUDE, NAME as its INCLUDE line wrote it) and the message, cut at 255
// characters.
void reportError(std::string_view message);
// The same for a message that is followed by a text of the source (a label,
// an operand) and, where the message has one, a tail after it.
void reportError(std::string_view message, std::string_view appended, std::string_view tail = {});

// "WARNING in line N: " and the message, as reportError writes an error; in
// passes 0 and 1 it does nothing.
void reportWarning(std::string_view message, std::string_view appended = {}, std::string_view tail = {});
