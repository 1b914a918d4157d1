#include "base/file_io.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/fault_injection.h"
#include "base/messages.h"
#include "text/char_scan.h"
#include "text/header_word_filter.h"

namespace {

// Every call of the assembler into the file system goes through these. In
// the assembler they are the plain calls; in quorbel_faults each is counted
// first and may fail with a chosen error (fault_injection.h).

// Fails the call with the injected error, if any.
bool injected(SystemCall call, int fd, const char* name, size_t size = 0) {
  int error = faultBefore(call, fd, name, size);
  if (error == 0) return false;
  errno = error;
  return true;
}

int openFile(const char* name, int flags, mode_t mode = 0) {
  if (injected((flags & O_CREAT) != 0 ? SystemCall::create : SystemCall::open, -1, name)) return -1;
  int fd = ::open(name, flags, mode);
  if (fd >= 0) faultOpened(fd, name);
  return fd;
}

ssize_t readFile(int fd, void* data, size_t size) {
  if (injected(SystemCall::read, fd, nullptr, size)) return -1;
  return ::read(fd, data, size);
}

ssize_t writeFile(int fd, const void* data, size_t size) {
  if (injected(SystemCall::write, fd, nullptr, size)) return -1;
  return ::write(fd, data, size);
}

off_t seekFile(int fd, off_t offset) {
  if (injected(SystemCall::seek, fd, nullptr)) return -1;
  return ::lseek(fd, offset, SEEK_SET);
}

int statusOfOpenFile(int fd, struct stat* st) {
  if (injected(SystemCall::size, fd, nullptr)) return -1;
  return ::fstat(fd, st);
}

int statusOfNamedFile(const char* name, struct stat* st) {
  if (injected(SystemCall::status, -1, name)) return -1;
  return ::stat(name, st);
}

// Reads of a file opened without blocking block again (the file has been
// found to be a regular file).
int blockingReads(int fd) {
  if (injected(SystemCall::control, fd, nullptr)) return -1;
  return ::fcntl(fd, F_SETFL, 0);
}

// Puts the file from in place of to, as rename does. Where to exists, the
// two are exchanged and the former file is then removed: a file system that
// replaces a file by rename may start writing out the new file's data there
// and then (ext4 does), which takes longer than the rest of a small run. A
// reader of to meets the former file or the new one, never neither. Should
// the removal fail, the exchange is undone and the plain rename decides.
int renameFile(const char* from, const char* to) {
  if (injected(SystemCall::rename, -1, from)) return -1;
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
    if (::unlink(from) == 0) return 0;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) != 0) return -1;
  }
  return ::rename(from, to);
}

int removeFile(const char* name) {
  if (injected(SystemCall::remove, -1, name)) return -1;
  return ::unlink(name);
}

int closeFile(int fd) {
  if (injected(SystemCall::close, fd, nullptr)) return -1;
  faultClosed(fd);
  return ::close(fd);
}

