// Runs that once looked like success while the user's work failed: the exit
// status after errors, output names of sources in other folders, the command
// line without a source name or with the options last, BIN files beside the
// source, lines that lose code at the 255-character cut, operation words that
// nothing takes, and a byte order mark. Every case checks the whole folder
// after the run: the inputs unchanged and every output file's content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kUnknown = "Unknown operator";
const std::string kTooLong = "Line too long, cut at 255 characters";

std::string errorAt(int line, const std::string& message) {
  return "ERROR in line " + std::to_string(line) + ": " + message;
}

// A listing line: number in 6 columns, location, the bytes in 12 columns
// from column 16, label in 16 from column 30, operation in 7, operand in 16.
std::string listingLine(int number, const std::string& location, const std::string& bytes, const std::string& label,
                        const std::string& operation, const std::string& operand) {
  auto pad = [](std::string s, size_t width) {
    if (s.size() < width) s.resize(width, ' ');
    return s;
  };
  std::string n = std::to_string(number);
  return std::string(6 - n.size(), ' ') + n + " " + location + "  " + pad(bytes, 12) + "  " + pad(label, 16) +
         pad(operation, 7) + pad(operand, 16) + "\r\n";
}

// The three files of every completed run under a prefix.
Files outputsOf(const std::string& prefix, const std::string& log, const std::string& hexBytes, int origin = 0x8000) {
  std::string object = objectOf(hexBytes, Header{.origin = origin});
  return {{prefix + "err", log}, {prefix + "obj", object}, {prefix + "smc", imageOf(object)}};
}

