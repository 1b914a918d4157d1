// Sources split into files with INCLUDE, in whole runs: where the files are
// found (as written, upper case, beside the file that holds the line), the
// word after a label and in quotes, header words and BIN lines in included
// files, messages that name the file, files that are missing, nested too
// deeply or already being read, the text rules inside each file, and the
// listing. Every case checks the whole folder after the run: the inputs
// unchanged and every output file's content.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

const std::string kCannotOpen = "Error reading include file ";
const std::string kTooDeep = "Include nested too deeply";
const std::string kBeingRead = "Include file already being read ";
const std::string kDataTooLarge = "Data size too large, truncating";

std::string summary(int lines, size_t errors, int labels) {
  return ": " + std::to_string(lines) + " Lines, " + std::to_string(errors) + " Errors, " + std::to_string(labels) +
         " Labels\r\n";
}

std::string errorAt(int line, const std::string& message) {
  return "ERROR in line " + std::to_string(line) + ": " + message;
}

std::string errorIn(int line, const std::string& file, const std::string& message) {
  return "ERROR in line " + std::to_string(line) + " of " + file + ": " + message;
}

// A listing line: number in 6 columns, location, the bytes in 12 columns
// from column 16, label in 16 from column 30, operation in 7, operand in 16,
// then "; " and the comment when there is one.
std::string listingLine(int number, const std::string& location, const std::string& bytes, const std::string& label,
                        const std::string& operation, const std::string& operand, const std::string& comment = "") {
  auto pad = [](std::string s, size_t width) {
    if (s.size() < width) s.resize(width, ' ');
    return s;
  };
  std::string n = std::to_string(number);
  std::string line = std::string(6 - n.size(), ' ') + n + " " + location + "  " + pad(bytes, 12) + "  " +
                     pad(label, 16) + pad(operation, 7) + pad(operand, 16);
  if (!comment.empty()) line += "; " + comment;
  return line + "\r\n";
}

// The three files of every completed run under a prefix.
Files outputsOf(const std::string& prefix, const std::string& log, const std::string& hexBytes, const Header& h = {}) {
  std::string object = objectOf(hexBytes, h);
  return {{prefix + "err", log}, {prefix + "obj", object}, {prefix + "smc", imageOf(object)}};
}

Files withLabels(Files f, const std::string& labelFile, const std::string& lines) {
  f[labelFile] = lines;
  return f;
}

