// Whole runs of the assembler on instruction sources: every mnemonic to its
// object bytes, and operand widths that settle differently in the two passes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "encoder/operation_table.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> errorLines(const std::string& log) {
  std::vector<std::string> errors;
  for (const std::string& line : crlfLines(log)) {
    size_t p = line.find("ERROR in line ");
    if (p != std::string::npos) errors.push_back(line.substr(p));
  }
  return errors;
}

// A statement of the fixture: its text and the bytes written in its comment.
struct FixtureLine {
  std::string text;
  std::string operation;
  std::string bytes;
};

std::vector<FixtureLine> codeLines(const std::string& source) {
  std::vector<FixtureLine> lines;
  std::stringstream in(source);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t semicolon = line.find(';');
    if (semicolon == std::string::npos || semicolon == 0) continue;
    std::string statement = line.substr(0, semicolon);
    std::stringstream words(statement);
    std::string first, second;
    words >> first >> second;
    // A line that starts with a blank has no label.
    std::string operation = statement[0] == ' ' ? first : second;
    lines.push_back({statement, operation, bytesOf(line.substr(semicolon + 1))});
  }
  return lines;
}

TEST(InstructionsEndToEnd, EveryMnemonicAssemblesToItsBytes) {
  std::string source = readFixture("instructions/every_mnemonic.asm");
  ASSERT_FALSE(source.empty());
  std::vector<FixtureLine> lines = codeLines(source);

  // The fixture uses every instruction of the operation table.
  std::set<std::string> used;
  for (const FixtureLine& l : lines) used.insert(l.operation.substr(0, 3));
  for (int i = 0; i < OperationTable::kSize; ++i) {
    if (OperationTable::group[i] == OperationGroup::directiveWord) continue;
    EXPECT_TRUE(used.count(OperationTable::mnemonic[i])) << OperationTable::mnemonic[i] << " is not used";
  }

  TempDir dir;
  dir.write("every.asm", source);
  RunResult r = runQuorbel(dir.path(), {"every.asm"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(errorLines(dir.read("every.err")), std::vector<std::string>{});
  std::string object = dir.read("every.obj");
  size_t offset = 0;
  for (const FixtureLine& l : lines) {
    SCOPED_TRACE(l.text);
    ASSERT_LE(offset + l.bytes.size(), object.size());
    EXPECT_EQ(hexOf(object.substr(offset, l.bytes.size())), hexOf(l.bytes));
    offset += l.bytes.size();
  }
}

TEST(InstructionsEndToEnd, ForwardOperandWidthBetweenPasses) {
  struct Case {
    const char* name;
    const char* source;
    const char* object;  // the first bytes of the object file
    std::vector<std::string> errors;
  };
  // NEXT lies after the forward operand: BRA reads it in pass 2 before its
  // pass-2 definition, so its displacement shows NEXT's pass-1 place.
  // clang-format off
  const Case cases[] = {
      {"pass 1 takes the preset 3 bytes, pass 2 the direct width",
       " LDA FWD\r\n BRA NEXT\r\nNEXT NOP\r\nFWD EQU $10\r\n", "A5 10 80 01 EA",
       {"ERROR in line 3: Label value changed between passes NEXT"}},
      {"a direct suffix gives 2 bytes in both passes", " LDA.B FWD\r\n BRA NEXT\r\nNEXT NOP\r\nFWD EQU $10\r\n",
       "A5 10 80 00 EA", {}},
      {"an absolute suffix gives 3 bytes in both passes", " LDA.W FWD\r\n BRA NEXT\r\nNEXT NOP\r\nFWD EQU $10\r\n",
       "AD 10 00 80 00 EA", {}},
      {"a long suffix gives 4 bytes in both passes", " LDA.L FWD\r\n BRA NEXT\r\nNEXT NOP\r\nFWD EQU $10\r\n",
       "AF 10 00 00 80 00 EA", {}},
      {"an absolute target keeps the preset size", " LDA FWD\r\n BRA NEXT\r\nNEXT NOP\r\nFWD EQU $1234\r\n",
       "AD 34 12 80 00 EA", {}},
      {"only the long width is open: 4 bytes in both passes",
       " JSL FWD\r\n BRA NEXT\r\nNEXT NOP\r\nFWD EQU $018000\r\n", "22 00 80 01 80 00 EA", {}},
      {"an immediate is sized by the value 0 in pass 1", " LDA #FWD\r\n BRA NEXT\r\nNEXT NOP\r\nFWD EQU $1234\r\n",
       "A9 34 12 80 FF EA", {"ERROR in line 3: Label value changed between passes NEXT"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("fwd.asm", c.source);
    RunResult r = runQuorbel(dir.path(), {"-k", "fwd.asm"});
    ASSERT_EQ(r.status, c.errors.empty() ? 0 : 1);
    std::string expected = bytesOf(c.object);
    std::string object = dir.read("fwd.obj");
    ASSERT_GE(object.size(), expected.size());
    EXPECT_EQ(hexOf(object.substr(0, expected.size())), c.object);
    EXPECT_EQ(errorLines(dir.read("fwd.err")), c.errors);
  }
}

}  // namespace