// Opens a file for reading without waiting for a writer (a named pipe) or a
// device; true with the file's status when it is a regular file that reads
// block as usual. Nothing stays open otherwise.
bool openRegularFile(const char* name, int& fd, struct stat& st) {
  fd = openFile(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (statusOfOpenFile(fd, &st) == 0 && S_ISREG(st.st_mode) && blockingReads(fd) == 0) return true;
  (void)closeFile(fd);
  fd = -1;
  return false;
}

// The output files that are open, so that a run that stops early still hands
// over what it had written to them: a list through the files themselves, of
// any length. This is the fatal stop's own bookkeeping: the files belong to
// their owners.
OutputFile* firstOpenOutput = nullptr;

// Room for a message line: two whole file names of the longest path the
// system takes, and the words around them.
constexpr size_t kMessageRoom = 2 * 4096 + 256;

const char* verb(FileOp op) {
  switch (op) {
    case FileOp::create: return "create";
    case FileOp::open: return "open";
    case FileOp::read: return "read";
    case FileOp::write: return "write";
    case FileOp::seek: return "seek";
    case FileOp::size: return "size";
    case FileOp::close: return "close";
  }
  return "use";
}

// Writes all of data to fd; false with errno set when that is not possible.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = writeFile(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads what one call gives, again after an interruption; -1 on failure.
ssize_t readSome(int fd, void* data, size_t size) {
  for (;;) {
    ssize_t n = readFile(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// An output written under a temporary name until the end of the run.
struct PendingOutput {
  std::string finalName, temporary;
};

// The outputs under temporaries, in the order of their creation. A signal
// handler reads as many as the count says; the count is 0 while the list
// changes.
std::vector<PendingOutput> pendingOutputs;
volatile std::sig_atomic_t pendingCount = 0;

PendingOutput* findPending(std::string_view finalName) {
  for (PendingOutput& p : pendingOutputs)
    if (p.finalName == finalName) return &p;
  return nullptr;
}

void forgetPending(const PendingOutput* p) {
  pendingCount = 0;
  pendingOutputs.erase(pendingOutputs.begin() + (p - pendingOutputs.data()));
  pendingCount = static_cast<std::sig_atomic_t>(pendingOutputs.size());
}

// An interrupted run (SIGINT, SIGTERM, SIGHUP) leaves no temporary: they are
// removed and the signal then ends the run as it would have.
extern "C" void removeTemporariesOnSignal(int signal) {
  for (std::sig_atomic_t i = 0; i < pendingCount; ++i) (void)::unlink(pendingOutputs[i].temporary.c_str());
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void catchInterruptions() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  // A signal the run was started to ignore (nohup, a background job) stays ignored.
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    if (std::signal(signal, removeTemporariesOnSignal) == SIG_IGN) std::signal(signal, SIG_IGN);
}

// The one way a run stops early: every other open output is handed over, the
// temporaries are removed (no file of a final name changes), the line goes
// to standard error, and the run ends with the status.
bool inWorkerProcess = false;

[[noreturn]] void stopRun(int status, std::string_view line) {
  if (inWorkerProcess) ::_exit(kWorkerFailedStatus);
  OutputFile::flushEveryOpenQuietly();
  removeTemporaries();
  char text[kMessageRoom];
  size_t n = line.size() < sizeof(text) - 1 ? line.size() : sizeof(text) - 1;
  std::memcpy(text, line.data(), n);
  text[n++] = '\n';
  (void)!::write(2, text, n);  // the message itself: never counted
  std::_Exit(status);
}

FileIdentity identityOf(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  id.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  id.characterDevice = S_ISCHR(st.st_mode);
  return id;
}

}  // namespace

#ifdef QUORBEL_FAULT_INJECTION
bool workerProcessesAllowed() { return false; }
#else
bool workerProcessesAllowed() { return true; }
#endif

void becomeWorkerProcess() { inWorkerProcess = true; }

bool identifyFile(std::string_view name, FileIdentity& identity) {
  struct stat st;
  if (statusOfNamedFile(std::string(name).c_str(), &st) != 0) return false;
  identity = identityOf(st);
  return true;
}

void failFileOperation(FileOp op, std::string_view name, int errorNumber) {
  failFileOperation(op, name, std::string_view(errorNumber != 0 ? std::strerror(errorNumber) : "unknown error"));
}

namespace {

// The pieces as one line, built without the heap (which may be what ran
// out), then the stop with status.
[[noreturn]] void stopWithLine(int status, std::initializer_list<std::string_view> pieces) {
  char line[kMessageRoom];
  size_t n = 0;
  for (std::string_view s : pieces)
    for (char c : s)
      if (n < sizeof(line)) line[n++] = c;
  stopRun(status, std::string_view(line, n));
}

// "QUORBEL: cannot <op> <name>: <reason><more>", then the stop with status.
[[noreturn]] void failWith(int status, FileOp op, std::string_view name, std::string_view reason,
                           std::string_view more) {
  stopWithLine(status, {"QUORBEL: cannot ", verb(op), " ", name, ": ", reason, more});
}

}  // namespace

void failFileOperation(FileOp op, std::string_view name, std::string_view reason) {
  failWith(static_cast<int>(op), op, name, reason, "");
}

void failFileClash(FileOp op, std::string_view name, std::string_view other) {
  failWith(kFileClashStatus, op, name, "it is the same file as ", other);
}

void failChangedFile(std::string_view name) { failFileOperation(FileOp::read, name, msg::kFileChanged); }

bool identifyOpenFile(int fd, FileIdentity& identity) {
  struct stat st;
  if (statusOfOpenFile(fd, &st) != 0) return false;
  identity = identityOf(st);
  return true;
}

void failOutputName(std::string_view name, std::string_view reason) {
  failWith(kFileClashStatus, FileOp::create, name, reason, "");
}

void failScreenIsRunFile(std::string_view name) {
  stopWithLine(kFileClashStatus, {"QUORBEL: cannot write the screen to ", name, ": ", msg::kScreenIsRunFile});
}

int createOutput(std::string_view finalName) {
  catchInterruptions();
  std::string name(finalName);
  struct stat st;
  if (statusOfNamedFile(name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) failFileOperation(FileOp::create, name, EISDIR);
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) failOutputName(name, msg::kNotRegularFile);
    if (!S_ISREG(st.st_mode)) {
      // A device: written directly (nothing to put in place).
      int fd = openFile(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
      if (fd < 0) failFileOperation(FileOp::create, name, errno);
      return fd;
    }
  }
  // A short name of its own, so that a final name of the longest length a
  // folder entry holds has a temporary too. The numbers go on from the last
  // one taken; a name that exists (another run's) is skipped.
  static unsigned lastNumber = 0;
  size_t folderEnd = name.find_last_of('/');
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary.assign(name, 0, folderEnd == std::string::npos ? 0 : folderEnd + 1);
    temporary.append(".quorbel-");
    temporary.append(std::to_string(++lastNumber));
    temporary.append(".tmp");
    int fd = openFile(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      pendingCount = 0;
      pendingOutputs.push_back(PendingOutput{std::move(name), std::move(temporary)});
      pendingCount = static_cast<std::sig_atomic_t>(pendingOutputs.size());
      return fd;
    }
    if (errno != EEXIST || attempt == 1000) failFileOperation(FileOp::create, finalName, errno);
  }
}

std::string_view outputPath(std::string_view finalName) {
  const PendingOutput* p = findPending(finalName);
  return p != nullptr ? std::string_view(p->temporary) : finalName;
}

bool isPendingOutput(std::string_view finalName) { return findPending(finalName) != nullptr; }

void discardOutput(std::string_view finalName) {
  std::string name(finalName);
  if (const PendingOutput* p = findPending(finalName)) {
    if (removeFile(p->temporary.c_str()) != 0) failFileOperation(FileOp::create, name, errno);
    forgetPending(p);
  }
  // A device (written directly) stays; a file, or a link to none, goes.
  struct stat st;
  if (statusOfNamedFile(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return;
  if (removeFile(name.c_str()) != 0 && errno != ENOENT) failFileOperation(FileOp::create, name, errno);
}

void placeOutputs() {
  while (!pendingOutputs.empty()) {
    const PendingOutput& p = pendingOutputs.front();
    if (renameFile(p.temporary.c_str(), p.finalName.c_str()) != 0)
      failFileOperation(FileOp::create, p.finalName, errno);
    forgetPending(&p);
  }
}

void removeTemporaries() {
  pendingCount = 0;
  for (const PendingOutput& p : pendingOutputs) (void)removeFile(p.temporary.c_str());
  pendingOutputs.clear();
}

void failOutOfMemory(std::string_view what) { stopWithLine(kOutOfMemoryStatus, {"QUORBEL: out of memory for ", what}); }

OutputFile::~OutputFile() { forget(); }

void OutputFile::remember() {
  if (listed_) return;
  nextOpen_ = firstOpenOutput;
  if (nextOpen_ != nullptr) nextOpen_->previousOpen_ = this;
  previousOpen_ = nullptr;
  firstOpenOutput = this;
  listed_ = true;
}

void OutputFile::forget() {
  if (!listed_) return;
  if (previousOpen_ != nullptr)
    previousOpen_->nextOpen_ = nextOpen_;
  else
    firstOpenOutput = nextOpen_;
  if (nextOpen_ != nullptr) nextOpen_->previousOpen_ = previousOpen_;
  previousOpen_ = nextOpen_ = nullptr;
  listed_ = false;
}

void OutputFile::create(std::string_view name) {
  name_.assign(name);
  fd_ = createOutput(name);
  underTemporary_ = isPendingOutput(name);
  owned_ = true;
  used_ = 0;
  remember();
}

void OutputFile::attach(int fd, std::string_view name) {
  name_.assign(name);
  fd_ = fd;
  underTemporary_ = false;
  owned_ = false;
  used_ = 0;
  remember();
}

void OutputFile::write(const void* data, size_t size) {
  if (size == 0) return;
  const char* p = static_cast<const char*>(data);
  if (used_ + size > sizeof(buffer_)) {
    flush();
    if (size >= sizeof(buffer_)) {
      if (!writeAll(fd_, p, size)) failFileOperation(FileOp::write, name_, errno);
      return;
    }
  }
  std::memcpy(buffer_ + used_, p, size);
  used_ += size;
}

void OutputFile::writeZeros(size_t count) {
  static const char zeros[32768] = {};
  while (count > 0) {
    size_t n = count < sizeof(zeros) ? count : sizeof(zeros);
    write(zeros, n);
    count -= n;
  }
}

void OutputFile::append(int fd, int64_t size) {
  flush();
  off_t at = 0;
  while (at < size) {
    // The kernel copies when it can; otherwise through the buffer.
    ssize_t n = ::sendfile(fd_, fd, &at, static_cast<size_t>(size - at));
    if (n > 0) continue;
    if (n < 0 && errno != EINVAL && errno != ENOSYS) failFileOperation(FileOp::write, name_, errno);
    if (n == 0) failFileOperation(FileOp::read, name_, "a part written beside it ended early");
    ssize_t got = ::pread(fd, buffer_, sizeof(buffer_), at);
    if (got <= 0) failFileOperation(FileOp::read, name_, got < 0 ? errno : 0);
    if (!writeAll(fd_, buffer_, static_cast<size_t>(got))) failFileOperation(FileOp::write, name_, errno);
    at += got;
  }
}

void OutputFile::flush() {
  if (fd_ < 0) used_ = 0;  // a file that is not open keeps nothing
  if (used_ == 0) return;
  size_t used = used_;
  used_ = 0;  // nothing more goes to a file that failed
  if (!writeAll(fd_, buffer_, used)) failFileOperation(FileOp::write, name_, errno);
}

void OutputFile::close() {
  if (fd_ < 0) return;
  flush();
  int fd = fd_;
  fd_ = -1;
  forget();
  if (owned_ && closeFile(fd) != 0) failFileOperation(FileOp::close, name_, errno);
}

void OutputFile::flushQuietly() {
  if (fd_ >= 0 && used_ > 0) (void)writeAll(fd_, buffer_, used_);
  used_ = 0;
}

void OutputFile::flushEveryOpenQuietly() {
  // An output under a temporary is removed by the stop: it has nothing to hand over.
  for (OutputFile* f = firstOpenOutput; f != nullptr; f = f->nextOpen_)
    if (!f->underTemporary_) f->flushQuietly();
}

void OutputFile::abandon() {
  forget();
  fd_ = -1;
  used_ = 0;
}

ByteFile::~ByteFile() {
  if (fd_ >= 0) (void)closeFile(fd_);
}

void ByteFile::openWith(std::string_view name, int flags, FileOp op) { openWith(name, name, flags, op); }

void ByteFile::openWith(std::string_view path, std::string_view shownName, int flags, FileOp op) {
  std::string opened(path);
  name_.assign(shownName);
  fd_ = openFile(opened.c_str(), flags | O_CLOEXEC, 0666);
  if (fd_ < 0) failFileOperation(op, name_, errno);
}

bool ByteFile::tryOpen(std::string_view name) {
  FileIdentity identity;
  return tryOpen(name, identity);
}

bool ByteFile::tryOpen(std::string_view name, FileIdentity& identity) {
  name_.assign(name);
  struct stat st;
  if (!openRegularFile(name_.c_str(), fd_, st)) return false;
  identity = identityOf(st);
  return true;
}

void ByteFile::openForReading(std::string_view name) { openWith(name, O_RDONLY, FileOp::open); }
void ByteFile::openForUpdate(std::string_view name) { openWith(name, O_RDWR, FileOp::open); }
void ByteFile::create(std::string_view name) {
  name_.assign(name);
  fd_ = createOutput(name);
}

void ByteFile::reopenOutput(std::string_view finalName, bool forUpdate) {
  openWith(outputPath(finalName), finalName, forUpdate ? O_RDWR : O_RDONLY, FileOp::open);
}

int64_t ByteFile::size() {
  struct stat st;
  if (statusOfOpenFile(fd_, &st) != 0) failFileOperation(FileOp::size, name_, errno);
  return static_cast<int64_t>(st.st_size);
}

void ByteFile::seek(int64_t offset) {
  off_t at = seekFile(fd_, static_cast<off_t>(offset));
  if (at == static_cast<off_t>(offset)) return;
  // A device that takes no position (/dev/null) answers with another one.
  failFileOperation(FileOp::seek, name_, at < 0 ? errno : ESPIPE);
}

size_t ByteFile::read(void* data, size_t size) {
  ssize_t n = readSome(fd_, data, size);
  if (n < 0) failFileOperation(FileOp::read, name_, errno);
  return static_cast<size_t>(n);
}

void ByteFile::readExactly(void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    size_t n = read(p, size);
    if (n == 0) failFileOperation(FileOp::read, name_, "the file ended before its size");
    p += n;
    size -= n;
  }
}

void ByteFile::write(const void* data, size_t size) {
  if (!writeAll(fd_, static_cast<const char*>(data), size)) failFileOperation(FileOp::write, name_, errno);
}

void ByteFile::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (closeFile(fd) != 0) failFileOperation(FileOp::close, name_, errno);
}

bool SourceReader::open(std::string_view name, const FileIdentity* expected) {
  name_.assign(name);
  struct stat st;
  if (!openRegularFile(name_.c_str(), fd_, st)) return false;
  identity_ = identityOf(st);
  // A source that is no longer the file the first pass read would give a
  // program of two different texts.
  if (expected != nullptr && identity_ != *expected) failChangedFile(name_);
  // A later pass reads no more than the first found.
  left_ = expected != nullptr ? expected->size : -1;
  pos_ = end_ = 0;
  bufferStart_ = 0;
  atEnd_ = false;
  skipLineFeed_ = false;
  lostCode_ = false;
  // A UTF-8 byte order mark at the start of the text is no part of it.
  if (fill() && end_ >= 3 && buffer_[0] == 0xEF && buffer_[1] == 0xBB && buffer_[2] == 0xBF) pos_ = 3;
  return true;
}

bool SourceReader::fill() {
  size_t room = kBufferBytes;
  if (left_ >= 0 && static_cast<uint64_t>(left_) < room) room = static_cast<size_t>(left_);
  ssize_t n = room > 0 ? readSome(fd_, buffer_, room) : 0;
  if (n < 0) failFileOperation(FileOp::read, name_, errno);
  if (left_ >= 0) left_ -= n;
  bufferStart_ += static_cast<int64_t>(end_);
  pos_ = 0;
  end_ = n > 0 ? static_cast<size_t>(n) : 0;
  std::memset(buffer_ + end_, 0, kBufferPadding);
  return n > 0;
}

bool SourceReader::readLine(Text& line) {
  std::string_view view;
  bool got = readLine(view);
  line.assign(view);
  return got;
}

// Position of the first CR, LF or character 26 at or after from, or end_.
size_t SourceReader::lineEndFrom(size_t from) const {
  return from + findFirstOf3Padded(reinterpret_cast<const char*>(buffer_) + from, end_ - from, '\n', '\r', 26);
}

bool SourceReader::readLine(std::string_view& line) {
  lostCode_ = false;
  if (atEnd_) {
    line = std::string_view();
    return false;
  }
  // Most lines lie whole in the buffer and are short enough: one search
  // for their end. The others take the road below.
  if (skipLineFeed_ && pos_ < end_) {
    skipLineFeed_ = false;
    if (buffer_[pos_] == '\n') ++pos_;
  }
  if (!skipLineFeed_ && pos_ < end_) {
    size_t lineEnd = lineEndFrom(pos_);
    if (lineEnd < end_ && lineEnd - pos_ <= kLineLength && buffer_[lineEnd] != 26) {
      line = std::string_view(reinterpret_cast<const char*>(buffer_) + pos_, lineEnd - pos_);
      skipLineFeed_ = buffer_[lineEnd] == '\r';
      pos_ = lineEnd + 1;
      return true;
    }
  }
  line = std::string_view();
  bool any = false;      // a character of this line has been met
  bool carried = false;  // part of the line is in pending_
  size_t length = 0;     // characters of the line met so far
  bool cutting = false;  // characters beyond the 255 have been met
  LineCut cut;
  for (;;) {
    if (pos_ == end_) {
      if (any && !carried) {
        // Keep the part read so far before the buffer is refilled.
        pending_.assign(line);
        carried = true;
      }
      if (!fill()) {
        atEnd_ = true;
        if (carried) line = pending_.view();
        return any;
      }
    }
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (buffer_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    size_t start = pos_;
    pos_ = lineEndFrom(pos_);
    std::string_view run(reinterpret_cast<const char*>(buffer_) + start, pos_ - start);
    if (!run.empty()) any = true;
    size_t room = length < kLineLength ? kLineLength - length : 0;
    std::string_view kept = run.substr(0, room);
    length += run.size();
    if (carried) {
      pending_.append(kept);
    } else {
      line = kept;
    }
    if (kept.size() < run.size() && !lostCode_) {
      if (!cutting) {
        cut.keep(carried ? pending_.view() : line);
        cutting = true;
      }
      lostCode_ = cut.lose(run.substr(kept.size()));
    }
    if (pos_ == end_) continue;
    unsigned char c = buffer_[pos_];
    if (carried) line = pending_.view();
    if (c == 26) {
      atEnd_ = true;
      return any;
    }
    ++pos_;
    skipLineFeed_ = (c == '\r');
    return true;
  }
}

size_t SourceReader::skipPlainLines() {
  if (atEnd_ || pos_ == end_) return 0;
  if (skipLineFeed_) {
    skipLineFeed_ = false;
    if (buffer_[pos_] == '\n' && ++pos_ == end_) return 0;
  }
  PlainLines plain = plainLinesAhead(buffer_ + pos_, end_ - pos_);
  if (plain.lineEnds == 0) return 0;
  pos_ += plain.lineStart;
  skipLineFeed_ = plain.afterCarriageReturn;
  return plain.lineEnds;
}

bool SourceReader::place(ReaderPlace& at) const {
  if (atEnd_) return false;
  at.offset = bufferStart_ + static_cast<int64_t>(pos_);
  at.skipLineFeed = skipLineFeed_;
  return true;
}

void SourceReader::startAt(const ReaderPlace& at) {
  if (seekFile(fd_, static_cast<off_t>(at.offset)) != static_cast<off_t>(at.offset))
    failFileOperation(FileOp::seek, name_, errno);
  if (left_ >= 0) left_ = identity_.size - at.offset;
  bufferStart_ = at.offset;
  pos_ = end_ = 0;
  atEnd_ = false;
  skipLineFeed_ = at.skipLineFeed;
  lostCode_ = false;
}

void SourceReader::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (closeFile(fd) != 0) failFileOperation(FileOp::close, name_, errno);
}

bool SourceReader::isSameFile(const SourceReader& other) const {
  return fd_ >= 0 && other.fd_ >= 0 && identity_.sameFileAs(other.identity_);
}
