/*
 * Supports tests at two levels: the fixture feeds single statements to the assembler inside the
 * test process, while runQuorbel starts the real program and captures its status and output.
 * Around the latter, checkRun compares a whole folder with expected files, and assemble collects
 * the outputs of one source for expectCompleted and the log readers. Further helpers build the
 * expected object, image and log texts, with bytes written as hexadecimal.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "base/assembler_state.h"
#include "driver/statement_processing.h"
#include "labels/label_table.h"

AssemblerFixture::AssemblerFixture() {
  resetAssemblerState();
  createLabelTable();
  char name[] = "/tmp/quorbel-errors-XXXXXX";
  // mkstemp fills in the X characters, hence the writable array. The name is unlinked at once, so
  // the file lives only as long as the descriptor.
  fd_ = ::mkstemp(name);
  ::unlink(name);
  state.run.errorLog.attach(fd_, "error log");
}

AssemblerFixture::~AssemblerFixture() {
  // This comes before the close, while the descriptor is still valid.
  state.run.errorLog.abandon();
  ::close(fd_);
  resetAssemblerState();
  createLabelTable();
}

std::vector<std::string> AssemblerFixture::takeMessages() {
  // Without the flush, messages still buffered would be missed.
  state.run.errorLog.flush();
  std::string all;
  char buf[4096];
  for (;;) {
    // pread leaves the file position alone, so reading does not disturb where the log writes next.
    // `readOffset_` makes each call return only what was added since the previous one.
    ssize_t n = ::pread(fd_, buf, sizeof buf, readOffset_);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
    readOffset_ += n;
  }
  std::vector<std::string> messages;
  for (const std::string& line : crlfLines(all)) {
    // Everything up to the first colon and space is cut, so "a: b: c" becomes "b: c". A line
    // without that pair is kept whole.
    size_t colon = line.find(": ");
    messages.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  return messages;
}

// Messages that earlier calls left untaken are returned too.
std::vector<std::string> AssemblerFixture::statement(std::string_view line, int pass) {
  state.pass.number = static_cast<uint8_t>(pass);
  processSourceLine(line);
  return takeMessages();
}

TempDir::TempDir() {
  char name[] = "/tmp/quorbel-test-XXXXXX";
  path_ = ::mkdtemp(name);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders made read-only by a test must become writable again to be removed.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
    if (entry.is_directory(ec)) ::chmod(entry.path().c_str(), 0755);
  ::chmod(path_.c_str(), 0755);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(std::string_view name, std::string_view content) const {
  std::ofstream f(file(name), std::ios::binary);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A file that cannot be opened reads as an empty string.
std::string TempDir::read(std::string_view name) const {
  std::ifstream f(file(name), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool TempDir::exists(std::string_view name) const {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  return ::lstat(file(name).c_str(), &st) == 0;
}

namespace {
std::string slurp(int fd) {
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // End of file and errors both end the loop, so a descriptor of -1 yields an empty string.
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}
}  // namespace

RunResult runQuorbel(const std::string& dir, const std::vector<std::string>& args, const std::function<bool()>& inChild,
                     const std::string& exe) {
  // Output is captured in files in a separate folder: no pipe can fill up and stall the child, and
  // the captures do not show up among the files the run leaves in `dir`.
  TempDir scratch;
  std::string outName = scratch.file("stdout"), errName = scratch.file("stderr");
  RunResult result;
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child leaves through _exit, so it neither runs the test process's exit handlers nor
    // flushes its copied stdio buffers. Status 127 means that the folder or the program could not
    // be entered, 122 that `inChild` returned false.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Called after the redirection, so anything it prints lands in the captured output.
    if (inChild && !inChild()) ::_exit(122);
    std::vector<char*> argv;
    std::string program = exe;
    argv.push_back(program.data());
    // execv takes pointers to mutable characters. All the copies exist before their addresses are
    // taken, so no reallocation can move them.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A death by signal is reported as shells do: signal 11 gives 139.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  int out = ::open(outName.c_str(), O_RDONLY), err = ::open(errName.c_str(), O_RDONLY);
  result.out = slurp(out);
  result.err = slurp(err);
  ::close(out);
  ::close(err);
  return result;
}

const std::string kBanner =
    "\r\n"
    "\r\n"
    "QUORBEL Version 1.05\r\n"
    "Cross assembler for the 65C816 (SNES, LoROM)\r\n"
    "Release of 22 December 2026\r\n"
    "\r\n";

const std::string kUsage =
    "Usage: QUORBEL -<options> <source code>\r\n"
    "\r\n"
    "Options:\r\n"
    "   S.. Show listings to screen       L.. Save LST file\r\n"
    "   $.. Save LAB file                 #.. Show line numbers\r\n"
    "   D.. Save SYM file for debuggers   C.. Set ROM checksum\r\n"
    "   E.. Errors as FILE:LINE:COLUMN    W.. Warnings count as errors\r\n"
    "   K.. Keep OBJ and SMC on errors\r\n"
    "\r\n"
    "   --output=FILE        Name of the ROM image (.sfc: no copier header)\r\n"
    "   --include-dir=DIR    Folder searched for INCLUDE and BIN\r\n"
    "   --define=NAME[=VALUE] Define NAME before pass 0\r\n"
    "   --deps=FILE          Save make prerequisites\r\n"
    "   --help --version\r\n"
    "\r\n"
    "If no extension is given a default of .ASM will be used.\r\n";

// Short names are padded to 16 columns; longer ones are not cut, so they push the value to the
// right.
std::string labelLine(const std::string& name, const std::string& hex7) {
  std::string padded = name;
  if (padded.size() < 16) padded.resize(16, ' ');
  return padded + " = " + hex7 + "\r\n";
}

// Keys are paths relative to `root` with forward slashes. Only regular files are recorded, so an
// empty folder goes unnoticed.
Files filesBelow(const std::string& root) {
  Files files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) {
      std::string path = std::filesystem::relative(entry.path(), root).generic_string();
      std::ifstream f(entry.path(), std::ios::binary);
      files[path] = std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
  return files;
}

void expectFolderHolds(const std::string& root, const Files& expected) {
  Files found = filesBelow(root);
  std::vector<std::string> expectedNames, foundNames;
  for (const auto& f : expected) expectedNames.push_back(f.first);
  for (const auto& f : found) foundNames.push_back(f.first);
  // A difference in names ends the function here, so the lookups below find an existing entry.
  ASSERT_EQ(foundNames, expectedNames);
  for (const auto& [path, content] : expected) {
    // Whole-file comparison; on a difference show where it begins.
    const std::string& got = found[path];
    // The search stops at the shorter end: "abc" against "abcd" reports offset 3.
    auto diff = std::mismatch(got.begin(), got.end(), content.begin(), content.end());
    EXPECT_TRUE(got == content) << path << " differs at offset " << (diff.first - got.begin()) << " (sizes "
                                << got.size() << ", " << content.size() << ")";
  }
}

void checkRun(const RunCase& c) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  for (const auto& [path, content] : c.inputs) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(path)).parent_path());
    dir.write(path, content);
  }
  if (!c.folder.empty()) std::filesystem::create_directories(dir.file(c.folder));
  std::vector<std::string> args;
  for (std::string a : c.args) {
    // A leading @ stands for the temporary folder, whose name is not known in advance: "@/x"
    // becomes its path followed by "/x".
    if (a.rfind("@", 0) == 0) a = dir.path() + a.substr(1);
    args.push_back(a);
  }
  RunResult r = runQuorbel(c.folder.empty() ? dir.path() : dir.file(c.folder), args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, "");
  // An empty `screen` means that standard output is not checked.
  if (!c.screen.empty()) {
    EXPECT_EQ(r.out, kBanner + c.screen);
  }
  // The inputs are expected too, so a run that changes or removes one of them fails.
  Files expected = c.inputs;
  // A run with errors leaves no object file or ROM image, unless option K.
  bool keep = false;
  for (const std::string& a : c.args)
    if (!a.empty() && a[0] == '-' && a.find_first_of("kK") != std::string::npos) keep = true;
  for (const auto& [path, content] : c.outputs) {
    bool dropped = path.size() > 4 && (path.ends_with(".obj") || path.ends_with(".smc"));
    if (c.status != 1 || keep || !dropped) expected[path] = content;
  }
  expectFolderHolds(dir.path(), expected);
}

// Builds a single 32 KiB bank, zero-filled behind the code. File offset 0x7FC0 corresponds to
// address $FFC0, since the bank is mapped at $8000.
std::string objectOf(const std::string& hexBytes, const Header& h) {
  std::string object = bytesOf(hexBytes);
  object.resize(32768, '\0');
  std::string title = h.title;
  // The title is padded or cut to 20 characters; with the "0" it replaces exactly 21 bytes, so the
  // offsets below stay right.
  title.resize(20, ' ');
  object.replace(0x7FC0, 21, title + "0");
  object[0x7FD7] = '\x0B';
  object[0x7FD9] = static_cast<char>(h.country);
  // Stored less one: version 1 is written as 0.
  object[0x7FDB] = static_cast<char>(h.version - 1);
  // The low byte comes first: origin 0x8000 gives 00 80.
  object[0x7FFC] = static_cast<char>(h.origin & 0xFF);
  object[0x7FFD] = static_cast<char>((h.origin >> 8) & 0xFF);
  return object;
}

std::string imageOf(const std::string& object) {
  std::string header(512, '\0');
  // The other 511 bytes stay zero, whatever the size of the object.
  header[0] = 4;
  return header + object;
}

std::string logOf(int lines, int labels, const std::vector<std::string>& pass1, const std::vector<std::string>& pass2,
                  const std::string& range) {
  auto summary = [&](size_t errors, int labelCount) {
    return ": " + std::to_string(lines) + " Lines, " + std::to_string(errors) + " Errors, " +
           std::to_string(labelCount) + " Labels\r\n";
  };
  // The first message follows the pass name without a line break, which is why pass2Errors has to
  // cut the name off.
  auto errorLines = [](const std::vector<std::string>& messages) {
    std::string out;
    for (const std::string& m : messages) out += m + "\r\n";
    return out;
  };
  return "Pass 0" + summary(0, 0) + "Pass 1" + errorLines(pass1) + summary(pass1.size(), labels) + "Pass 2" +
         errorLines(pass2) + summary(pass2.size(), labels) + range + "\r\n";
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string readFixture(const std::string& name) {
  return readFile(std::string(QUORBEL_SOURCE_DIR) + "/tests/fixtures/" + name);
}

Assembled assemble(const TempDir& dir, const std::string& source, const std::vector<std::string>& args) {
  // The arguments are passed on as given, so they must name this source themselves.
  dir.write("prog.asm", source);
  Assembled a;
  a.run = runQuorbel(dir.path(), args);
  for (const std::string& word : args)
    if (!word.empty() && word[0] == '-' && word.find_first_of("kK") != std::string::npos) a.kept = true;
  // Outputs the run did not produce come back empty; expectCompleted depends on that.
  a.log = dir.read("prog.err");
  a.lst = dir.read("prog.lst");
  a.obj = dir.read("prog.obj");
  a.smc = dir.read("prog.smc");
  a.lab = dir.read("prog.lab");
  return a;
}

Assembled assemble(const std::string& source, const std::vector<std::string>& args) {
  TempDir dir;
  return assemble(dir, source, args);
}

void expectCompleted(const Assembled& a) {
  bool errors = false;  // warnings leave the status 0
  // Only messages that begin with "ERROR" count towards an expected status of 1.
  for (const std::string& m : pass2Errors(a.log)) errors = errors || m.starts_with("ERROR");
  EXPECT_EQ(a.run.status, errors ? 1 : 0);
  EXPECT_EQ(a.run.err, "");
  if (errors && !a.kept) {
    // No object file or ROM image after errors (option K not given).
    EXPECT_TRUE(a.obj.empty() && a.smc.empty());
  } else {
    EXPECT_FALSE(a.obj.empty());
    EXPECT_EQ(a.obj.size() % 32768, 0u);
    EXPECT_EQ(a.smc.size(), a.obj.size() + 512);
    // The size test guards compare, which throws when its start lies beyond the end of the string.
    EXPECT_EQ(a.smc.size() >= 512 ? a.smc.compare(512, std::string::npos, a.obj) : -1, 0);
  }
  std::vector<std::string> lines = crlfLines(a.log);
  ASSERT_FALSE(lines.empty());
  const std::string& range = lines.back();
  // Thirteen characters are two groups of six with the dash at index 6.
  ASSERT_EQ(range.size(), 13u) << range;
  EXPECT_EQ(range[6], '-');
  EXPECT_NE(a.run.out.find("\r\n" + range + "\r\n\r\n"), std::string::npos);
}

std::vector<std::string> pass2Errors(const std::string& log) {
  std::vector<std::string> errors;
  bool inPass2 = false;
  // The line is copied because the pass name is cut from it. Without messages, what remains starts
  // with ": " and ends the loop at once.
  for (std::string line : crlfLines(log)) {
    if (line.rfind("Pass 2", 0) == 0) {
      inPass2 = true;
      line = line.substr(6);
    }
    if (!inPass2) continue;
    if (line.rfind(": ", 0) == 0) break;  // the summary
    errors.push_back(line);
  }
  return errors;
}

// The summary may share a line with the pass name or follow its messages. The text after the last
// ": " is returned, such as "3 Lines, 0 Errors, 2 Labels", or nothing if the pass is absent.
std::string passSummary(const std::string& log, int pass) {
  std::string mark = "Pass " + std::to_string(pass);
  bool in = false;
  for (const std::string& line : crlfLines(log)) {
    if (line.rfind(mark, 0) == 0) in = true;
    if (in && line.find(": ") != std::string::npos && line.find(" Lines, ") != std::string::npos)
      return line.substr(line.rfind(": ") + 2);
  }
  return "";
}

std::string rangeLine(const std::string& log) {
  std::vector<std::string> lines = crlfLines(log);
  return lines.empty() ? "" : lines.back();
}

std::string errorLine(const RunResult& r) {
  std::string s = r.err;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Blank lines are kept as empty strings, but a final line end adds none: "a\r\n" gives one line. A
// lone line feed does not split.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t p = text.find("\r\n", start);
    if (p == std::string::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, p - start));
    start = p + 2;
  }
  return lines;
}

std::string bytesOf(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size() + 1; ++i) {
    if (hex[i] == ' ') continue;
    // Two digits make one byte and spaces between pairs are optional: "A9 01" and "A901" both give
    // A9 01. Text that is not hexadecimal makes stoi throw.
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    ++i;
  }
  return out;
}

void setCodeText(std::string_view hex) {
  clearCode();
  for (char c : bytesOf(hex)) putCode(static_cast<unsigned char>(c));
  // bytesOf drops spaces, so a trailing one is recorded separately.
  state.line.code.spaceAfter = !hex.empty() && hex.back() == ' ';
}

std::string hexOf(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes from 80 up from becoming negative indexes into `digits`.
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}
