#include "support/test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/assembler_state.h"
#include "driver/statement_processing.h"
#include "labels/label_table.h"
#include "text/line_splitter.h"

AssemblerFixture::AssemblerFixture() {
  resetAssemblerState();
  createLabelTable();
  char name[] = "/tmp/quorbel-errors-XXXXXX";
  fd_ = ::mkstemp(name);
  ::unlink(name);
  state.errorLog.attach(fd_, "error log");
}

AssemblerFixture::~AssemblerFixture() {
  state.errorLog.abandon();
  ::close(fd_);
  resetAssemblerState();
  createLabelTable();
}

std::vector<std::string> AssemblerFixture::takeMessages() {
  state.errorLog.flush();
  std::string all;
  char buf[4096];
  for (;;) {
    ssize_t n = ::pread(fd_, buf, sizeof buf, readOffset_);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
    readOffset_ += n;
  }
  std::vector<std::string> messages;
  for (const std::string& line : crlfLines(all)) {
    size_t colon = line.find(": ");
    messages.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
  }
  return messages;
}

std::vector<std::string> AssemblerFixture::statement(std::string_view line, int pass) {
  state.pass = static_cast<uint8_t>(pass);
  readFields(line);
  state.emitCode = true;
  state.lineSize = 0;
  state.codeText.clear();
  state.extraCodeCount = 0;
  if (!state.labelKey.empty() || !state.operationKey.empty() || !state.operandKey.empty()) processStatement();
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

std::string TempDir::read(std::string_view name) const {
  std::ifstream f(file(name), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool TempDir::exists(std::string_view name) const {
  struct stat st;
  return ::lstat(file(name).c_str(), &st) == 0;
}

namespace {
std::string slurp(int fd) {
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}
}  // namespace

RunResult runQuorbel(const std::string& dir, const std::vector<std::string>& args, const std::function<bool()>& inChild,
                     const std::string& exe) {
  TempDir scratch;
  std::string outName = scratch.file("stdout"), errName = scratch.file("stderr");
  RunResult result;
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (inChild && !inChild()) ::_exit(122);
    std::vector<char*> argv;
    std::string program = exe;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  int out = ::open(outName.c_str(), O_RDONLY), err = ::open(errName.c_str(), O_RDONLY);
  result.out = slurp(out);
  result.err = slurp(err);
  ::close(out);
  ::close(err);
  return result;
}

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
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    ++i;
  }
  return out;
}

std::string hexOf(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}
