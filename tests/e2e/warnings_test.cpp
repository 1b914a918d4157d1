// Warnings: lines that assemble, but likely not as the programmer meant.
// Each table holds the triggers of one warning and the near misses that must
// not warn; every case checks pass 2's messages in the error log and on the
// screen, the summary's count of warnings and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Feeds short assembler sources to the program and compares what it reports with what each table
// row expects. A row's source goes through crlfSource to assemble, its short messages are expanded
// by messageLine, and checkCase compares the two for one row. Rows with an empty message list
// matter as much as the others: they fail as soon as pass 2 reports anything. The option and
// whole-folder tests bypass checkCase, because they need their own arguments or exact file
// contents. Rows share no state, so their order in a table is free.
struct WarningCase {
  std::string name;
  std::string source;                 // lines joined by "\n"; each gets CR LF
  std::vector<std::string> messages;  // pass 2's, "W n: text" or "E n: text"
};

// The last line gets its CR LF too, so a source should not end in "\n": that would add an empty
// line. An empty string gives one empty line.
std::string crlfSource(const std::string& lines) {
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t end = lines.find('\n', start);
    // On the last line end is npos; end - start is then larger than what is left, and substr stops
    // at the end of the text.
    out += lines.substr(start, end - start) + "\r\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// "W 3: text" -> "WARNING in line 3: text", "E 3: text" -> "ERROR in line 3: text".
std::string messageLine(const std::string& shortForm) {
  // Any first letter other than W gives ERROR, so a mistyped letter shows up as a failed
  // comparison, not as a bad table entry.
  std::string kind = shortForm[0] == 'W' ? "WARNING" : "ERROR";
  return kind + " in line " + shortForm.substr(2);
}

// The expected counts come from the first letters of the messages, so a row cannot contradict
// itself. For one W and two E messages the summary must hold " Lines, 2 Errors, " and end in "
// Labels, 1 Warnings".
void checkCase(const WarningCase& c) {
  SCOPED_TRACE(c.name);
  Assembled a = assemble(crlfSource(c.source));
  std::vector<std::string> expected;
  int warnings = 0, errors = 0;
  for (const std::string& m : c.messages) {
    expected.push_back(messageLine(m));
    (m[0] == 'W' ? warnings : errors) += 1;
  }
  // Compares whole lists, so an extra, missing or reordered message fails; rows must list messages
  // in the order of output, not just by line.
  EXPECT_EQ(pass2Errors(a.log), expected);
  std::string summary = passSummary(a.log, 2);
  // Without warnings the summary must stop at " Labels": the count is left out, not printed as 0.
  std::string tail = warnings > 0 ? ", " + std::to_string(warnings) + " Warnings" : "";
  // The leading " Lines, " anchors the number; without it, 1 would also be found in "11 Errors".
  EXPECT_NE(summary.find(" Lines, " + std::to_string(errors) + " Errors, "), std::string::npos) << summary;
  EXPECT_TRUE(summary.ends_with(" Labels" + tail)) << summary;
  for (const std::string& line : expected) EXPECT_NE(a.run.out.find(line + "\r\n"), std::string::npos) << line;
  // Warnings alone leave the status at 0; one error is enough for 1.
  EXPECT_EQ(a.run.status, errors > 0 ? 1 : 0);
  EXPECT_EQ(a.run.err, "");
}

const std::string kA16 = "Immediate is 8 bits, but A is 16 bits";
const std::string kXY16 = "Immediate is 8 bits, but X and Y are 16 bits";
const std::string kA8 = "Immediate is 16 bits, but A is 8 bits";
const std::string kXY8 = "Immediate is 16 bits, but X and Y are 8 bits";

TEST(Warnings, RegisterWidths) {
  const WarningCase cases[] = {
      {"REP #$10 then LDX #0", " REP #$10\n LDX #0\n LDX.W #0\n LDA #0", {"W 2: " + kXY16}},
      {"REP #$20 then LDA, BIT, CMP #1",
       " REP #$20\n LDA #1\n BIT #1\n CMP #1\n CPX #1",
       {"W 2: " + kA16, "W 3: " + kA16, "W 4: " + kA16}},
      {"every group at 16 bits",
       " REP #$30\n ADC #1\n AND #1\n EOR #1\n ORA #1\n SBC #1\n CPY #1\n LDY #1",
       {"W 2: " + kA16, "W 3: " + kA16, "W 4: " + kA16, "W 5: " + kA16, "W 6: " + kA16, "W 7: " + kXY16,
        "W 8: " + kXY16}},
      {"16-bit immediates at the start",
       " LDA #$123\n LDX #$1234\n LDA.W #$123\n LDA #$FF",
       {"W 1: " + kA8, "W 2: " + kXY8}},
      {"SEP #$30 after REP #$30", " REP #$30\n SEP #$30\n LDX #0\n LDA #0\n LDA #256", {"W 5: " + kA8}},
      {"SEP #$20 keeps X and Y", " REP #$30\n SEP #$20\n LDX #0", {"W 3: " + kXY16}},
      {"a suffix says the width is meant", " REP #$30\n LDA.B #0\n LDX.L #0\n LDY.Q #0\n SEP #$30\n LDA.W #$1234", {}},
      {"REP of an EQU defined later", " REP #FLAGS\n LDX #0\nFLAGS EQU $10", {"W 2: " + kXY16}},
      {"REP with an undefined name", " REP #FLAGS\n LDX #0\n LDX #$1234", {"E 1: Undefined label in FLAGS"}},
      {"REP without an immediate", " REP $30\n LDX #$1234\n LDX #0", {"E 1: Illegal addressing mode"}},
      {"SEP without an operand", " SEP\n LDA #$1234", {"E 1: No operand", "E 1: Illegal addressing mode"}},
      {"PLP and RTI forget the widths", " REP #$30\n PLP\n LDX #0\n SEP #$30\n RTI\n LDX #$1234", {}},
      {"REP out of range sets the widths", " REP #$130\n LDX #0", {"E 1: Operand out of range #$130", "W 2: " + kXY16}},
      {"an immediate out of range counts 2 bytes",
       " LDA #$12345\n REP #$20\n LDA #$12345",
       {"E 1: Operand out of range #$12345", "W 1: " + kA8, "E 3: Operand out of range #$12345"}},
      {"STA and PER take no part", " REP #$30\n PER #1\n LDX #$1234", {}},
  };
  for (const WarningCase& c : cases) checkCase(c);
}

// The far target $018000 lies in bank 1 while the code is in bank 0. JSL and JML already ask for
// the long form, so they must stay silent.
TEST(Warnings, LongJumps) {
  const std::string jsr = "JSR assembled as JSL: target in another bank";
  const std::string jmp = "JMP assembled as JML: target in another bank";
  const WarningCase cases[] = {
      {"JSR and JMP to a bank before",
       "far EQU $018000\n JSR far\n JMP far\n JSL far\n JML far\n JSR $1234",
       {"W 2: " + jsr, "W 3: " + jmp}},
      {"JSR.L and JMP.L in the same bank",
       "near RTS\n JSR.L near\n JMP.L near\n JSR near\n JMP near\n JMP (near)",
       {"W 2: " + jsr, "W 3: " + jmp}},
      {"an undefined target", " JSR nowhere", {"E 1: Undefined label in NOWHERE"}},
  };
  for (const WarningCase& c : cases) checkCase(c);
}

TEST(Warnings, SizeChangedBetweenPasses) {
  const WarningCase cases[] = {
      {"a forward direct address",
       " LDA later\n LDA later\n JMP end\nend NOP\nlater EQU $10",
       {"W 1: Statement size changed between passes, from 3 to 2 bytes",
        "E 4: Label value changed between passes end"}},
      {"a suffix keeps the size", " LDA.W later\nend NOP\nlater EQU $10", {}},
      {"DS with a forward size", " DS later\nlater EQU 4", {}},
  };
  for (const WarningCase& c : cases) checkCase(c);
}

// Option W: a run with warnings ends as one with errors; without warnings
// it changes nothing.
TEST(Warnings, OptionWCountsWarningsAsErrors) {
  // The sources here carry their own CR LF because they go to assemble directly, not through
  // crlfSource. The last row gives the option as a capital and joined to another letter in one
  // argument.
  struct Case {
    std::string source;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {" LDA #$123\r\n", {"prog.asm"}, 0},
      {" LDA #$123\r\n", {"-w", "prog.asm"}, 1},
      {" LDA #$12\r\n", {"-w", "prog.asm"}, 0},
      {" LDA #$123\r\n", {"-eW", "prog.asm"}, 1},
  };
  for (const Case& c : cases) {
    Assembled a = assemble(c.source, c.args);
    EXPECT_EQ(a.run.status, c.status) << c.source << " " << c.args[0];
    // A run that ends as one with errors leaves no image (K would keep it).
    EXPECT_EQ(a.smc.empty(), c.status == 1) << c.source << " " << c.args[0];
  }
}

// A run with a warning, every file of the folder checked.
TEST(Warnings, EveryFileOfARunWithAWarning) {
  const std::string warning = "WARNING in line 2: " + kXY16;
  // "Pass 2" is already written when the warning comes, so the warning follows it on the same line
  // and the rest of the summary starts the next line with a colon.
  std::string log = "Pass 0: 2 Lines, 0 Errors, 0 Labels\r\nPass 1: 2 Lines, 0 Errors, 0 Labels\r\nPass 2" + warning +
                    "\r\n: 2 Lines, 0 Errors, 0 Labels, 1 Warnings\r\n008000-008004\r\n";
  // REP #$10 is C2 10 and LDX #0 is A2 00: the warning leaves the immediate at one byte. These
  // four bytes account for the range 008000-008004, whose end is exclusive.
  std::string object = objectOf("C2 10 A2 00");
  // The screen text is the log plus one more CR LF at the end.
  RunCase c{"warning",
            {{"prog.asm", " REP #$10\r\n LDX #0\r\n"}},
            "",
            {"prog"},
            0,
            {{"prog.err", log}, {"prog.obj", object}, {"prog.smc", imageOf(object)}},
            "Pass 0: 2 Lines, 0 Errors, 0 Labels\r\nPass 1: 2 Lines, 0 Errors, 0 Labels\r\nPass 2" + warning +
                "\r\n: 2 Lines, 0 Errors, 0 Labels, 1 Warnings\r\n008000-008004\r\n\r\n"};
  checkRun(c);
}

}  // namespace

