// A label whose value moves between pass 1 and pass 2 after pass 2 has
// already used it is reported at its definition, once, in pass 2.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

struct SettlingCase {
  const char* name;
  const char* source;
  std::vector<std::string> pass2Errors;  // expected error lines of pass 2, in order
};

const std::string kChanged = "Label value changed between passes ";
// The root cause that pass 2 warns of first.
const std::string kSizeChanged = "Statement size changed between passes, from 3 to 2 bytes";

TEST(PassSettling, ReportsLabelsThatMovedAfterBeingRead) {
  const SettlingCase cases[] = {
      {"width of a forward direct-page operand",
       " BRA FWD\r\n LDA ZP\r\nFWD NOP\r\nZP EQU $10\r\n",
       {"WARNING in line 2: " + kSizeChanged, "ERROR in line 3: " + kChanged + "FWD"}},
      {"chain of forward equates",
       "A1 EQU B1+1\r\nB1 EQU C1*2\r\nC1 EQU 5\r\n",
       {"ERROR in line 2: " + kChanged + "B1"}},
      {"self reference", "X EQU X+1\r\n", {"ERROR in line 1: " + kChanged + "X"}},
      {"label written with its colon",
       " BRA FWD\r\n LDA ZP\r\nFWD: NOP\r\nZP EQU $10\r\n",
       {"WARNING in line 2: " + kSizeChanged, "ERROR in line 3: " + kChanged + "FWD:"}},
      {"forward label that keeps its value", " BRA FWD\r\n LDA.W ZP\r\nFWD NOP\r\nZP EQU $10\r\n", {}},
      {"forward equate that keeps its value", " LDA #LATER\r\nLATER EQU 7\r\n", {}},
      {"backward references only", "ZP EQU $10\r\n LDA ZP\r\nB NOP\r\n BRA B\r\n", {}},
  };
  for (const SettlingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("prog.asm", c.source);
    RunResult r = runQuorbel(dir.path(), {"prog.asm"});
    bool errors = false;
    for (const std::string& m : c.pass2Errors) errors = errors || m.starts_with("ERROR");
    ASSERT_EQ(r.status, errors ? 1 : 0);
    EXPECT_EQ(pass2Errors(dir.read("prog.err")), c.pass2Errors);
    // Pass 1 never reports it: every report in the log is one of pass 2's.
    std::string log = dir.read("prog.err");
    size_t reports = 0;
    for (size_t p = log.find(kChanged); p != std::string::npos; p = log.find(kChanged, p + 1)) ++reports;
    size_t expected = 0;
    for (const std::string& m : c.pass2Errors) expected += m.find(kChanged) != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, expected);
  }
}

TEST(PassSettling, BytesAndLabelsStayAsBefore) {
  // The report changes nothing else: pass 2 encodes BRA with FWD's pass-1
  // value (FWD moved from $8005 to $8004) and the label keeps its pass-2 value.
  TempDir dir;
  dir.write("prog.asm", " BRA FWD\r\n LDA ZP\r\nFWD NOP\r\nZP EQU $10\r\n");
  RunResult r = runQuorbel(dir.path(), {"-$k", "prog.asm"});
  ASSERT_EQ(r.status, 1);  // pass 2 reported the moved label
  std::string object = dir.read("prog.obj");
  ASSERT_GE(object.size(), 5u);
  EXPECT_EQ(hexOf(object.substr(0, 5)), "80 03 A5 10 EA");
  EXPECT_EQ(crlfLines(dir.read("prog.lab")),
            (std::vector<std::string>{"FWD              = 0008004", "ZP               = 0000010"}));
  EXPECT_NE(r.out.find("Pass 2WARNING in line 2: " + kSizeChanged + "\r\nERROR in line 3: " + kChanged +
                       "FWD\r\n: 4 Lines, 1 Errors, 2 Labels, 1 Warnings"),
            std::string::npos);
}

}  // namespace
