// The files of a run: source and output names of any length the system takes,
// kept whole; and no file of the run written through another (outputs that
// are links to each other, to the source or to a BIN input). Every case
// checks the whole folder after the run: each file's content, and each
// link's target.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Path in the folder -> content, or "-> target" for a symbolic link.
using Entries = std::map<std::string, std::string>;

std::string linkTo(const std::string& target) { return "-> " + target; }

std::string summary(int lines, int labels) {
  return ": " + std::to_string(lines) + " Lines, 0 Errors, " + std::to_string(labels) + " Labels\r\n";
}

// What the error log holds after a one-line program with `labels` labels:
// through the "Pass 2" text only (a stop at pass 2's start or before the ROM
// image), or whole.
std::string logUpToPass2(int labels) { return "Pass 0" + summary(1, 0) + "Pass 1" + summary(1, labels) + "Pass 2"; }
std::string wholeLog(int labels, const std::string& range) {
  return logUpToPass2(labels) + summary(1, labels) + range + "\r\n";
}

// Every entry below the folder; links are not followed.
Entries entriesBelow(const std::string& root) {
  Entries entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string path = entry.path().lexically_relative(root).generic_string();
    if (entry.is_symlink()) {
      entries[path] = linkTo(fs::read_symlink(entry.path()).string());
    } else if (entry.is_regular_file()) {
      std::ifstream f(entry.path(), std::ios::binary);
      entries[path] = std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
  }
  return entries;
}

// Compares names first, then each content, showing where a content differs.
void expectEntries(const Entries& found, const Entries& expected) {
  std::vector<std::string> foundNames, expectedNames;
  for (const auto& e : found) foundNames.push_back(e.first);
  for (const auto& e : expected) expectedNames.push_back(e.first);
  ASSERT_EQ(foundNames, expectedNames);
  for (const auto& [path, content] : expected) {
    const std::string& got = found.at(path);
    auto diff = std::mismatch(got.begin(), got.end(), content.begin(), content.end());
    EXPECT_TRUE(got == content) << path.substr(0, 60) << "... differs at offset " << (diff.first - got.begin())
                                << " (sizes " << got.size() << ", " << content.size() << ")";
  }
}

