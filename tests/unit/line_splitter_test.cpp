// Cutting a source line into its label, operation, operand and comment
// fields, and reading the source text line by line.
#include <gtest/gtest.h>

#include <string>

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "driver/statement_processing.h"
#include "support/test_support.h"
#include "text/line_splitter.h"

namespace {

struct SplitCase {
  std::string line;
  const char* label;
  const char* operation;
  const char* operand;
  const char* comment;
};

void expectSplit(const SplitCase& c) {
  SCOPED_TRACE("line \"" + c.line + "\"");
  LineFields f;
  f.label = "stale";
  f.operation = "stale";
  f.operand = "stale";
  f.comment = "stale";
  splitLine(c.line, f);
  EXPECT_EQ(f.label.view(), c.label);
  EXPECT_EQ(f.operation.view(), c.operation);
  EXPECT_EQ(f.operand.view(), c.operand);
  EXPECT_EQ(f.comment.view(), c.comment);
  // Spans, when the line has them, are pieces of the line that hold the very
  // same fields.
  LineFields g;
  FieldSpans spans;
  splitLine(c.line, g.label, g.operation, g.operand, g.comment, spans);
  if (!spans.valid()) return;
  const char* expected[4] = {c.label, c.operation, c.operand, c.comment};
  for (int i = 0; i < 4; ++i) {
    ASSERT_LE(spans.offset[i] + spans.length[i], static_cast<int>(c.line.size())) << i;
    EXPECT_EQ(c.line.substr(spans.offset[i], spans.length[i]), expected[i]) << i;
  }
}

// Which lines pass 2 may put back together from pieces of the line, and
// which it must split again; the pieces hold the very fields. A line with
// tabs has them when no field holds a tab's spaces.
TEST(LineSplitter, SpansExistExactlyWhereEachFieldIsOnePieceOfTheLine) {
  const std::pair<std::string, bool> cases[] = {
      {"loop LDA #5 ; load", true},
      {"  LDA #$05", true},
      {"  ; only", true},
      {"NAM MY GAME", true},
      {"DCB 1, 2", false},
      {"DCB 1,2", true},
      {"NAM MY  GAME", false},
      {"LDA label ,X", false},
      {"\tLDA #1", true},
      {"X\tLDA #1", true},
      {"\tDCB\t1,2", true},
      {"\tDCB\t1,\t2", false},
      {"LOOP\tNOP\t;\tdone", false},  // the comment holds a tab's spaces
      {"DCB '\t'", false},
      {"LDA" + std::string(31, '\t') + "#1", true},   // 253 characters once expanded
      {"LDA" + std::string(32, '\t') + "#1", false},  // cut at 255
      {"INCLUDE part one.asm", true},
      {"", true},
      {"LDA", true},
  };
  for (const auto& [line, has] : cases) {
    LineFields f;
    FieldSpans spans;
    splitLine(line, f.label, f.operation, f.operand, f.comment, spans);
    EXPECT_EQ(spans.valid(), has) << line;
    if (!spans.valid()) continue;
    const Text* fields[4] = {&f.label, &f.operation, &f.operand, &f.comment};
    for (int i = 0; i < 4; ++i) {
      ASSERT_LE(spans.offset[i] + spans.length[i], static_cast<int>(line.size())) << line;
      EXPECT_EQ(line.substr(spans.offset[i], spans.length[i]), fields[i]->view()) << line << " field " << i;
    }
  }
}

TEST(LineSplitter, LabelOperationOperandComment) {
  const SplitCase cases[] = {
      {"LDA #$05", "", "LDA", "#$05", ""},
      {"loop LDA #5 ; load", "loop", "LDA", "#5", " load"},
      {"   START:", "START:", "", "", ""},
      {"X: LDA #1;c", "X:", "LDA", "#1", "c"},
      {"LABEL   NOP    ;   spaced  ", "LABEL", "NOP", "", "   spaced"},
      {"X ; c", "X", "", "", " c"},
      {"X = $10", "X", "=", "$10", ""},
      {"A EQU 5", "A", "EQU", "5", ""},
      {"T DCB 1, 2", "T", "DCB", "1, 2", ""},
      {"x LDA label, X", "x", "LDA", "label, X", ""},  // no space removed after a label
      {"LDAX #1", "LDAX", "#1", "", ""},
      {"ABC.D 1", "ABC.D", "1", "", ""},  // five characters, but ABC is no operation word
      {"LDA:W 1", "LDA:W", "1", "", ""},  // the fourth character must be "."
      {"LDA.WX 1", "LDA.WX", "1", "", ""},
  };
  for (const SplitCase& c : cases) expectSplit(c);
}

// Runs of spaces of every length up to 40 before and between the fields,
// at every place in a line, its end included (the splitter steps over
// sixteen at a time where that many lie before the end).
TEST(LineSplitter, RunsOfSpacesOfEveryLength) {
  for (size_t lead = 0; lead <= 40; ++lead) {
    for (size_t gap = 1; gap <= 40; ++gap) {
      for (size_t trail = 0; trail <= 20; trail += 20) {
        std::string s(lead, ' '), g(gap, ' '), t(trail, ' ');
        const std::string comment = g + "x", operand = "1," + g + "2";
        expectSplit({s + "LDA" + g + "#1" + t, "", "LDA", "#1", ""});
        expectSplit({s + "HERE" + g + "NOP" + g + ";" + g + "x" + t, "HERE", "NOP", "", comment.c_str()});
        expectSplit({"L" + g + "DCB" + g + operand + t, "L", "DCB", operand.c_str(), ""});
        expectSplit({s + "X" + g, "X", "", "", ""});
      }
    }
  }
}

TEST(LineSplitter, CommentOnlyAndEmptyLines) {
  const SplitCase cases[] = {
      {"; whole line", "", "", "", "whole line"},
      {"   ;   indented  ", "", "", "", "indented"},
      {";", "", "", "", ""},
      {"", "", "", "", ""},
      {" \t  \t ", "", "", "", ""},
  };
  for (const SplitCase& c : cases) expectSplit(c);
}

TEST(LineSplitter, FirstWordFromTheOperationTableIsTheOperation) {
  const SplitCase cases[] = {
      {"INC", "", "INC", "", ""},
      {"nop", "", "nop", "", ""},
      {"  LDA label, X", "", "LDA", "label,X", ""},  // the first space of the operand goes
      {"LDA 1 + 2", "", "LDA", "1+ 2", ""},          // and only that one
      {"LDA.L $123456", "", "LDA.L", "$123456", ""},
      {"lda.w $1234", "", "lda.w", "$1234", ""},
      {"ORG $8000", "", "ORG", "$8000", ""},
      {"EQU 5", "", "EQU", "5", ""},
      {"DCB 1,2", "", "DCB", "1,2", ""},
      {"INT $8000", "", "INT", "$8000", ""},
      // "DB" and "DW" have two letters and stay labels as the first word.
      {"DB 1,2", "DB", "1,2", "", ""},
      {"DW 1", "DW", "1", "", ""},
  };
  for (const SplitCase& c : cases) expectSplit(c);
}

TEST(LineSplitter, DcAndDsAsFirstWordKeepTheSpace) {
  const SplitCase cases[] = {
      {"DC.B 1, 2", "", "DC.B", "1, 2", ""}, {"DS 10", "", "DS", "10", ""}, {"DS.W 4", "", "DS.W", "4", ""},
      {"dc.b 1", "", "dc.b", "1", ""},       {"DC", "", "DC", "", ""},      {"ds 1 2 3", "", "ds", "1 2 3", ""},
      {"DC. 1", "DC.", "1", "", ""},      // three characters: a label
      {"DC.BX 1", "DC.BX", "1", "", ""},  // five characters: a label
  };
  for (const SplitCase& c : cases) expectSplit(c);
}

TEST(LineSplitter, TitleKeepsTheSpaceBetweenItsWords) {
  const SplitCase cases[] = {
      {"NAM MY GAME", "", "NAM", "MY GAME", ""},
      {"nam My Game ; title", "", "nam", "My Game", " title"},
      {"T NAM MY GAME", "T", "NAM", "MY GAME", ""},
      {"NAM GAME", "", "NAM", "GAME", ""},
      {"NAM", "", "NAM", "", ""},
  };
  for (const SplitCase& c : cases) expectSplit(c);
}

TEST(LineSplitter, QuotesHideCommentMarksAndSpaces) {
  const SplitCase cases[] = {
      {"DCB 'a;b' ; c", "", "DCB", "'a;b'", " c"},
      {"DCB \"a;b\" ; c", "", "DCB", "\"a;b\"", " c"},
      // The apostrophe turns the one quoted state off, the closing double
      // quote turns it on again: the ";" is no comment mark.
      {"DCB \"it's\" ; c", "", "DCB", "\"it's\" ; c", ""},
      {"DCB 'a b',1", "", "DCB", "'a b',1", ""},
      // A quoted space does not end the operation word...
      {"DB 'a b' 1", "DB", "'a b'", "1", ""},
      // ...but quotes do not protect the label.
      {"'a b' NOP", "'a", "b' NOP", "", ""},
      {"T DCB ';' ;x", "T", "DCB", "';'", "x"},
      // Quotes count for the comment mark from the start of the line.
      {"A'B ;c", "A'B", ";c", "", ""},
  };
  for (const SplitCase& c : cases) expectSplit(c);
}

TEST(LineSplitter, TabsBecomeEightSpaces) {
  const SplitCase cases[] = {
      {"\tLDA\t#1", "", "LDA", "#1", ""},
      {"LOOP\tNOP\t;\tdone", "LOOP", "NOP", "", "        done"},
      {"DCB '\t'", "", "DCB", "'        '", ""},
  };
  for (const SplitCase& c : cases) expectSplit(c);
}

TEST(LineSplitter, LongLinesStayWithin255Characters) {
  // A full line without ";" splits like a short one.
  std::string operand(249, 'B');
  expectSplit({"X LDA " + operand, "X", "LDA", operand.c_str(), ""});
  // A ";" as the last of 255 characters is still found.
  std::string body(253, 'C');
  expectSplit({"Y" + body + ";", ("Y" + body).c_str(), "", "", ""});
  // Tabs that grow the line beyond 255 characters lose what lies beyond:
  // 3 + 31 * 8 + 6 = 257 characters, the last two are cut.
  expectSplit({"LDA" + std::string(31, '\t') + "#12345", "", "LDA", "#123", ""});
}

// Where the expansion of tabs reaches 255 characters: in a run of plain
// characters or inside a tab; whether what is lost beyond held code.
TEST(LineSplitter, TabExpansionCutsAt255Characters) {
  const std::string lead = "LDA" + std::string(31, '\t');  // 251 characters once expanded
  struct Case {
    std::string line;
    const char* operand;
    bool lost;
  };
  const Case cases[] = {
      {lead + "#123", "#123", false},     // exactly 255
      {lead + "#1234", "#123", true},     // one character beyond
      {lead + "#123 ;c", "#123", false},  // only blanks and the comment beyond
      {lead + "\t#1", "", true},          // a tab that reaches 255 itself
      {lead + "\t  ;c", "", false},
      {lead + "\t", "", false},
      {"X\t" + std::string(246, 'B') + "\tC", "", true},  // a run that reaches 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LineFields f;
    EXPECT_EQ(splitLine(c.line, f), c.lost);
    EXPECT_EQ(f.operand.view(), c.operand);
  }
}

TEST(LineSplitter, ReadFieldsSetsTheStatementFieldsAndKeysOfTheState) {
  AssemblerFixture fx;
  readFields("loop: lda #5 ; load");
  EXPECT_EQ(state.line.labelField.view(), "loop:");
  EXPECT_EQ(state.line.operationField.view(), "lda");
  EXPECT_EQ(state.line.operandField.view(), "#5");
  EXPECT_EQ(state.line.commentField.view(), " load");
  EXPECT_EQ(state.line.labelKey.view(), "LOOP");
  EXPECT_EQ(state.line.operationKey.view(), "LDA");
  readFields("; only");
  EXPECT_EQ(state.line.labelKey.view(), "");
  EXPECT_EQ(state.line.labelField.view(), "");
  EXPECT_EQ(state.line.operationField.view(), "");
  EXPECT_EQ(state.line.operandField.view(), "");
  EXPECT_EQ(state.line.commentField.view(), "only");
}

TEST(LineSplitter, TitleOfTheRomImageKeepsItsSpace) {
  const char* sources[] = {"NAM MY GAME\r\n NOP\r\n", "T NAM MY GAME\r\n NOP\r\n"};
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    TempDir dir;
    dir.write("game.asm", source);
    RunResult r = runQuorbel(dir.path(), {"game.asm"});
    ASSERT_EQ(r.status, 0);
    std::string rom = dir.read("game.smc");
    ASSERT_GE(rom.size(), 512u + 0x7FC0 + 21);
    EXPECT_EQ(rom.substr(512 + 0x7FC0, 21), "MY GAME" + std::string(13, ' ') + "0");
  }
}

