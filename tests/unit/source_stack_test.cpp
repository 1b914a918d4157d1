// The input stack: lines come from the top frame, a frame that ends is seen
// to end and, popped, the one below goes on, and where() tells the line
// being processed, counted in its own frame; a macro expansion is a frame
// whose lines are told at the call's line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/source_stack.h"
#include "support/test_support.h"

namespace {

struct Read {
  std::string line;
  int depth;
  std::string name;
  int32_t number;
};

// The next line, popping the frames that end on the way.
Read next(SourceStack& input) {
  std::string_view line;
  while (!input.readLine(line)) {
    if (input.atEnd()) return {"<end>", -2, "", 0};
    input.pop();
  }
  const SourceLocation& at = input.where();
  return {std::string(line), at.depth, std::string(at.name), at.line};
}

void expectRead(SourceStack& input, const Read& expected) {
  Read got = next(input);
  EXPECT_EQ(got.line, expected.line);
  EXPECT_EQ(got.depth, expected.depth) << expected.line;
  EXPECT_EQ(got.name, expected.name) << expected.line;
  EXPECT_EQ(got.number, expected.number) << expected.line;
}

void push(SourceStack& input, const TempDir& dir, const std::string& name) {
  SourceReader& reader = input.nextReader();
  ASSERT_TRUE(reader.open(dir.file(name)));
  ASSERT_FALSE(input.isBeingRead(reader));
  input.pushFile(name);
}

TEST(SourceStack, FramesNestAndEachCountsItsOwnLines) {
  TempDir dir;
  dir.write("src.asm", "A\r\nB\r\nC");
  dir.write("one.inc", "X\nY\n");
  dir.write("two.inc", "Z\r");
  dir.write("empty.inc", "");
  SourceStack input;
  EXPECT_EQ(input.where().depth, -1);  // no line read yet
  FileIdentity noted;
  ASSERT_TRUE(input.openSource(dir.file("src.asm"), noted, true));
  expectRead(input, {"A", 0, dir.file("src.asm"), 1});
  push(input, dir, "one.inc");
  // The INCLUDE line is still the line being processed.
  EXPECT_EQ(input.where().depth, 0);
  EXPECT_EQ(input.where().line, 1);
  EXPECT_EQ(input.includeDepth(), 1);
  expectRead(input, {"X", 1, "one.inc", 1});
  EXPECT_EQ(input.where().path, dir.file("one.inc"));
  push(input, dir, "two.inc");
  expectRead(input, {"Z", 2, "two.inc", 1});
  push(input, dir, "empty.inc");  // ends at once: the frame below goes on
  expectRead(input, {"Y", 1, "one.inc", 2});
  expectRead(input, {"B", 0, dir.file("src.asm"), 2});
  expectRead(input, {"C", 0, dir.file("src.asm"), 3});
  EXPECT_EQ(next(input).line, "<end>");
  EXPECT_EQ(input.includeDepth(), 0);
  EXPECT_EQ(next(input).line, "<end>");
}

TEST(SourceStack, AMacroFrameGivesItsBodyAtTheCallsLine) {
  TempDir dir;
  dir.write("src.asm", "A\nCALL\nB\n");
  SourceStack input;
  FileIdentity noted;
  ASSERT_TRUE(input.openSource(dir.file("src.asm"), noted, true));
  expectRead(input, {"A", 0, dir.file("src.asm"), 1});
  expectRead(input, {"CALL", 0, dir.file("src.asm"), 2});
  MacroDefinition inner{"Inner", "INNER", {"V"}, {R"( DB \\V+\@)"}};
  MacroDefinition outer{"Outer", "OUTER", {"X", "XY"}, {R"( LDA #\XY)", R"( STA \X,\2 \\ \Z)", R"(END\)"}};
  input.pushMacro(outer, {"1", "2"}, 7, " Outer 1, 2", true, 0);
  EXPECT_EQ(input.macroDepth(), 1);
  EXPECT_EQ(input.includeDepth(), 0);
  std::string_view line;
  ASSERT_TRUE(input.readLine(line));
  EXPECT_EQ(line, " LDA #2");  // the longest parameter that matches
  const SourceLocation& at = input.where();
  EXPECT_EQ(at.line, 2);
  EXPECT_EQ(at.depth, 0);
  EXPECT_EQ(at.macroName, "Outer");
  EXPECT_EQ(at.macroLine, 1);
  EXPECT_EQ(at.expansion, 7);
  EXPECT_EQ(at.callLine, " Outer 1, 2");
  ASSERT_TRUE(input.readLine(line));
  EXPECT_EQ(line, R"( STA 1,2 \ \Z)");
  // A call inside the expansion keeps the outermost call's line.
  input.pushMacro(inner, {"9"}, 8, " Inner 9", false, 0);
  ASSERT_TRUE(input.readLine(line));
  EXPECT_EQ(line, R"( DB \V+8)");
  EXPECT_EQ(input.where().macroName, "Inner");
  EXPECT_EQ(input.where().macroLine, 1);
  EXPECT_EQ(input.where().line, 2);
  EXPECT_EQ(input.where().callLine, " Outer 1, 2");
  EXPECT_FALSE(input.readLine(line));  // the inner expansion ends
  input.pop();
  ASSERT_TRUE(input.readLine(line));
  EXPECT_EQ(line, R"(END\)");
  EXPECT_EQ(input.where().macroLine, 3);
  EXPECT_FALSE(input.readLine(line));
  input.pop();
  expectRead(input, {"B", 0, dir.file("src.asm"), 3});
  EXPECT_EQ(input.where().macroLine, 0);
  EXPECT_EQ(input.where().macroName, "");
}

TEST(SourceStack, AFileBeingReadIsKnownByItsIdentity) {
  TempDir dir;
  dir.write("src.asm", "A\r\n");
  dir.write("one.inc", "X\r\n");
  dir.write("other.inc", "Y\r\n");
  SourceStack input;
  FileIdentity noted;
  ASSERT_TRUE(input.openSource(dir.file("src.asm"), noted, true));
  push(input, dir, "one.inc");
  for (const char* name : {"src.asm", "one.inc", "other.inc"}) {
    SourceReader probe;
    ASSERT_TRUE(probe.open(dir.file(name)));
    EXPECT_EQ(input.isBeingRead(probe), std::string(name) != "other.inc") << name;
    probe.close();
  }
  input.pop();
  SourceReader probe;
  ASSERT_TRUE(probe.open(dir.file("one.inc")));
  EXPECT_FALSE(input.isBeingRead(probe));  // popped: no longer read
  probe.close();
}

TEST(SourceStack, ALineGivenWithoutAFileHasTheNumberSet) {
  SourceStack input;
  input.setLineNumber(42);
  EXPECT_EQ(input.where().depth, -1);
  EXPECT_EQ(input.where().line, 42);
  std::string_view line;
  EXPECT_FALSE(input.readLine(line));
  EXPECT_EQ(input.includeDepth(), 0);
}

}  // namespace
