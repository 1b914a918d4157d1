// Option E: pass 2's messages on standard error as FILE:LINE:COLUMN lines,
// the column of each field rule, files included from other folders, source
// paths, and the screen without the message lines while the error log stays
// as it is without the option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Each case is assembled twice by checkCase, once without the option and once with it, and the
// first run's screen, status and error log serve as the expectation for the second. Only the text
// on standard error is spelled out by hand. The two table tests feed their cases through that
// comparison; the last test checks its runs directly, because its sources are not named prog.asm.
struct EditorCase {
  std::string name;
  Files inputs;
  std::vector<std::string> args;
  std::string stderrText;  // every line, LF ends
};

// The screen with option E is the screen without it less the message lines,
// and the error log is the same as without it.
void checkCase(const EditorCase& c) {
  SCOPED_TRACE(c.name);
  // Separate folders keep the outputs of one run from being overwritten or read by the other.
  TempDir plain, editor;
  for (const auto& [name, content] : c.inputs) {
    for (const TempDir* dir : {&plain, &editor}) {
      // An input such as lib/part.inc needs its folder before it can be written; for a plain name
      // the parent is the existing scratch folder.
      std::filesystem::create_directories(std::filesystem::path(dir->file(name)).parent_path());
      dir->write(name, content);
    }
  }
  std::vector<std::string> plainArgs;
  // Only the exact lower-case spelling is dropped, so a case given with "-E" would run with the
  // option both times.
  for (const std::string& a : c.args)
    if (a != "-e") plainArgs.push_back(a);
  RunResult without = runQuorbel(plain.path(), plainArgs);
  RunResult with = runQuorbel(editor.path(), c.args);
  EXPECT_EQ(with.err, c.stderrText);
  EXPECT_EQ(with.status, without.status);
  std::string screen;
  for (const std::string& line : crlfLines(without.out)) {
    // A line that is wholly a message becomes the marker \x01 and is skipped with its line end. An
    // empty string would not do as marker, since a blank screen line has to be kept.
    std::string rest = line;
    // "Pass 2ERROR in line ..." keeps its "Pass 2".
    for (const char* kind : {"ERROR in line ", "WARNING in line "}) {
      size_t at = rest.find(kind);
      if (at != std::string::npos) rest = rest.substr(0, at);
      if (at == 0) rest = "\x01";
    }
    if (rest == "\x01") continue;
    screen += rest;
    if (rest.rfind("Pass ", 0) != 0 || rest.find(':') != std::string::npos) screen += "\r\n";
  }
  EXPECT_EQ(with.out, screen);
  EXPECT_EQ(editor.read("prog.err"), plain.read("prog.err"));
}

TEST(EditorMessages, ColumnOfEachFieldRule) {
  // The text is 6 + 260 + 2 = 268 characters, so the cut at 255 falls within the spaces and drops
  // ",2".
  const std::string longLine = " DCB 1" + std::string(260, ' ') + ",2\r\n";
  // Columns count from 1 and a tab counts as one: in "here\tLDA\tmissing" the operand is at 4 + 1
  // + 3 + 1 + 1 = 10. In "label value changed", LDA ZP shrinks from 3 bytes to 2, so FWD moves
  // from 5 bytes after the start to 4.
  const EditorCase cases[] = {
      {"operand",
       {{"prog.asm", " NOP\r\n LDA missing\r\n"}},
       {"-e", "prog.asm"},
       "prog.asm:2:6: error: Undefined label in MISSING\n"},
      {"operand after a label and a tab",
       {{"prog.asm", "here\tLDA\tmissing ; note\r\n"}},
       {"-e", "prog.asm"},
       "prog.asm:1:10: error: Undefined label in MISSING\n"},
      {"instruction word first",
       {{"prog.asm", "LDA   missing\r\n"}},
       {"-e", "prog.asm"},
       "prog.asm:1:7: error: Undefined label in MISSING\n"},
      {"operation without an operand",
       {{"prog.asm", "top   LDA\r\n"}},
       {"-e", "prog.asm"},
       "prog.asm:1:7: error: No operand\nprog.asm:1:7: error: Illegal addressing mode\n"},
      {"unknown operator",
       {{"prog.asm", "top  FOOBAR 1\r\n"}},
       {"-e", "prog.asm"},
       "prog.asm:1:6: error: Unknown operator\n"},
      {"duplicate label",
       {{"prog.asm", "top NOP\r\n  NOP\r\ntop: NOP\r\n"}},
       {"-e", "prog.asm"},
       "prog.asm:3:1: error: Duplicate label top:\n"},
      {"label value changed",
       {{"prog.asm", " BRA FWD\r\n LDA ZP\r\nFWD NOP\r\nZP EQU $10\r\n"}},
       {"-e", "prog.asm"},
       "prog.asm:2:6: warning: Statement size changed between passes, from 3 to 2 bytes\n"
       "prog.asm:3:1: error: Label value changed between passes FWD\n"},
      {"line too long",
       {{"prog.asm", longLine}},
       {"-e", "prog.asm"},
       "prog.asm:1:1: error: Line too long, cut at 255 characters\n"},
      {"warnings and a misspelt instruction",
       {{"prog.asm", "\tREP #$10\r\n\tLDX #0\r\nTXSS\r\n"}},
       {"-e", "prog.asm"},
       "prog.asm:2:6: warning: Immediate is 8 bits, but X and Y are 16 bits\n"
       "prog.asm:3:1: warning: Label looks like a misspelt instruction TXSS\n"},
      {"no message", {{"prog.asm", " NOP\r\n"}}, {"-e", "prog.asm"}, ""},
  };
  for (const EditorCase& c : cases) checkCase(c);
}

TEST(EditorMessages, Paths) {
  const EditorCase cases[] = {
      {"a file included from a folder",
       {{"prog.asm", " NOP\r\n INCLUDE lib/part.inc\r\n LDA gone\r\n"}, {"lib/part.inc", " LDX nowhere\r\n"}},
       {"-e", "prog.asm"},
       "lib/part.inc:1:6: error: Undefined label in NOWHERE\nprog.asm:3:6: error: Undefined label in GONE\n"},
      {"options after the source name",
       {{"prog.asm", " LDA gone\r\n"}},
       {"prog", "-e"},
       "prog.asm:1:6: error: Undefined label in GONE\n"},
  };
  for (const EditorCase& c : cases) checkCase(c);
}

TEST(EditorMessages, SourceInAnotherFolderAndMissingSource) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("src"));
  dir.write("src/game.asm", " INCLUDE regs.inc\r\n LDA gone\r\n");
  dir.write("src/regs.inc", " JMP away\r\n");
  // The upper-case option works too, and regs.inc is found beside game.asm although the run starts
  // one folder higher.
  RunResult r = runQuorbel(dir.path(), {"-E", "src/game"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "src/regs.inc:1:6: error: Undefined label in AWAY\n"
            "src/game.asm:2:6: error: Undefined label in GONE\n");

  RunResult missing = runQuorbel(dir.path(), {"-e", "nothing"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "nothing.asm:0:1: error: Unable to read source file\n");
  EXPECT_EQ(missing.out.find("ERROR in line"), std::string::npos);
  EXPECT_NE(dir.read("nothing.err").find("ERROR in line 0: Unable to read source file"), std::string::npos);
}

}  // namespace
