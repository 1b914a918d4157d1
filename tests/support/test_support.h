// Shared helpers of the unit and end-to-end tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Resets the assembler state and the label table, and captures the error
// lines that reportError writes (through the error log, attached to a
// temporary file). Unit tests create one at the start of each test.
class AssemblerFixture {
 public:
  AssemblerFixture();
  ~AssemblerFixture();
  AssemblerFixture(const AssemblerFixture&) = delete;
  AssemblerFixture& operator=(const AssemblerFixture&) = delete;

  // The messages reported so far (without "ERROR in line N: "), and clears them.
  std::vector<std::string> takeMessages();

  // One source line in the given pass, through processSourceLine as a run
  // reads it: pass 0's header words; in passes 1 and 2 the statement, pass
  // 2's listing line and object bytes (to the files the test opened, else
  // nowhere) and the advance of the location. The caller sets the location
  // that the line starts at. Returns the messages it reported.
  std::vector<std::string> statement(std::string_view line, int pass);

 private:
  int fd_ = -1;
  long readOffset_ = 0;
};

// A temporary folder that is removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  void write(std::string_view name, std::string_view content) const;
  std::string read(std::string_view name) const;  // empty when missing
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;
  std::string out, err;
};

// Runs the built assembler (or the executable `exe`) in `dir` with the given
// arguments. inChild, when given, runs in the child just before the assembler
// starts (to drop privileges or set limits); when it returns false the child
// ends with 122.
RunResult runQuorbel(const std::string& dir, const std::vector<std::string>& args,
                     const std::function<bool()>& inChild = {}, const std::string& exe = QUORBEL_EXE);

// The banner that every run prints first.
extern const std::string kBanner;
// The usage text that follows the banner.
extern const std::string kUsage;

// A label file line: the name padded to 16, " = " and seven hex digits.
std::string labelLine(const std::string& name, const std::string& hex7);

// Every file below a folder, by its path relative to it, with its content.
using Files = std::map<std::string, std::string>;
Files filesBelow(const std::string& root);
// The folder holds exactly these files, each with exactly this content.
void expectFolderHolds(const std::string& root, const Files& expected);

// The header values a one-bank program sets (the defaults: none set).
struct Header {
  std::string title = "TARNOVIQ";
  int origin = 0x8000;
  int country = 1;
  int version = 1;
};
// The object file of a one-bank program: the bytes, zero padding to one
// bank, the title in 20 characters and "0", ROM size $0B, the country, the
// version less one and the reset vector at the origin.
std::string objectOf(const std::string& hexBytes, const Header& h = {});
// The ROM image of a one-bank object: the copier header (4 units of 8192
// bytes) and the object.
std::string imageOf(const std::string& object);
// The error log of a run whose every pass reads the same number of lines:
// the pass texts, the error lines given whole, the summaries and the range.
std::string logOf(int lines, int labels, const std::vector<std::string>& pass1, const std::vector<std::string>& pass2,
                  const std::string& range);

// A run in a folder of its own laid out with the inputs, checked for its
// status, an empty standard error, the screen and every file left in the
// folder (the inputs and the outputs, nothing else).
struct RunCase {
  std::string name;
  Files inputs;                   // written before the run (folders made as needed)
  std::string folder;             // where the run starts, relative to the top; "" the top
  std::vector<std::string> args;  // "@" stands for the top folder's absolute path
  int status;
  Files outputs;       // every file the run writes, with its content
  std::string screen;  // after the banner; "" when not checked
};
void checkRun(const RunCase& c);

// The content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
// A file below tests/fixtures, by its path there ("driver/layout.asm").
std::string readFixture(const std::string& name);

// A run on a source and what it left: every output file (empty when missing).
struct Assembled {
  RunResult run;
  std::string log, lst, obj, smc, lab;
  bool kept = false;  // option K: object and image kept after errors
};
// Writes `source` as prog.asm in `dir` (which may hold BIN files already) and
// runs the assembler there.
Assembled assemble(const TempDir& dir, const std::string& source, const std::vector<std::string>& args = {"prog.asm"});
// The same in a folder of its own.
Assembled assemble(const std::string& source, const std::vector<std::string>& args = {"prog.asm"});

// A completed run: status 0 (1 when pass 2 reported errors, warnings
// aside), nothing on
// standard error, the object padded to
// whole banks and the image one copier header longer, and the error log
// ending with the range line that the screen shows too.
void expectCompleted(const Assembled& a);

// The error lines of an error log between "Pass 2" and pass 2's summary.
std::vector<std::string> pass2Errors(const std::string& log);

// The summary of a pass in an error log ("3 Lines, 0 Errors, 1 Labels"),
// empty when there is none.
std::string passSummary(const std::string& log, int pass);
// The last line of an error log: the range line of a completed run.
std::string rangeLine(const std::string& log);

// Standard error of a run without its final line end.
std::string errorLine(const RunResult& r);

// Lines of a CR LF text, without their line ends.
std::vector<std::string> crlfLines(const std::string& text);

// "A9 05" -> {0xA9, 0x05}
std::string bytesOf(std::string_view hex);
// {0xA9, 0x05} -> "A9 05"
std::string hexOf(std::string_view bytes);
// Sets the statement's bytes from hex pairs as the listing shows them ("A9 05",
// "01 02 " with the space after the last of them).
void setCodeText(std::string_view hex);