TEST(UserFailures, ExitStatusAfterErrors) {
  const std::string undefined = errorAt(1, "Undefined label in MISSING");
  const std::string tooLarge = errorAt(1, "Data size too large, truncating");
  const RunCase cases[] = {
      {"no error",
       {{"prog.asm", " NOP\r\n"}},
       "",
       {"prog"},
       0,
       outputsOf("prog.", logOf(1, 0, {}, {}, "008000-008001"), "EA"),
       ""},
      {"an error in pass 2 only",
       {{"prog.asm", " DCW MISSING\r\n"}},
       "",
       {"prog"},
       1,
       outputsOf("prog.", logOf(1, 0, {}, {undefined}, "008000-008002"), "00 00"),
       ""},
      {"an error in passes 1 and 2",
       {{"prog.asm", " DCB 300\r\n"}},
       "",
       {"prog"},
       1,
       outputsOf("prog.", logOf(1, 0, {tooLarge}, {tooLarge}, "008000-008001"), "2C"),
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

TEST(UserFailures, OutputNamesComeFromTheFileName) {
  const std::string log = logOf(1, 0, {}, {}, "008000-008001");
  const RunCase cases[] = {
      {"./game.asm", {{"game.asm", " NOP\r\n"}}, "", {"./game.asm"}, 0, outputsOf("game.", log, "EA"), ""},
      {"../x/game.asm", {{"x/game.asm", " NOP\r\n"}}, "run", {"../x/game.asm"}, 0, outputsOf("x/game.", log, "EA"), ""},
      {"v1.2/game reads v1.2/game.asm",
       {{"v1.2/game.asm", " NOP\r\n"}},
       "",
       {"v1.2/game"},
       0,
       outputsOf("v1.2/game.", log, "EA"),
       ""},
      {"an absolute path",
       {{"abs/game.asm", " NOP\r\n"}},
       "run",
       {"@/abs/game.asm"},
       0,
       outputsOf("abs/game.", log, "EA"),
       ""},
      {"an absolute path without an extension",
       {{"abs/game.asm", " NOP\r\n"}},
       "run",
       {"@/abs/game"},
       0,
       outputsOf("abs/game.", log, "EA"),
       ""},
      // On this system the backslashes are part of one file name.
      {"C:\\WORK.V2\\GAME.ASM",
       {{"C:\\WORK.V2\\GAME.ASM", " NOP\r\n"}},
       "",
       {"C:\\WORK.V2\\GAME.ASM"},
       0,
       outputsOf("C:\\WORK.V2\\GAME.", log, "EA"),
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

TEST(UserFailures, CommandLine) {
  const std::string source = "START NOP\r\n";
  const std::string log = logOf(1, 1, {}, {}, "008000-008001");
  Files withListing = outputsOf("game.", log, "EA");
  withListing["game.lst"] = listingLine(1, "008000", "EA", "START", "NOP", "");
  Files withLabels = outputsOf("game.", log, "EA");
  withLabels["game.lab"] = labelLine("START", "0008000");
  Files withBoth = withListing;
  withBoth["game.lab"] = labelLine("START", "0008000");
  const RunCase cases[] = {
      {"options without a source name", {{".asm", source}}, "", {"-l"}, 1, {}, kUsage},
      {"an empty source name", {{".asm", source}}, "", {""}, 1, {}, kUsage},
      {"options and an empty source name", {{".asm", source}}, "", {"-l", ""}, 1, {}, kUsage},
      {"a slash word without a source name", {{".asm", source}}, "", {"/L"}, 1, {}, kUsage},
      {"options after the source name", {{"game.asm", source}}, "", {"game.asm", "-l"}, 0, withListing, ""},
      {"options after a source name without extension", {{"game.asm", source}}, "", {"game", "-$"}, 0, withLabels, ""},
      {"options words in every place", {{"game.asm", source}}, "", {"-l", "game", "-$"}, 0, withBoth, ""},
      {"a slash word without another slash or a dot", {{"game.asm", source}}, "", {"/$", "game"}, 0, withLabels, ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

TEST(UserFailures, BinBesideTheSource) {
  const std::string source = " BIN font.bin\r\n NOP\r\n";
  const std::string log = logOf(2, 0, {}, {}, "008000-008004");
  const std::string missing = errorAt(1, "Error reading binary file font.bin");
  const RunCase cases[] = {
      {"in the source's folder",
       {{"msg/msg.asm", source}, {"msg/font.bin", "abc"}},
       "",
       {"msg/msg.asm"},
       0,
       outputsOf("msg/msg.", log, "61 62 63 EA"),
       ""},
      {"upper case in the source's folder",
       {{"msg/msg.asm", source}, {"msg/FONT.BIN", "abc"}},
       "",
       {"msg/msg"},
       0,
       outputsOf("msg/msg.", log, "61 62 63 EA"),
       ""},
      {"the current folder first",
       {{"msg/msg.asm", source}, {"msg/font.bin", "abc"}, {"font.bin", "xyz"}},
       "",
       {"msg/msg.asm"},
       0,
       outputsOf("msg/msg.", log, "78 79 7A EA"),
       ""},
      {"from a folder below",
       {{"msg/msg.asm", source}, {"msg/font.bin", "abc"}},
       "run",
       {"../msg/msg.asm"},
       0,
       outputsOf("msg/msg.", log, "61 62 63 EA"),
       ""},
      {"found nowhere",
       {{"msg/msg.asm", source}, {"other/font.bin", "abc"}},
       "",
       {"msg/msg.asm"},
       1,
       outputsOf("msg/msg.", logOf(2, 0, {missing}, {missing}, "008000-008001"), "EA"),
       ""},
      // A name that begins with a backslash is not looked up in the folder.
      {"a name that begins with a backslash",
       {{"msg/msg.asm", " BIN \\font.bin\r\n NOP\r\n"}, {"msg/\\font.bin", "abc"}, {"msg/\\FONT.BIN", "abc"}},
       "",
       {"msg/msg.asm"},
       1,
       outputsOf("msg/msg.",
                 logOf(2, 0, {errorAt(1, "Error reading binary file \\font.bin")},
                       {errorAt(1, "Error reading binary file \\font.bin")}, "008000-008001"),
                 "EA"),
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(UserFailures, LongLines) {
  // " DCB " and 125 items "1,": the 255th character is the last "1", so the
  // kept statement holds 125 bytes of 1.
  const std::string dcb125 = " DCB " + repeat("1,", 124) + "1";
  ASSERT_EQ(dcb125.size(), 254u);
  const std::string kept = dcb125 + "1";  // 255 characters: the last item is 11
  const std::string keptBytes = repeat("01 ", 124) + "0B";
  // A label, 30 tabs (240 spaces) and 7 spaces put "DCB 1,2" at characters
  // 249 to 255 once the tabs are expanded.
  const std::string tabbed = "L" + std::string(30, '\t') + std::string(7, ' ') + "DCB 1,2";
  const std::string quoted = " DCB \"a;bc\"" + repeat(",1", 122);
  ASSERT_EQ(quoted.size(), 255u);
  const std::string tooLong = errorAt(1, kTooLong);
  auto run = [&](const char* name, const std::string& line, bool reported, const std::string& bytes, int labels = 0) {
    int size = static_cast<int>((bytes.size() + 1) / 3);
    char range[16];
    std::snprintf(range, sizeof range, "008000-%06X", 0x8000 + size + 1);
    std::vector<std::string> errors;
    if (reported) errors.push_back(tooLong);
    return RunCase{name,
                   {{"prog.asm", line + "\r\n NOP\r\n"}},
                   "",
                   {"prog"},
                   reported ? 1 : 0,
                   outputsOf("prog.", logOf(2, labels, errors, errors, range), bytes + " EA"),
                   ""};
  };
  const RunCase cases[] = {
      run("255 characters", kept, false, keptBytes),
      run("code beyond 255", kept + ",2,3", true, keptBytes),
      run("one more digit beyond 255", kept + "1", true, keptBytes),
      run("a comment beyond 255", kept + " ; " + std::string(300, 'c'), false, keptBytes),
      run("a comment mark beyond 255", kept + ";,2,3", false, keptBytes),
      run("spaces beyond 255", kept + std::string(300, ' '), false, keptBytes),
      run("spaces and tabs beyond 255", kept + "  \t \t  ", false, keptBytes),
      // The ";" between quotes is no comment mark: the quoted text beyond 255
      // is part of the statement.
      run("a quoted semicolon before the cut", quoted + ",2", true, "61 3B 62 63 " + repeat("01 ", 121) + "01"),
      // Tabs that push code beyond 255.
      run("tabs before the cut", tabbed, false, "01 02", 1),
      run("tabs that push code beyond 255", tabbed + ",3", true, "01 02", 1),
      run("tabs that push a comment beyond 255", tabbed + " ; c", false, "01 02", 1),
      run("tabs that push tabs beyond 255", tabbed + "\t\t", false, "01 02", 1),
  };
  for (const RunCase& c : cases) checkRun(c);

  // The source is read in blocks of 65536 bytes: a long line whose kept part,
  // or whose lost part, runs across the end of a block.
  auto acrossBlocks = [&](const char* name, size_t lineStart, const std::string& line, bool reported) {
    std::string source = ";" + std::string(lineStart - 3, 'x') + "\r\n" + line + "\r\n NOP\r\n";
    std::vector<std::string> errors;
    if (reported) errors.push_back(errorAt(2, kTooLong));
    return RunCase{name,
                   {{"prog.asm", source}},
                   "",
                   {"prog"},
                   reported ? 1 : 0,
                   outputsOf("prog.", logOf(3, 0, errors, errors, "008000-00807E"), keptBytes + " EA"),
                   ""};
  };
  const RunCase blockCases[] = {
      acrossBlocks("kept part across a block end", 65536 - 100, kept + ",2", true),
      acrossBlocks("lost code after a block end", 65536 - 300, kept + std::string(45, ' ') + ",2", true),
      acrossBlocks("lost spaces across a block end", 65536 - 300, kept + std::string(500, ' '), false),
      acrossBlocks("a lost comment across a block end", 65536 - 300, kept + " ;" + std::string(500, ','), false),
  };
  for (const RunCase& c : blockCases) checkRun(c);
}

TEST(UserFailures, OperationWordsThatNothingTakes) {
  // Each line is followed by " NOP"; the label file shows where each label
  // went and the object what each line placed.
  struct WordCase {
    const char* line;
    const char* label;  // the label that the line defines
    bool reported;
    const char* bytes;  // placed by the line
  };
  const WordCase words[] = {
      {"X FOOBAR", "X", true, ""},
      {"x LDAW #1", "X", true, ""},
      {"Z ABCD 1", "Z", true, ""},
      {" LDQ #1", "LDQ", true, ""},
      {" INCLUDES hw.asm", "INCLUDES", true, ""},
      {"LDA,W #1", "LDA,W", true, ""},
      // "1,2" has three characters: it reaches the instructions, which report
      // it and place the one byte 00.
      {"DB 1,2", "DB", true, "00"},
      {"X FOO", "X", true, "00"},
      {"ONLY", "ONLY", false, ""},
      {"ONLY:", "ONLY", false, ""},
  };
  for (const WordCase& w : words) {
    std::string bytes = std::string(w.bytes).empty() ? "EA" : std::string(w.bytes) + " EA";
    int size = static_cast<int>((bytes.size() + 1) / 3);
    char range[16];
    std::snprintf(range, sizeof range, "008000-%06X", 0x8000 + size);
    std::vector<std::string> errors;
    if (w.reported) errors.push_back(errorAt(1, kUnknown));
    Files outputs = outputsOf("prog.", logOf(2, 1, errors, errors, range), bytes);
    outputs["prog.lab"] = labelLine(w.label, "0008000");
    checkRun(RunCase{w.line,
                     {{"prog.asm", std::string(w.line) + "\r\n NOP\r\n"}},
                     "",
                     {"-$", "prog"},
                     w.reported ? 1 : 0,
                     outputs,
                     ""});
  }
}

// "ERROR in line N: " and the message cut at 255 characters, whatever the
// length of the name that it shows.
TEST(UserFailures, MessagesAreCutAt255) {
  const std::string name = "N" + std::string(249, 'a');  // " DCW " and the name: 255 characters
  const std::string message = ("Undefined label in " + std::string("N") + std::string(249, 'A')).substr(0, 255);
  checkRun(RunCase{"undefined 250-character name",
                   {{"prog.asm", " DCW " + name + "\r\n"}},
                   "",
                   {"prog"},
                   1,
                   outputsOf("prog.", logOf(1, 0, {}, {errorAt(1, message)}, "008000-008002"), "00 00"),
                   ""});
}

TEST(UserFailures, ByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  Files labelled = outputsOf("prog.", logOf(2, 1, {}, {}, "008000-008003"), "EA 80 FD");
  labelled["prog.lab"] = labelLine("START", "0008000");
  const RunCase cases[] = {
      // The mark is no part of the first label.
      {"before a label", {{"prog.asm", bom + "START NOP\r\n BRA START\r\n"}}, "", {"-$", "prog"}, 0, labelled, ""},
      // Pass 0 reads the ORG of the first line.
      {"before the ORG of pass 0",
       {{"prog.asm", bom + "ORG $9000\r\n NOP\r\n"}},
       "",
       {"prog"},
       0,
       outputsOf("prog.", logOf(2, 0, {}, {}, "009000-009001"), "EA", 0x9000),
       ""},
      // Only at the start of the source: elsewhere the bytes are characters.
      {"on the second line",
       {{"prog.asm", " NOP\r\n" + bom + "X NOP\r\n"}},
       "",
       {"-$", "prog"},
       0,
       [&] {
         Files f = outputsOf("prog.", logOf(2, 1, {}, {}, "008000-008002"), "EA EA");
         f["prog.lab"] = labelLine(bom + "X", "0008001");
         return f;
       }(),
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

}  // namespace
