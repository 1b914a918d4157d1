// Checked file operations: the fatal stop of a run, buffered output files,
// byte files read and written in blocks, and the line reader for the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_cut.h"
#include "text/text.h"

// The operation that failed; its value is the exit status of the run.
enum class FileOp : int { create = 2, open = 3, read = 4, write = 5, seek = 6, size = 7, close = 8 };

// Prints "QUORBEL: cannot <op> <name>: <reason>" on standard error and ends
// the run with the operation's exit status. Output already written to other
// open files is flushed first; nothing more is written to the failed file.
[[noreturn]] void failFileOperation(FileOp op, std::string_view name, int errorNumber);
// The same with a reason of the assembler's own.
[[noreturn]] void failFileOperation(FileOp op, std::string_view name, std::string_view reason);

// Exit status of a run that would write one of its files through another
// (the status of a file that cannot be created, whichever operation met it).
inline constexpr int kFileClashStatus = static_cast<int>(FileOp::create);
// Prints "QUORBEL: cannot <op> <name>: it is the same file as <other>" and
// ends the run the same way with kFileClashStatus.
[[noreturn]] void failFileClash(FileOp op, std::string_view name, std::string_view other);

// "QUORBEL: cannot read NAME: it changed during the assembly" (status 4).
[[noreturn]] void failChangedFile(std::string_view name);

// "QUORBEL: cannot create NAME: REASON" for a reason of the assembler's own,
// ended with kFileClashStatus (an output the run must not write).
[[noreturn]] void failOutputName(std::string_view name, std::string_view reason);
// "QUORBEL: cannot write the screen to NAME: it is a file of the run", ended
// with kFileClashStatus.
[[noreturn]] void failScreenIsRunFile(std::string_view name);

// Exit status of a run that ran out of memory.
inline constexpr int kOutOfMemoryStatus = 9;
// Prints "QUORBEL: out of memory for <what>" on standard error and ends the
// run the same way as a failed file operation.
[[noreturn]] void failOutOfMemory(std::string_view what);

// Worker processes, which run parts of a pass beside the run's own process.
// The fault-injection build has none: its operations are counted in one
// process. A fatal stop in a worker ends it with kWorkerFailedStatus and
// does nothing else (no message, no temporary removed): the run's own
// process meets the fault again when it does the worker's part itself.
bool workerProcessesAllowed();
void becomeWorkerProcess();
inline constexpr int kWorkerFailedStatus = 125;

// What tells one file from another (device and inode), and a file from its
// later self (size and time of the last change too).
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
  bool characterDevice = false;  // /dev/null, /dev/full, a terminal
  bool sameFileAs(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file of that name (a link is followed); false when
// there is none or it cannot be looked up.
bool identifyFile(std::string_view name, FileIdentity& identity);
// The same for an open descriptor.
bool identifyOpenFile(int fd, FileIdentity& identity);

// Outputs put in place whole. An output is created under a temporary name
// in the folder of its final name (".quorbel-N.tmp", N counted up past the
// names that exist: runs at once on the same outputs each have their own)
// and is renamed onto its final name by placeOutputs. A fatal stop
// removes the temporaries, so every file of a final name stays as it was. A
// final name that is a character device is written directly; one that is a
// folder, a named pipe or a socket stops the run with kFileClashStatus.
//
// Opens a new output of this final name for writing; the descriptor.
int createOutput(std::string_view finalName);
// The name an output of this final name is written under: its temporary, or
// the final name itself when it is written directly or was not created.
std::string_view outputPath(std::string_view finalName);
// Whether the output of this final name is written under a temporary.
bool isPendingOutput(std::string_view finalName);
// Removes the temporary of the output of this final name (if any) and the
// file of the final name unless it is a device: the run leaves no such file.
void discardOutput(std::string_view finalName);
// Renames the temporaries onto their final names, in the order in which they
// were created.
void placeOutputs();
// Removes every temporary (a run that ends without its outputs).
void removeTemporaries();

// A file written through a buffer. Every failure ends the run.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  void create(std::string_view name);          // an output (createOutput), put in place at the end
  void attach(int fd, std::string_view name);  // an already open descriptor (the screen)
  bool isOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

  void write(const void* data, size_t size);
  void writeText(std::string_view s) { write(s.data(), s.size()); }
  void writeLine(std::string_view s) {
    write(s.data(), s.size());
    write("\r\n", 2);
  }
  void writeByte(uint8_t b) {
    if (used_ == sizeof(buffer_)) flush();
    buffer_[used_++] = static_cast<char>(b);
  }
  void writeZeros(size_t count);
  // Appends the first size bytes of the open file fd (read from its start).
  void append(int fd, int64_t size);
  void flush();
  void close();
  // Writes out the buffer without checking; used on the way out of a failed run.
  void flushQuietly();
  // The same for every output that is open, however many, but those under
  // a temporary, which the stop removes.
  static void flushEveryOpenQuietly();
  // Forgets the descriptor without closing it (tests that reset the state).
  void abandon();

 private:
  // The list of open outputs that a fatal stop flushes.
  void remember();
  void forget();
  OutputFile* previousOpen_ = nullptr;
  OutputFile* nextOpen_ = nullptr;
  bool listed_ = false;
  bool underTemporary_ = false;  // written under a temporary name until the run ends
  int fd_ = -1;
  bool owned_ = false;
  size_t used_ = 0;
  std::string name_;
  char buffer_[1 << 16];
};