// An output written into itself would grow until the disk is full; the run
// gets 8 MB at most, and is killed by SIGXFSZ beyond that.
bool limitFileSize() {
  struct rlimit limit = {8 << 20, 8 << 20};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

RunResult runLimited(const TempDir& dir, const std::vector<std::string>& args) {
  return runQuorbel(dir.path(), args, limitFileSize);
}

void makeFolders(const TempDir& dir, const std::string& path) {
  fs::path parent = fs::path(dir.file(path)).parent_path();
  if (parent != fs::path(dir.path())) fs::create_directories(parent);
}

// ---------------------------------------------------------------------------
// Whole names

const std::string kProgram = "START NOP\r\n";

// Every output of kProgram assembled with -l$d under a prefix ("dir/name.").
Entries everyOutput(const std::string& prefix) {
  std::string object = objectOf("EA");
  return {
      {prefix + "err", wholeLog(1, "008000-008001")},
      {prefix + "obj", object},
      {prefix + "smc", imageOf(object)},
      // Number in 6 columns, location, the bytes in 12 columns, label in 16,
      // operation in 7, operand in 16.
      {prefix + "lst", "     1 008000  EA" + std::string(10, ' ') + "  START" + std::string(11, ' ') + "NOP" +
                           std::string(4 + 16, ' ') + "\r\n"},
      // The name padded to 16, " = " and seven hex digits.
      {prefix + "lab", "START" + std::string(11, ' ') + " = 0008000\r\n"},
      // The source's CRC-32 (zlib.crc32 of kProgram) and its path whole.
      {prefix + "sym", "[labels]\r\n00:8000 START\r\n\r\n[source files]\r\n0000 298b1036 " + prefix +
                           "asm\r\n\r\n[addr-to-line mapping]\r\n00:8000 0000:00000001\r\n"},
  };
}

// A path of `total` characters: folders of `folder` characters each (the
// last one shorter) and a file name of `file` characters, "/" included.
std::string pathOf(size_t total, size_t file) {
  std::string path;
  size_t folders = total - file;  // characters of the folder part, each "/" included
  char letter = 'a';
  while (folders > 0) {
    size_t n = std::min<size_t>(folders, 200);
    path += std::string(n - 1, letter++) + "/";
    folders -= n;
  }
  return path + std::string(file, 'n');
}

TEST(WholeNames, SourceAndOutputNamesOfAnyLength) {
  struct NameCase {
    std::string given;   // the source name on the command line
    std::string prefix;  // of the source and of the outputs
  };
  std::vector<NameCase> cases;
  // A file name up to the 255 characters that a folder entry holds.
  for (size_t length : {250, 251, 252, 253, 254, 255}) {
    std::string prefix(length - 3, 'p');
    prefix.back() = '.';
    cases.push_back({prefix + "asm", prefix});
  }
  // Whole paths around 255 characters and beyond, given without ".asm":
  // the name reads "<path>.asm" and the outputs are "<path>.obj" ...
  for (size_t total : {250, 251, 252, 253, 254, 255, 256, 260, 285, 300, 1000}) {
    std::string path = pathOf(total, 100);
    cases.push_back({path, path + "."});
  }
  // A file name of 251 characters in a folder: "<name>.asm" is 255.
  std::string longest = pathOf(300, 251);
  cases.push_back({longest, longest + "."});

  for (const NameCase& c : cases) {
    SCOPED_TRACE("a source name of " + std::to_string(c.given.size()) + " characters");
    TempDir dir;
    std::string source = c.prefix + "asm";
    makeFolders(dir, source);
    dir.write(source, kProgram);
    RunResult r = runLimited(dir, {"-l$d", c.given});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    Entries expected = everyOutput(c.prefix);
    expected[source] = kProgram;
    expectEntries(entriesBelow(dir.path()), expected);
  }
}

// Output names that the system does not take are shown whole in the message.
TEST(WholeNames, OutputNameTooLongForTheFolder) {
  TempDir dir;
  std::string source = "sub/" + std::string(253, 's') + ".s";  // a file name of 255: the outputs' are 257
  makeFolders(dir, source);
  dir.write(source, kProgram);
  RunResult r = runLimited(dir, {source});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "QUORBEL: cannot create sub/" + std::string(253, 's') + ".err: File name too long\n");
  expectEntries(entriesBelow(dir.path()), {{source, kProgram}});
}

// BIN beside a source whose folder path is longer than 255 characters.
TEST(WholeNames, BinBesideASourceInALongFolder) {
  TempDir dir;
  std::string prefix = pathOf(400, 10);
  std::string folder = prefix.substr(0, prefix.rfind('/') + 1);
  std::string program = " BIN gfx.bin\r\n";
  makeFolders(dir, prefix + ".asm");
  dir.write(prefix + ".asm", program);
  dir.write(folder + "gfx.bin", "\x01\x02\x03");
  RunResult r = runLimited(dir, {prefix});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::string object = objectOf("01 02 03");
  expectEntries(entriesBelow(dir.path()), {{prefix + ".asm", program},
                                           {folder + "gfx.bin", "\x01\x02\x03"},
                                           {prefix + ".err", "Pass 0" + summary(1, 0) + "Pass 1" + summary(1, 0) +
                                                                 "Pass 2" + summary(1, 0) + "008000-008003\r\n"},
                                           {prefix + ".obj", object},
                                           {prefix + ".smc", imageOf(object)}});
}

// ---------------------------------------------------------------------------
// No file written through another

struct Link {
  std::string path, target;
  bool symbolic;
};

struct ClashCase {
  std::string name;
  std::string program;      // prog.asm
  Entries inputs;           // written before the links are made
  std::vector<Link> links;  // made in this order (a hard link needs its target)
  std::vector<std::string> args;
  int status;
  std::string message;  // the one line on standard error, "" for none
  Entries left;         // every entry after the run, prog.asm and the inputs included
  std::string log;      // what the screen showed after the banner (the error log's text)
};

void checkClash(const ClashCase& c) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  dir.write("prog.asm", c.program);
  for (const auto& [path, content] : c.inputs) dir.write(path, content);
  for (const Link& l : c.links) {
    int made = l.symbolic ? ::symlink(l.target.c_str(), dir.file(l.path).c_str())
                          : ::link(dir.file(l.target).c_str(), dir.file(l.path).c_str());
    ASSERT_EQ(made, 0) << l.path;
  }
  RunResult r = runLimited(dir, c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.message.empty() ? "" : c.message + "\n");
  EXPECT_EQ(r.out, kBanner + c.log + (c.status == 0 ? "\r\n" : ""));
  expectEntries(entriesBelow(dir.path()), c.left);
}