namespace {

// A name in the first column is a label, so these lines assemble without complaint. To warn, a
// label must stand alone on its line, have four characters (the colon of lda: counts) and be read
// nowhere. Reads count before or after the definition and in either case: incx-1 silences INCX.
TEST(Warnings, MisspeltInstructions) {
  const std::string w = "Label looks like a misspelt instruction ";
  const WarningCase cases[] = {
      {"implied mnemonics with one more letter",
       " NOP\nTXSS\nINCX\nlda:",
       {"W 2: " + w + "TXSS", "W 3: " + w + "INCX", "W 4: " + w + "lda:"}},
      {"five characters and longer", "LDAX:\nPHAXY\nTXSSS", {}},
      {"read by an operand, a branch, an expression",
       "PHAX\n BRA PHAX\nTAXY\n LDA TAXY+1\nINCX\n DCW incx-1\nSEPX\n BRL SEPX",
       {}},
      {"read before its definition", " JMP TXSS\nTXSS", {}},
      {"no mnemonic in front", "ABCD\nDCBX\nORGX", {}},
      {"with an operation or a comment", "TXSS NOP\nINCX ; comment\n TXS", {"W 2: " + w + "INCX"}},
  };
  for (const WarningCase& c : cases) checkCase(c);
}

}  // namespace

