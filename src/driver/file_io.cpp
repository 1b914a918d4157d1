/*
 * Buffers what goes to output files and cuts source text into lines, over the system's own file
 * calls. An output is opened by create or attach, gathers bytes through write, and needs close to
 * get the last of them out. Open outputs stand in openFiles, so that failFileOperation can write
 * out what they still hold before it ends the process. A source that cannot be opened is only
 * reported to the caller by false, and readLine needs an open that returned true.
 */
#include "driver/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/char_scan.h"

namespace {

// Output files that are open, so that a failed run can still hand over what
// it had already written to them.
OutputFile* openFiles[8];

void remember(OutputFile* f) {
  for (auto& slot : openFiles)
    if (slot == nullptr || slot == f) {
      slot = f;
      return;
    }
}

void forget(OutputFile* f) {
  for (auto& slot : openFiles)
    if (slot == f) slot = nullptr;
}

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

// The output whose own write or close failed: failFileOperation passes over it, so that the failed
// write is not tried again.
OutputFile* failing = nullptr;

// Writes all of data to fd; false with errno set when that is not possible.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // The system may take only part of the data, so the loop goes on with the rest.
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      // A write that takes nothing sets no errno, and the callers report errno.
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void failFileOperation(FileOp op, std::string_view name, int errorNumber) {
  failFileOperation(op, name, std::string_view(errorNumber != 0 ? std::strerror(errorNumber) : "unknown error"));
}

void failFileOperation(FileOp op, std::string_view name, std::string_view reason) {
  for (OutputFile* f : openFiles)
    if (f != nullptr && f != failing) f->flushQuietly();
  std::string line = "QUORBEL: cannot ";
  line += verb(op);
  line += ' ';
  line += name;
  line += ": ";
  line += reason;
  line += '\n';
  (void)!::write(2, line.data(), line.size());
  // The operation is the exit status. _Exit runs no destructors or exit handlers, which is why the
  // outputs are flushed by hand above.
  std::_Exit(static_cast<int>(op));
}

// Keeps openFiles from pointing to a dead object; bytes still buffered are not written here.
OutputFile::~OutputFile() { forget(this); }

void OutputFile::create(std::string_view name) {
  name_.assign(name);
  fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) failFileOperation(FileOp::create, name_, errno);
  owned_ = true;
  used_ = 0;
  remember(this);
}

void OutputFile::attach(int fd, std::string_view name) {
  name_.assign(name);
  fd_ = fd;
  // close will flush this file but leave the descriptor open, since it belongs to the caller.
  owned_ = false;
  used_ = 0;
  remember(this);
}

void OutputFile::write(const void* data, size_t size) {
  if (size == 0) return;
  const char* p = static_cast<const char*>(data);
  if (used_ + size > sizeof(buffer_)) {
    // What is buffered goes out first, to keep the bytes in order; a block that could not fit even
    // an empty buffer then bypasses it.
    flush();
    if (size >= sizeof(buffer_)) {
      if (!writeAll(fd_, p, size)) {
        failing = this;
        failFileOperation(FileOp::write, name_, errno);
      }
      return;
    }
  }
  std::memcpy(buffer_ + used_, p, size);
  used_ += size;
}

void OutputFile::writeZeros(size_t count) {
  static const char zeros[32768] = {};
  while (count > 0) {
    // A count of 70000 goes out as 32768, 32768 and 4464.
    size_t n = count < sizeof(zeros) ? count : sizeof(zeros);
    write(zeros, n);
    count -= n;
  }
}

void OutputFile::flush() {
  if (used_ == 0 || fd_ < 0) return;
  if (!writeAll(fd_, buffer_, used_)) {
    failing = this;
    failFileOperation(FileOp::write, name_, errno);
  }
  used_ = 0;
}

void OutputFile::close() {
  if (fd_ < 0) return;
  flush();
  int fd = fd_;
  // Cleared after the flush, which needs it, and before the system's close, so that a second call
  // does nothing.
  fd_ = -1;
  forget(this);
  if (owned_ && ::close(fd) != 0) {
    failing = this;
    failFileOperation(FileOp::close, name_, errno);
  }
}

void OutputFile::flushQuietly() {
  if (fd_ >= 0 && used_ > 0) (void)writeAll(fd_, buffer_, used_);
  used_ = 0;
}

// Drops the buffered bytes unwritten and leaves the descriptor open. A forked worker calls this
// because its copy of the buffer is still the parent's to write.
void OutputFile::abandon() {
  forget(this);
  fd_ = -1;
  used_ = 0;
}

bool SourceReader::open(std::string_view name) {
  name_.assign(name);
  fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st;
  // A directory can be opened for reading, so it has to be turned away here.
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  pos_ = end_ = 0;
  atEnd_ = false;
  skipLineFeed_ = false;
  return true;
}

bool SourceReader::fill() {
  for (;;) {
    ssize_t n = ::read(fd_, buffer_, sizeof(buffer_));
    if (n < 0) {
      if (errno == EINTR) continue;
      failFileOperation(FileOp::read, name_, errno);
    }
    pos_ = 0;
    end_ = static_cast<size_t>(n);
    return n > 0;
  }
}

bool SourceReader::readLine(Text& line) {
  std::string_view view;
  bool got = readLine(view);
  line.assign(view);
  return got;
}

// Position of the first CR, LF or character 26 at or after from, or end_.
size_t SourceReader::lineEndFrom(size_t from) const {
  return from + findFirstOf3(reinterpret_cast<const char*>(buffer_) + from, end_ - from, '\n', '\r', 26);
}

// The line points into buffer_ or pending_ and holds only until the next call. False means that no
// line is left; a last line without a line end still counts if it has a character.
bool SourceReader::readLine(std::string_view& line) {
  line = std::string_view();
  if (atEnd_) return false;
  bool any = false;      // a character of this line has been met
  bool carried = false;  // part of the line is in pending_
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
    // The LF of a CR LF pair may arrive only with the next fill, so the skip is remembered across
    // calls. "A", CR, LF, "B" gives "A" and "B", with no empty line between.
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
    if (carried) {
      pending_.append(run);
    } else {
      line = run.substr(0, Text::kCapacity);
    }
    if (pos_ == end_) continue;
    unsigned char c = buffer_[pos_];
    if (carried) line = pending_.view();
    // Character 26 ends the text: nothing after it is read, and it makes no line of its own when
    // it stands first.
    if (c == 26) {
      atEnd_ = true;
      return any;
    }
    ++pos_;
    skipLineFeed_ = (c == '\r');
    return true;
  }
}

void SourceReader::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) failFileOperation(FileOp::close, name_, errno);
}