// A file of bytes read and written in blocks, through no buffer. Every
// failure ends the run with the operation's status; only tryOpen may fail
// quietly.
class ByteFile {
 public:
  ByteFile() = default;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile();

  // False, with nothing open, when the file cannot be opened for reading or
  // is no regular file. A named pipe or a device is never waited for.
  bool tryOpen(std::string_view name);
  // The same; an open file's identity (and so its size) is that of the
  // status that found it a regular file.
  bool tryOpen(std::string_view name, FileIdentity& identity);
  void openForReading(std::string_view name);
  void openForUpdate(std::string_view name);  // reading and writing, kept as it is
  void create(std::string_view name);         // an output (createOutput), put in place at the end
  // An output created before, opened again under its temporary; messages
  // name the final name.
  void reopenOutput(std::string_view finalName, bool forUpdate);
  bool isOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

  int64_t size();
  void seek(int64_t offset);
  // Up to size bytes; fewer only at the end of the file (0 there).
  size_t read(void* data, size_t size);
  // Exactly size bytes; a file that ends first is a failed read.
  void readExactly(void* data, size_t size);
  void write(const void* data, size_t size);
  void writeAt(int64_t offset, const void* data, size_t size) {
    seek(offset);
    write(data, size);
  }
  void close();

 private:
  void openWith(std::string_view name, int flags, FileOp op);
  void openWith(std::string_view path, std::string_view shownName, int flags, FileOp op);
  int fd_ = -1;
  std::string name_;
};

// Where a reader stands between two lines: the file offset of the next
// line, and whether a line feed there still ends the line before (it ended
// in a carriage return).
struct ReaderPlace {
  int64_t offset = 0;
  bool skipLineFeed = false;
};

// Reads a DOS text file line by line. CR LF, LF alone and CR alone each end a
// line; character 26 ends the text; a line longer than 255 characters is cut
// and the rest of it skipped. A UTF-8 byte order mark (EF BB BF) at the start
// of the file is skipped.
class SourceReader {
 public:
  static constexpr size_t kLineLength = Text::kCapacity;

  // False when the file cannot be opened for reading or is no regular file
  // (a named pipe is not waited for). The file's identity is noted; when an
  // expected one is given (a later pass reading the same source), another
  // file, or the file changed, stops the run (read: "it changed during the
  // assembly") before anything is read, and no more than its size is read.
  bool open(std::string_view name, const FileIdentity* expected = nullptr);
  // The identity noted when the file was opened.
  const FileIdentity& identity() const { return identity_; }
  bool readLine(Text& line);  // false at the end of the text
  // The same; the view is valid until the next call.
  bool readLine(std::string_view& line);
  // Moves past the whole lines ahead in the buffer that hold none of the
  // words of pass 0's filter (mayHoldHeaderWord) and no character 26, and
  // returns how many: readLine would have given each of them as one line.
  // The next readLine reads the line after them.
  size_t skipPlainLines();
  // Where the next line starts; false at the end of the text.
  bool place(ReaderPlace& at) const;
  // Goes on from a place that place() gave for the same file in an earlier
  // pass: the next readLine gives the line that stood there.
  void startAt(const ReaderPlace& at);
  // True when the line last read lost part of its statement at the cut: a
  // character that is neither blank nor in the comment (LineCut).
  bool lostCode() const { return lostCode_; }
  void close();
  bool isOpen() const { return fd_ >= 0; }
  void abandon() { fd_ = -1; }
  // The name it was opened under.
  const std::string& name() const { return name_; }
  // Whether both are open on the same file (the device and inode noted when
  // each was opened).
  bool isSameFile(const SourceReader& other) const;

 private:
  bool fill();
  size_t lineEndFrom(size_t from) const;
  int fd_ = -1;
  size_t pos_ = 0, end_ = 0;
  int64_t left_ = -1;        // bytes the reader may still read; -1: no limit
  int64_t bufferStart_ = 0;  // the file offset of buffer_[0]
  bool atEnd_ = false;
  bool skipLineFeed_ = false;
  bool lostCode_ = false;
  Text pending_;  // a line that runs across a refill of the buffer
  std::string name_;
  FileIdentity identity_;  // as the open found the file
  // The bytes read; the kBufferPadding after the last of them are zeros, so
  // that the search for a line's end reads whole blocks.
  static constexpr size_t kBufferBytes = 1 << 16, kBufferPadding = 16;
  unsigned char buffer_[kBufferBytes + kBufferPadding];
};