namespace {

const std::string kDigit = "Digit not valid in number ";
const std::string kNotUnderstood = "Expression not understood ";
// With 1000/10*2 the result is 1000/20 = 50, where working from left to right would give 200.
const std::string kOrder = "Multiplication is done before division: A/B*C means A/(B*C)";

// Messages quote the offending number in capitals and without the rest of the expression: $8g+1
// gives $8G. Their order within a line is part of the test: 1G+2H reports 2H first, but a bad %
// term comes before the other numbers, as in %12A+5X.
TEST(Warnings, DigitsNotValidInNumbers) {
  const WarningCase cases[] = {
      {"a hex term",
       " LDA #$8G\n LDA #$8g+1\n DCB $1.2",
       {"W 1: " + kDigit + "$8G", "W 2: " + kDigit + "$8G", "W 3: " + kDigit + "$1.2"}},
      {"a binary run followed by a digit or a letter",
       " DCW %10000002\n DCB %1X<2\n DCB %_1",
       {"W 1: " + kDigit + "%10000002", "W 2: " + kDigit + "%1X", "W 3: " + kDigit + "%_1"}},
      {"a % term warns once",
       " DCB %12A\n DCB %12A+5X\n DCW *+%1B*2+3X",
       {"W 1: " + kDigit + "%12A", "W 2: " + kDigit + "%12A", "W 2: " + kDigit + "5X", "W 3: " + kDigit + "%1B",
        "W 3: " + kDigit + "3X"}},
      {"a token that begins with a digit",
       " DCB 12o\n DCB 0x80\n DCB 1-5abc\n DCB 7_",
       {"W 1: " + kDigit + "12O", "W 2: " + kDigit + "0X80", "W 3: " + kDigit + "5ABC", "W 4: " + kDigit + "7_"}},
      {"one warning per number", " DCB 1G+2H", {"W 1: " + kDigit + "2H", "W 1: " + kDigit + "1G"}},
      {"valid numbers and names", " DCW $aF,%101,%1+1,12,L1\nL1 DCB $\n DCB %", {}},
  };
  for (const WarningCase& c : cases) checkCase(c);
}

// Decimal numbers must fit a signed 32-bit value: 2147483648 warns, while -2147483648 is
// understood and only fails as too large for DCW. The rows that yield zero make sure that a result
// of 0 is not taken for a failure. For LDA (1|2),Y the message quotes just 1|2, without the
// addressing marks.
TEST(Warnings, ExpressionsNotUnderstood) {
  const WarningCase cases[] = {
      {"parentheses",
       " CPX #(128*8)\n DCW (2)",
       {"W 1: " + kNotUnderstood + "(128*8)", "W 2: " + kNotUnderstood + "(2)"}},
      {"operators of other assemblers",
       " DCB 1|2\n DCB 3&1\n DCW 256>>8",
       {"W 1: " + kNotUnderstood + "1|2", "W 2: " + kNotUnderstood + "3&1", "W 3: " + kNotUnderstood + "256>>8"}},
      {"numbers beyond 32 bits",
       " DCW 4294967296\n DCW 1+99999999999\n DCW 2147483648",
       {"W 1: " + kNotUnderstood + "4294967296", "W 2: " + kNotUnderstood + "1+99999999999",
        "W 3: " + kNotUnderstood + "2147483648"}},
      {"a negative number with a sign of its own", " DCW 1-$FFFFFFFF", {"W 1: " + kNotUnderstood + "1-$FFFFFFFF"}},
      {"markers removed", " LDA (1|2),Y", {"W 1: " + kNotUnderstood + "1|2"}},
      {"zeros and empty texts",
       " DCW 0\n DCW -0\n DCW 000\n DCW\n DCB 2147483647-2147483647\n DCW -2147483648",
       {"E 6: Data size too large, truncating"}},
      {"no second warning after a digit warning", " DCB 12O*(1)", {"W 1: " + kDigit + "12O"}},
  };
  for (const WarningCase& c : cases) checkCase(c);
}

TEST(Warnings, ProductAfterQuotient) {
  const WarningCase cases[] = {
      {"a name divided, then multiplied",
       "MAPADDR EQU $7C00\n LDA #MAPADDR/1024*4\n DCW 8/2*2\n DCW 1000/10*2",
       {"W 2: " + kOrder, "W 3: " + kOrder, "W 4: " + kOrder}},
      {"once per evaluation", " DCW 64/2*2/2*2", {"W 1: " + kOrder}},
      {"a product first, the location counter", " DCW 2*8/2\n DCW */2\n DCW 4/2+3", {}},
  };
  for (const WarningCase& c : cases) checkCase(c);
}

}  // namespace