// The lines that SourceReader gives for a file's content.
std::vector<std::string> readLines(const std::string& content) {
  TempDir dir;
  dir.write("src.asm", content);
  static SourceReader reader;  // large buffer: keep it off the stack
  std::vector<std::string> lines;
  if (!reader.open(dir.file("src.asm"))) {
    ADD_FAILURE() << "cannot open the source";
    return lines;
  }
  Text line;
  while (reader.readLine(line)) lines.emplace_back(line.view());
  reader.close();
  return lines;
}

TEST(SourceReading, LineEndsEndOfTextAndLongLines) {
  using Lines = std::vector<std::string>;
  std::string longLine;
  for (int i = 0; i < 300; ++i) longLine.push_back(static_cast<char>('A' + i % 26));
  // CR as the last byte of one 64 KB block and LF as the first of the next
  // are one line end; so are long lines that straddle it.
  std::string straddling;
  Lines straddlingLines;
  while (straddling.size() + 100 <= 65535 - 300) {
    straddling += std::string(98, 'x') + "\r\n";
    straddlingLines.push_back(std::string(98, 'x'));
  }
  straddling += std::string(65535 - straddling.size(), 'y');  // 300 to 399 of them, up to offset 65534
  straddling += "\r\nZ\r\n";                                  // CR at 65535, LF at 65536
  straddlingLines.push_back(std::string(255, 'y'));           // the long "y" line, cut
  straddlingLines.push_back("Z");
  const struct {
    const char* name;
    std::string content;
    Lines lines;
  } cases[] = {
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"LF alone and CR alone", "A\nB\rC", {"A", "B", "C"}},
      {"empty lines", "A\r\n\r\n\n\rB", {"A", "", "", "", "B"}},
      {"LF CR is two line ends", "A\n\rB", {"A", "", "B"}},
      {"no line end at the end", "A\r\nB", {"A", "B"}},
      {"empty file", "", {}},
      {"character 26 ends the text",
       "A\r\nB\x1A"
       "C\r\nD\r\n",
       {"A", "B"}},
      {"character 26 at a line start",
       "A\r\n\x1A"
       "B",
       {"A"}},
      {"NUL is an ordinary character", std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},
      {"a line is cut at 255 characters", longLine + "\r\nNEXT\r\n", {longLine.substr(0, 255), "NEXT"}},
      {"255 characters are kept whole, 256 are cut",
       longLine.substr(0, 255) + "\r\n" + longLine.substr(0, 256) + "\nEND",
       {longLine.substr(0, 255), longLine.substr(0, 255), "END"}},
      {"line ends that straddle the read buffer", straddling, straddlingLines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readLines(c.content), c.lines);
  }
}

}  // namespace
