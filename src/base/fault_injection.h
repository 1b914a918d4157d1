// The counting layer under the file operations of file_io.cpp. In the
// executable quorbel_faults (built with QUORBEL_FAULT_INJECTION) every
// operation is counted, may be traced and may be made to fail; in the
// assembler itself these are empty inline routines and the operations are the
// plain system calls.
//
// Environment of quorbel_faults (read nowhere else):
//   QUORBEL_FAIL_AT=N         operation N (from 1) fails without being made
//   QUORBEL_FAIL_ERRNO=NAME   with this error (EIO, ENOSPC, EINTR, ... or a
//                             number); EIO when not set
//   QUORBEL_TRACE_OPS=PATH    one line per operation into PATH:
//                             "N OPERATION SIZE NAME" (SIZE: bytes asked of
//                             a read or write, else 0)
//   QUORBEL_HOOK_AT=N         before operation N, the shell command in
//   QUORBEL_HOOK_COMMAND=CMD  CMD runs (tests change files between passes)
#pragma once

#include <cstddef>

// The kinds of operation, as the trace names them.
enum class SystemCall { open, create, read, write, seek, size, status, control, close, rename, remove };

#ifdef QUORBEL_FAULT_INJECTION

// Counts the operation; the error it is to fail with, or 0. The name is the
// file's for open, create and status, else that of the descriptor.
int faultBefore(SystemCall call, int fd, const char* name, size_t size);
// Notes the name of a descriptor that an open or create gave.
void faultOpened(int fd, const char* name);
void faultClosed(int fd);

#else

inline int faultBefore(SystemCall, int, const char*, size_t) { return 0; }
inline void faultOpened(int, const char*) {}
inline void faultClosed(int) {}

#endif