TEST(Include, FindingTheFile) {
  const Files nested = {{"prog.asm", " INCLUDE lib/regs.inc\r\n LDA #REG\r\n"},
                        {"lib/regs.inc", "REG EQU 5\r\n INCLUDE more.inc\r\n"},
                        {"lib/more.inc", " NOP\r\n"}};
  Files nestedInSrc;
  for (const auto& [path, content] : nested) nestedInSrc["src/" + path] = content;
  Files currentFolderFirst = nested;
  currentFolderFirst["more.inc"] = " DCB 9\r\n";
  const std::string nestedLog = logOf(5, 1, {}, {}, "008000-008003");
  const RunCase cases[] = {
      // lib/regs.inc as written; more.inc beside it, in lib/.
      {"a folder with a nested include beside it",
       nested,
       "",
       {"prog"},
       0,
       outputsOf("prog.", nestedLog, "EA A9 05"),
       ""},
      // From another folder: lib/regs.inc beside the source, more.inc beside
      // lib/regs.inc.
      {"the same from another folder",
       nestedInSrc,
       "work",
       {"../src/prog.asm"},
       0,
       outputsOf("src/prog.", nestedLog, "EA A9 05"),
       ""},
      // The current folder is tried before the folder of the file.
      {"the current folder first", currentFolderFirst, "", {"prog"}, 0, outputsOf("prog.", nestedLog, "09 A9 05"), ""},
      {"only by its upper-case form",
       {{"prog.asm", " include regs.inc\r\n LDA #REG\r\n"}, {"REGS.INC", "REG EQU 5\r\n"}},
       "",
       {"prog"},
       0,
       outputsOf("prog.", logOf(3, 1, {}, {}, "008000-008002"), "A9 05"),
       ""},
      {"only by its upper-case form beside the source",
       {{"src/prog.asm", " include regs.inc\r\n LDA #REG\r\n"}, {"src/REGS.INC", "REG EQU 5\r\n"}},
       "",
       {"src/prog.asm"},
       0,
       outputsOf("src/prog.", logOf(3, 1, {}, {}, "008000-008002"), "A9 05"),
       ""},
      // One BIN name, found beside each file that names it: a name found
      // once is kept for the folder it was found from.
      {"one BIN name beside two files",
       {{"src/prog.asm", " BIN x.bin\r\n INCLUDE lib/inc.asm\r\n BIN x.bin\r\n"},
        {"src/x.bin", "\x01"},
        {"src/lib/inc.asm", " BIN x.bin\r\n"},
        {"src/lib/x.bin", "\x02"}},
       "work",
       {"../src/prog.asm"},
       0,
       outputsOf("src/prog.", logOf(4, 0, {}, {}, "008000-008003"), "01 02 01"),
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

TEST(Include, TheWordAndTheName) {
  const RunCase cases[] = {
      // The label is the location of the line; the quotes go, and so does
      // the comment.
      {"after a label and in quotes",
       {{"prog.asm", "hw INCLUDE \"my file.inc\" ; registers\r\n BRA hw\r\n"}, {"my file.inc", " NOP\r\n"}},
       "",
       {"-$", "prog"},
       0,
       withLabels(outputsOf("prog.", logOf(3, 1, {}, {}, "008000-008003"), "EA 80 FD"), "prog.lab",
                  labelLine("HW", "0008000")),
       ""},
      // Any case; a name of two words without quotes after a label, and first
      // on the line, where the words are joined with one space.
      {"any case, a name with a space",
       {{"prog.asm", " include \"my file.inc\"\r\nlbl Include my file.inc\r\nINCLUDE   my   file.inc\r\n"},
        {"my file.inc", " NOP\r\n"}},
       "",
       {"-$", "prog"},
       0,
       withLabels(outputsOf("prog.", logOf(6, 1, {}, {}, "008000-008003"), "EA EA EA"), "prog.lab",
                  labelLine("LBL", "0008001")),
       ""},
      // NAM, VER, COU and ORG of an included file count in pass 0.
      {"header words in an included file",
       {{"prog.asm", " INCLUDE head.inc\r\n NOP\r\n"}, {"head.inc", " NAM GAME\r\n VER 3\r\n COU 2\r\n ORG $9000\r\n"}},
       "",
       {"prog"},
       0,
       outputsOf("prog.", logOf(6, 0, {}, {}, "009000-009001"), "EA", Header{"GAME", 0x9000, 2, 3}),
       ""},
      // BIN tiles.bin is found beside gfx/tiles.inc, not beside the source.
      {"BIN in an included file",
       {{"prog.asm", " INCLUDE gfx/tiles.inc\r\n NOP\r\n"},
        {"gfx/tiles.inc", "tiles\r\n BIN tiles.bin\r\n"},
        {"gfx/tiles.bin", "\x01\x02\x03"},
        {"tiles.bin", "\x09"}},
       "work",
       {"../prog.asm"},
       0,
       outputsOf("prog.", logOf(4, 1, {}, {}, "008000-008004"), "01 02 03 EA"),
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

TEST(Include, MessagesAndFilesNotRead) {
  const std::string tooLarge2 = errorIn(2, "lib/bad.inc", kDataTooLarge);
  const std::string undefined = errorAt(3, "Undefined label in MISSING");
  const std::vector<std::string> missing = {errorAt(1, kCannotOpen + "missing.inc"),
                                            errorAt(2, kCannotOpen + "no such.inc"), errorAt(3, kCannotOpen + "lib")};
  const std::vector<std::string> empty = {errorAt(1, kCannotOpen), errorAt(2, kCannotOpen)};
  const std::vector<std::string> nestedErrors = {errorIn(2, "b.inc", kDataTooLarge),
                                                 errorIn(2, "lib/a.inc", kDataTooLarge)};
  const std::vector<std::string> self = {errorAt(2, kBeingRead + "prog.asm")};
  const std::vector<std::string> cycle = {errorIn(2, "b.inc", kBeingRead + "./a.inc")};
  const RunCase cases[] = {
      // Lines of an included file are counted from 1 and name the file as
      // its INCLUDE line wrote it; the source's lines go on after it.
      {"an error inside an included file",
       {{"prog.asm", " NOP\r\n INCLUDE \"lib/bad.inc\"\r\n DCW MISSING\r\n"}, {"lib/bad.inc", " NOP\r\n DCB 300\r\n"}},
       "",
       {"prog"},
       1,
       outputsOf("prog.", logOf(5, 0, {tooLarge2}, {tooLarge2, undefined}, "008000-008005"), "EA EA 2C 00 00"),
       ""},
      {"errors two levels down",
       {{"prog.asm", " INCLUDE lib/a.inc\r\n"},
        {"lib/a.inc", " INCLUDE b.inc\r\n DCB 256\r\n"},
        {"lib/b.inc", "\r\n DCB 300\r\n"}},
       "",
       {"prog"},
       1,
       outputsOf("prog.", logOf(5, 0, nestedErrors, nestedErrors, "008000-008002"), "2C 00"),
       ""},
      // A missing file, a name in quotes, a folder: nothing is read, the
      // label is defined.
      {"files that cannot be opened",
       {{"prog.asm", " INCLUDE missing.inc\r\n INCLUDE \"no such.inc\"\r\nx INCLUDE lib\r\n NOP\r\n"},
        {"lib/x.inc", " NOP\r\n"}},
       "",
       {"-$", "prog"},
       1,
       withLabels(outputsOf("prog.", logOf(4, 1, missing, missing, "008000-008001"), "EA"), "prog.lab",
                  labelLine("X", "0008000")),
       ""},
      {"an empty name",
       {{"prog.asm", " INCLUDE\r\n INCLUDE \"\"\r\n NOP\r\n"}},
       "",
       {"prog"},
       1,
       outputsOf("prog.", logOf(3, 0, empty, empty, "008000-008001"), "EA"),
       ""},
      // A file that includes itself is not read again; it goes on after the
      // line.
      {"self-inclusion",
       {{"prog.asm", " DCB 1\r\n INCLUDE prog.asm\r\n DCB 2\r\n"}},
       "",
       {"prog"},
       1,
       outputsOf("prog.", logOf(3, 0, self, self, "008000-008002"), "01 02"),
       ""},
      // The same through another file and under another name.
      {"a file that includes the file that includes it",
       {{"prog.asm", " INCLUDE a.inc\r\n DCB 4\r\n"},
        {"a.inc", " DCB 1\r\n INCLUDE b.inc\r\n DCB 3\r\n"},
        {"b.inc", " DCB 2\r\n INCLUDE ./a.inc\r\n"}},
       "",
       {"prog"},
       1,
       outputsOf("prog.", logOf(7, 0, cycle, cycle, "008000-008004"), "01 02 03 04"),
       ""},
      // One after the other, a file is read each time.
      {"the same file twice",
       {{"prog.asm", " INCLUDE one.inc\r\n INCLUDE one.inc\r\n"}, {"one.inc", " DCB 7\r\n"}},
       "",
       {"prog"},
       0,
       outputsOf("prog.", logOf(4, 0, {}, {}, "008000-008002"), "07 07"),
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

// 16 files below the source are read; the INCLUDE in the 16th is not.
TEST(Include, NestedSixteenLevelsDeep) {
  Files inputs = {{"prog.asm", " INCLUDE d1.inc\r\n"}, {"d17.inc", " DCB 17\r\n"}};
  std::string bytes;
  for (int i = 1; i <= 16; ++i) {
    inputs["d" + std::to_string(i) + ".inc"] =
        " INCLUDE d" + std::to_string(i + 1) + ".inc\r\n DCB " + std::to_string(i) + "\r\n";
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", 17 - i);
    bytes += (bytes.empty() ? "" : " ") + std::string(pair);
  }
  const std::vector<std::string> deep = {errorIn(1, "d16.inc", kTooDeep)};
  checkRun(RunCase{
      "16 levels", inputs, "", {"prog"}, 1, outputsOf("prog.", logOf(33, 0, deep, deep, "008000-008010"), bytes), ""});
}

TEST(Include, EachFileByTheTextRules) {
  const std::string bom = "\xEF\xBB\xBF";
  // 6 + 248 + 1 characters kept; ",3" is lost code.
  const std::string longLine = " DCB 1" + [] {
    std::string s;
    for (int i = 0; i < 124; ++i) s += ",2";
    return s;
  }() + " ,3";
  std::string keptBytes = "01";
  for (int i = 0; i < 124; ++i) keptBytes += " 02";
  const std::vector<std::string> cut = {errorIn(1, "long.inc", "Line too long, cut at 255 characters")};
  const RunCase cases[] = {
      // LF, CR and CR LF lines; the mark is no part of the label X; Ctrl-Z
      // ends mixed.inc only; a last line without a line end.
      {"line ends, Ctrl-Z and a byte order mark",
       {{"prog.asm", " INCLUDE mixed.inc\r\n DCB 6\r\n INCLUDE last.inc\r\n DCB 8\r\n"},
        {"mixed.inc", bom + "X DCB 1\n DCB 2\r DCB 3\r\n\r\n DCB 4\x1A DCB 5\r\n"},
        {"last.inc", " DCB 7"}},
       "",
       {"-$", "prog"},
       0,
       withLabels(outputsOf("prog.", logOf(10, 1, {}, {}, "008000-008007"), "01 02 03 04 06 07 08"), "prog.lab",
                  labelLine("X", "0008000")),
       ""},
      {"a long line",
       {{"prog.asm", " INCLUDE long.inc\r\n NOP\r\n"}, {"long.inc", longLine + "\r\n"}},
       "",
       {"prog"},
       1,
       outputsOf("prog.", logOf(3, 0, cut, cut, "008000-00807E"), keptBytes + " EA"),
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

// The INCLUDE line is listed with its location and no bytes, then the lines
// of the file with their numbers in it.
TEST(Include, Listing) {
  const Files inputs = {{"prog.asm", " NOP\r\n INCLUDE in.inc ; the data\r\n NOP\r\n"}, {"in.inc", "X DCB 1\r\n\r\n"}};
  const std::string listing = listingLine(1, "008000", "EA", "", "NOP", "") +
                              listingLine(2, "008001", "", "", "INCLUDE", "in.inc", " the data") +
                              listingLine(1, "008001", "01", "X", "DCB", "1") +
                              listingLine(2, "008002", "", "", "", "") + listingLine(3, "008002", "EA", "", "NOP", "");
  const std::string numbers = "     1 008000\r\n     2 008001\r\n     1 008001\r\n     2 008002\r\n     3 008002\r\n";
  auto screen = [](const std::string& pass2Lines) {
    return "Pass 0" + summary(5, 0, 0) + "Pass 1" + summary(5, 0, 1) + "Pass 2" + pass2Lines + summary(5, 0, 1) +
           "008000-008003\r\n\r\n";
  };
  const std::string log = logOf(5, 1, {}, {}, "008000-008003");
  Files saved = outputsOf("prog.", log, "EA 01 EA");
  saved["prog.lst"] = listing;
  const RunCase cases[] = {
      {"-l#", inputs, "", {"-l#", "prog"}, 0, saved, screen(numbers)},
      {"-s", inputs, "", {"-s", "prog"}, 0, outputsOf("prog.", log, "EA 01 EA"), screen(listing)},
  };
  for (const RunCase& c : cases) checkRun(c);
}

// A pipe and a device are no source files: neither is opened, so no read
// waits for a writer or runs without end.
TEST(Include, PipesAndDevicesAreNotRead) {
  TempDir dir;
  const std::string source = " INCLUDE pipe\r\n INCLUDE /dev/zero\r\n NOP\r\n";
  dir.write("prog.asm", source);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  RunResult r = runQuorbel(dir.path(), {"-k", "prog"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> errors = {errorAt(1, kCannotOpen + "pipe"), errorAt(2, kCannotOpen + "/dev/zero")};
  Files expected = outputsOf("prog.", logOf(3, 0, errors, errors, "008000-008001"), "EA");
  expected["prog.asm"] = source;
  EXPECT_EQ(filesBelow(dir.path()), expected);
}

// A file that opens but cannot be read stops the run as a failed read of the
// file opened.
TEST(Include, ReadFailureIsFatal) {
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  TempDir dir;
  dir.write("prog.asm", " NOP\r\n INCLUDE /proc/self/mem\r\n");
  RunResult r = runQuorbel(dir.path(), {"prog"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(errorLine(r), "QUORBEL: cannot read /proc/self/mem: Input/output error");
  EXPECT_EQ(r.out, kBanner + "Pass 0");
  // The stop puts no output in place.
  Files found = filesBelow(dir.path());
  EXPECT_EQ(found.size(), 1u) << "prog.asm only";
}

}  // namespace