const std::string kNop = " NOP\r\n";
const std::string kLabelled = "START NOP\r\n";
const std::string kBin = " BIN gfx.bin\r\n";
const std::string kGfx = "\x01\x02\x03";

TEST(FileClash, OutputsThatAreAnotherFileOfTheRunStopTheRun) {
  const std::string nopLog = logUpToPass2(0);
  const std::string eaObject = objectOf("EA");
  const std::string labelledLog = wholeLog(1, "008000-008001");
  // The identity checks compare the final names: an output whose final name
  // leads to the file of another output's final name (an old one), to the
  // source or to a BIN input stops the run. A fatal stop puts no output in
  // place: every other entry stays as it was.
  const ClashCase cases[] = {
      {"the image a symbolic link to an old object",
       kNop,
       {{"prog.obj", "old object"}},
       {{"prog.smc", "prog.obj", true}},
       {"prog"},
       2,
       "QUORBEL: cannot create prog.smc: it is the same file as prog.obj",
       {{"prog.asm", kNop}, {"prog.obj", "old object"}, {"prog.smc", linkTo("prog.obj")}},
       nopLog},
      {"the image a hard link of an old object",
       kNop,
       {{"prog.obj", "old object"}},
       {{"prog.smc", "prog.obj", false}},
       {"prog"},
       2,
       "QUORBEL: cannot create prog.smc: it is the same file as prog.obj",
       {{"prog.asm", kNop}, {"prog.obj", "old object"}, {"prog.smc", "old object"}},
       nopLog},
      {"the listing a symbolic link to an old error log",
       kNop,
       {{"prog.err", "old log"}},
       {{"prog.lst", "prog.err", true}},
       {"-l", "prog"},
       2,
       "QUORBEL: cannot create prog.lst: it is the same file as prog.err",
       {{"prog.asm", kNop}, {"prog.err", "old log"}, {"prog.lst", linkTo("prog.err")}},
       ""},
      {"the symbol file a symbolic link to an old label file",
       kLabelled,
       {{"prog.lab", "old labels"}},
       {{"prog.sym", "prog.lab", true}},
       {"-$d", "prog"},
       2,
       "QUORBEL: cannot create prog.sym: it is the same file as prog.lab",
       {{"prog.asm", kLabelled}, {"prog.lab", "old labels"}, {"prog.sym", linkTo("prog.lab")}},
       labelledLog + "\r\n"},
      // Outputs that are the source.
      {"the object a symbolic link to the source",
       kNop,
       {},
       {{"prog.obj", "prog.asm", true}},
       {"prog"},
       2,
       "QUORBEL: cannot create prog.obj: it is the source file",
       {{"prog.asm", kNop}, {"prog.obj", linkTo("prog.asm")}},
       nopLog},
      {"the image a hard link of the source",
       kNop,
       {},
       {{"prog.smc", "prog.asm", false}},
       {"prog"},
       2,
       "QUORBEL: cannot create prog.smc: it is the source file",
       {{"prog.asm", kNop}, {"prog.smc", kNop}},
       nopLog},
      // Outputs that are a BIN input: the input is read in pass 1, before the
      // object and the image are made.
      {"the object a hard link of a BIN input",
       kBin,
       {{"gfx.bin", kGfx}},
       {{"prog.obj", "gfx.bin", false}},
       {"prog"},
       2,
       "QUORBEL: cannot create prog.obj: it is the same file as gfx.bin",
       {{"prog.asm", kBin}, {"gfx.bin", kGfx}, {"prog.obj", kGfx}},
       nopLog},
      {"the image a symbolic link to a BIN input",
       kBin,
       {{"gfx.bin", kGfx}},
       {{"prog.smc", "gfx.bin", true}},
       {"prog"},
       2,
       "QUORBEL: cannot create prog.smc: it is the same file as gfx.bin",
       {{"prog.asm", kBin}, {"gfx.bin", kGfx}, {"prog.smc", linkTo("gfx.bin")}},
       nopLog},
      // BIN inputs that are an output: the run stops when BIN opens them,
      // with the status of a clash.
      {"a BIN input a symbolic link to the old error log",
       kBin,
       {{"prog.err", "old log"}},
       {{"gfx.bin", "prog.err", true}},
       {"prog"},
       2,
       "QUORBEL: cannot open gfx.bin: it is the same file as prog.err",
       {{"prog.asm", kBin}, {"gfx.bin", linkTo("prog.err")}, {"prog.err", "old log"}},
       "Pass 0" + summary(1, 0) + "Pass 1"},
      {"BIN of the old object that pass 2 writes",
       " BIN prog.obj\r\n",
       {{"prog.obj", "old object"}},
       {},
       {"prog"},
       2,
       "QUORBEL: cannot create prog.obj: it is the same file as prog.obj",
       {{"prog.asm", " BIN prog.obj\r\n"}, {"prog.obj", "old object"}},
       "Pass 0" + summary(1, 0) + "Pass 1" + summary(1, 0) + "Pass 2"},
      // INCLUDE of an output: the same clash (the log would read itself).
      {"INCLUDE of the error log",
       " INCLUDE prog.err\r\n",
       {{"prog.err", "old log"}},
       {},
       {"prog"},
       2,
       "QUORBEL: cannot open prog.err: it is the same file as prog.err",
       {{"prog.asm", " INCLUDE prog.err\r\n"}, {"prog.err", "old log"}},
       "Pass 0"},
      {"INCLUDE of a file that the listing links to",
       " INCLUDE part.inc\r\n",
       {{"part.inc", kNop}},
       {{"prog.lst", "part.inc", true}},
       {"-l", "prog"},
       2,
       "QUORBEL: cannot open part.inc: it is the same file as prog.lst",
       {{"prog.asm", " INCLUDE part.inc\r\n"}, {"part.inc", kNop}, {"prog.lst", linkTo("part.inc")}},
       "Pass 0"},
  };
  for (const ClashCase& c : cases) checkClash(c);
}

