// Built only into quorbel_faults (see fault_injection.h). The layer's own
// trace file is written with the plain calls: it is no file of the run and
// is neither counted nor made to fail.
#ifdef QUORBEL_FAULT_INJECTION

#include "base/fault_injection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct ErrorName {
  const char* name;
  int number;
};

constexpr ErrorName kErrors[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EINTR", EINTR},   {"EACCES", EACCES}, {"ENOENT", ENOENT},
    {"EISDIR", EISDIR}, {"EFBIG", EFBIG},   {"EDQUOT", EDQUOT}, {"EROFS", EROFS},   {"ENOMEM", ENOMEM},
    {"EBADF", EBADF},   {"EAGAIN", EAGAIN}, {"EMFILE", EMFILE}, {"EPERM", EPERM},   {"ENAMETOOLONG", ENAMETOOLONG},
};

// Indexed by the value of SystemCall, so the order must stay that of the enum: status is 6 there,
// and entry 6 here is its word.
const char* const kCallNames[] = {"open",   "create",  "read",  "write",  "seek",  "size",
                                  "status", "control", "close", "rename", "remove"};

constexpr int kNamedDescriptors = 64;

// A failAt or hookAt of 0 matches no operation, as the count starts at 1.
struct Settings {
  bool read = false;
  long failAt = 0;
  int error = EIO;
  long hookAt = 0;
  const char* hookCommand = nullptr;
  int traceFd = -1;
};

Settings settings;
long operations = 0;
char descriptorNames[kNamedDescriptors][256];

long numberFrom(const char* text) { return text != nullptr ? std::strtol(text, nullptr, 10) : 0; }

// "EIO" is found in the table and "5" is read as a number; a missing, empty or unreadable text
// gives EIO. So does "0", which callers of faultBefore would take for no failure.
int errorFrom(const char* text) {
  if (text == nullptr || *text == '\0') return EIO;
  for (const ErrorName& e : kErrors)
    if (std::strcmp(text, e.name) == 0) return e.number;
  long n = std::strtol(text, nullptr, 10);
  return n > 0 ? static_cast<int>(n) : EIO;
}

void readSettings() {
  settings.read = true;
  settings.failAt = numberFrom(std::getenv("QUORBEL_FAIL_AT"));
  settings.error = errorFrom(std::getenv("QUORBEL_FAIL_ERRNO"));
  settings.hookAt = numberFrom(std::getenv("QUORBEL_HOOK_AT"));
  settings.hookCommand = std::getenv("QUORBEL_HOOK_COMMAND");
  if (const char* trace = std::getenv("QUORBEL_TRACE_OPS"); trace != nullptr && *trace != '\0')
    settings.traceFd = ::open(trace, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  std::strcpy(descriptorNames[1], "standard output");
  std::strcpy(descriptorNames[2], "standard error");
}

const char* nameOf(int fd) {
  if (fd >= 0 && fd < kNamedDescriptors && descriptorNames[fd][0] != '\0') return descriptorNames[fd];
  return "?";
}

void trace(long number, SystemCall call, size_t size, const char* name) {
  if (settings.traceFd < 0) return;
  char line[512];
  // snprintf returns the length the whole line would have had: for 600 characters n is 600 while
  // line holds 511, hence the cut before the write.
  int n = std::snprintf(line, sizeof line, "%ld %s %zu %s\n", number, kCallNames[static_cast<int>(call)], size, name);
  if (n > static_cast<int>(sizeof line) - 1) n = sizeof line - 1;
  if (n > 0) (void)!::write(settings.traceFd, line, static_cast<size_t>(n));
}

}  // namespace

// The hook runs before the caller makes its call, so the operation already meets what the command
// changed. An operation that is to fail is counted and traced like the others.
int faultBefore(SystemCall call, int fd, const char* name, size_t size) {
  if (!settings.read) readSettings();
  long number = ++operations;
  if (number == settings.hookAt && settings.hookCommand != nullptr) (void)!std::system(settings.hookCommand);
  trace(number, call, size, name != nullptr ? name : nameOf(fd));
  // With failAt 3 and EINTR the third operation fails; the repeat that writeAll or readSome makes
  // is number 4 and goes ahead.
  return number == settings.failAt ? settings.error : 0;
}

void faultOpened(int fd, const char* name) {
  if (fd < 0 || fd >= kNamedDescriptors) return;
  std::snprintf(descriptorNames[fd], sizeof descriptorNames[fd], "%s", name);
}

// closeFile calls this after faultBefore, so the trace line of the close still has the name.
void faultClosed(int fd) {
  if (fd >= 0 && fd < kNamedDescriptors) descriptorNames[fd][0] = '\0';
}

#endif