TEST(FileClash, FilesThatMayBeShared) {
  const std::string labelledLog = wholeLog(1, "008000-008001");
  const std::string eaObject = objectOf("EA");
  const std::string twice = " BIN gfx.bin\r\n BIN alias.bin\r\n BIN prog.asm\r\n";
  const std::string twiceObject = objectOf(hexOf(kGfx + kGfx + twice));
  // The bytes of gfx.bin twice and the 45 characters of the source: $33.
  const std::string twiceLog =
      "Pass 0: 3 Lines, 0 Errors, 0 Labels\r\nPass 1: 3 Lines, 0 Errors, 0 Labels\r\n"
      "Pass 2: 3 Lines, 0 Errors, 0 Labels\r\n008000-008033\r\n";
  const ClashCase cases[] = {
      // Character devices are no file of the run: every text output may go
      // to /dev/null.
      {"the error log, listing, label and symbol files on /dev/null",
       kLabelled,
       {},
       {{"prog.err", "/dev/null", true},
        {"prog.lst", "/dev/null", true},
        {"prog.lab", "/dev/null", true},
        {"prog.sym", "/dev/null", true}},
       {"-l$d", "prog"},
       0,
       "",
       {{"prog.asm", kLabelled},
        {"prog.err", linkTo("/dev/null")},
        {"prog.lst", linkTo("/dev/null")},
        {"prog.lab", linkTo("/dev/null")},
        {"prog.sym", linkTo("/dev/null")},
        {"prog.obj", eaObject},
        {"prog.smc", imageOf(eaObject)}},
       labelledLog},
      // Inputs are only read: one BIN file under two names, and the source
      // read by BIN.
      {"a BIN input under two names, and the source as a BIN input",
       twice,
       {{"gfx.bin", kGfx}},
       {{"alias.bin", "gfx.bin", false}},
       {"prog"},
       0,
       "",
       {{"prog.asm", twice},
        {"gfx.bin", kGfx},
        {"alias.bin", kGfx},
        {"prog.err", twiceLog},
        {"prog.obj", twiceObject},
        {"prog.smc", imageOf(twiceObject)}},
       twiceLog},
  };
  for (const ClashCase& c : cases) checkClash(c);
}

}  // namespace
