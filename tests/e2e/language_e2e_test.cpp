// Conditional assembly and macros through whole runs: which lines each
// condition lets through in every pass, the messages of both, macro
// expansions with their arguments, local labels and nesting, and the
// listing of conditionals, definitions and expansions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The error lines of an error log between "Pass N" and that pass's summary.
std::vector<std::string> passErrors(const std::string& log, int pass) {
  // The result is empty both when the pass had no errors and when the log has no line beginning
  // with the mark, so a check against an empty list does not show that the pass ran.
  std::vector<std::string> errors;
  const std::string mark = "Pass " + std::to_string(pass);
  bool in = false;
  for (std::string line : crlfLines(log)) {
    if (!in && line.rfind(mark, 0) == 0) {
      in = true;
      line = line.substr(mark.size());
    }
    if (!in) continue;
    if (line.rfind(": ", 0) == 0) break;  // the summary
    errors.push_back(line);
  }
  return errors;
}

// A source and what it must assemble to: the program's bytes (one bank,
// the header's values as given) and the error lines of passes 1 and 2.
struct LanguageCase {
  // Shown by the scoped trace when a check fails, since all cases of a table run through the same
  // lines of checkCase.
  std::string name;
  Files inputs;  // prog.asm and the files it includes
  std::vector<std::string> args;
  // Hex text with a space between bytes, such as "EA CA E8". It covers the whole program, because
  // checkCase compares the complete object and not just its start.
  std::string bytes;
  // Also decides the expected exit status: an empty list demands 0, any entry demands 1. The order
  // counts, as the lists are compared whole.
  std::vector<std::string> pass2;
  std::vector<std::string> pass1 = {};  // as pass 2 without its "Undefined label" lines when empty
  Header header = {};
};

// Runs one case in a directory of its own and checks exit status, object and the errors of passes
// 0, 1 and 2. The checks are EXPECTs, so one mismatch still lets the others report.
void checkCase(const LanguageCase& c) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  for (const auto& [name, text] : c.inputs) dir.write(name, text);
  std::vector<std::string> args = c.args;
  args.push_back("-k");  // keeps the object after errors
  args.push_back("prog.asm");
  RunResult r = runQuorbel(dir.path(), args);
  // The status follows from the pass 2 list alone, so a case that expects errors only in pass 1
  // would still demand status 0.
  EXPECT_EQ(r.status, c.pass2.empty() ? 0 : 1) << r.out;
  std::string object = dir.read("prog.obj");
  // Compares with == inside EXPECT_TRUE so that a failure prints only the first 24 bytes in hex
  // and not two whole binary objects.
  EXPECT_TRUE(object == objectOf(c.bytes, c.header)) << hexOf(object.substr(0, 24));
  std::string log = dir.read("prog.err");
  EXPECT_EQ(passErrors(log, 2), c.pass2);
  std::vector<std::string> pass1 = c.pass1;
  // Most messages appear in both passes, but an undefined label is reported only in pass 2, since
  // in pass 1 the label may still follow. For the case with IF NEVER, the pass 2 list has four
  // lines and the derived pass 1 list three: "Undefined label in NEVER" drops out, while the
  // "Condition uses a label defined later" line for the same source line stays.
  if (pass1.empty())
    for (const std::string& line : c.pass2)
      if (line.find("Undefined label in") == std::string::npos) pass1.push_back(line);
  EXPECT_EQ(passErrors(log, 1), pass1);
  // No case can expect a pass 0 message. Even the header words under undecidable conditions are
  // reported by the later passes.
  EXPECT_EQ(passErrors(log, 0), std::vector<std::string>{});
}

// Every entry becomes one line ended by CR LF, the last one too. Entry n of a list is therefore
// source line n, and inserting an entry shifts the line numbers in the expected messages after it.
std::string lines(const std::vector<std::string>& source) {
  std::string text;
  for (const std::string& line : source) text += line + "\r\n";
  return text;
}

TEST(ConditionalsEndToEnd, EachConditionTakesItsBranch) {
  // Shared by two cases that differ only in --define=FAST. With it the first two blocks give INX
  // and nothing, without it nothing and DEX, so only the first byte changes: E8 or CA. The rest is
  // EA E8 EA EA both times: EARLY, the INX under "IFDEF early" (label names ignore case), the NOP
  // under IFNDEF LATER, and LATER itself.
  const std::string defined = lines({
      " IFDEF FAST",    // a --define label
      " INX",           //
      " ENDIF",         //
      " IFNDEF FAST",   //
      " DEX",           //
      " ENDIF",         //
      "EARLY NOP",      // $8002 without FAST
      " IFDEF early",   // defined on an earlier line
      " INX",           //
      " ENDIF",         //
      " IFDEF LATER",   // defined later: not yet, and no message
      " DEX",           //
      " ENDIF",         //
      " IFNDEF LATER",  //
      " NOP",           //
      " ENDIF",         //
      "LATER NOP",
  });
  const LanguageCase cases[] = {
      {"IF takes a value other than 0; ELSE the other branch; nesting inside a false branch is counted only",
       {{"prog.asm",
         lines({" IF 1",  " NOP",  " ELSE", " INX",   " ENDIF",  " IF 0", " NOP",   " IF 1",  " INX", " ELSE", " DEX",
                " ENDIF", " ELSE", " DEX",  " ENDIF", " if 2-2", " nop",  " endif", " If -1", " Inx", " Endif"})}},
       {},
       "EA CA E8",
       {}},
      {"IFDEF and IFNDEF with the --define label", {{"prog.asm", defined}}, {"--define=FAST"}, "E8 EA E8 EA EA", {}},
      {"IFDEF and IFNDEF without it", {{"prog.asm", defined}}, {}, "CA EA E8 EA EA", {}},
      {"IF reads the value of a --define label",
       {{"prog.asm", lines({" IF LIVES-3", " NOP", " ENDIF", " IF LIVES", " INX", " ENDIF"})}},
       {"--define=LIVES=3"},
       "E8",
       {}},
      {"a condition on a label defined later is false in both passes",
       {{"prog.asm", lines({" IF LATER", " NOP", " ENDIF", "LATER INX", " IF NEVER", " DEX", " ENDIF", " IF +", " DEX",
                            " ENDIF", "+ NOP", " IF LATER", " INX", " ENDIF"})}},
       {},
       "E8 EA E8",
       {"ERROR in line 1: Condition uses a label defined later", "ERROR in line 5: Undefined label in NEVER",
        "ERROR in line 5: Condition uses a label defined later",
        "ERROR in line 8: Condition uses a label defined later"}},
      {"ELSE and ENDIF without IF, a second ELSE, and IFs left open at the end, innermost first",
       {{"prog.asm", lines({" ELSE", " ENDIF", " IF 1", " NOP", " ELSE", " INX", " ELSE", " DEX", " ENDIF", " IF 1",
                            " IF 0", " ENDIF", " IF 1", " NOP"})}},
       {},
       "EA EA",
       {"ERROR in line 1: ELSE without IF", "ERROR in line 2: ENDIF without IF",
        "ERROR in line 7: Second ELSE for one IF", "ERROR in line 13: IF without ENDIF",
        "ERROR in line 10: IF without ENDIF"}},
      {"an IF left open in a branch not taken reports nothing; the IF around it is reported",
       {{"prog.asm", lines({" IF 0", " IF 1", " NOP", " IFDEF X", " NOP"})}},
       {},
       "",
       {"ERROR in line 1: IF without ENDIF"}},
      {"an IF without an operand is false",
       {{"prog.asm", lines({" IF", " NOP", " ELSE", " INX", " ENDIF"})}},
       {},
       "E8",
       {"ERROR in line 1: No operand"}},
      {"inactive lines do nothing: no label, no message, no INCLUDE, no macro, no header value",
       {{"prog.asm", lines({" IF 0", "LBL NOP", " BOGUS", " INCLUDE missing.inc", "M MACRO", " NOP", " ENDM",
                            " ORG $9000", " NAM WRONG", " LDA #NOWHERE", " ENDIF", " IFNDEF LBL", " INX", " ENDIF",
                            " IFNDEF M", " DEX", " ENDIF"})}},
       {},
       "E8 CA",
       {}},
      {"ELSE and ENDIF close only an IF of their own file; each file's open IFs are reported at its end",
       {{"prog.asm", lines({" IF 1", " INCLUDE inc.asm", " NOP"})}, {"inc.asm", lines({" ENDIF", " IF 1", " INX"})}},
       {},
       "E8 EA",
       {"ERROR in line 1 of inc.asm: ENDIF without IF", "ERROR in line 2 of inc.asm: IF without ENDIF",
        "ERROR in line 1: IF without ENDIF"}},
      {"the header words under conditions: pass 0 decides by numbers and --define labels only",
       {{"prog.asm", lines({" IFDEF PAL",    " COU 2", " ELSE",      " COU 1",       " ENDIF", " IF 1",
                            " NAM GOODNAME", " ENDIF", " IF 0",      " NAM BADNAME", " ENDIF", "EARLY NOP",
                            " IFDEF EARLY",  " IF 1",  " VER 3",     " ENDIF",       " ENDIF", " IF EARLY",
                            " ORG $9000",    " ELSE",  " ORG $A000", " ENDIF"})}},
       {"--define=PAL"},
       "EA",
       {"ERROR in line 15: Header directive under a condition that pass 0 cannot decide",
        "ERROR in line 19: Header directive under a condition that pass 0 cannot decide"},
       {},
       Header{"GOODNAME", 0x8000, 2, 1}},
  };
  for (const LanguageCase& c : cases) checkCase(c);
}

TEST(ConditionalsEndToEnd, LabelsOfConditionalLinesAndTheForwardAndBackLabels) {
  TempDir dir;
  // A label on an IF, ELSE or ENDIF line is defined when the lines around that whole conditional
  // are active, whichever branch is taken. A2 and A5 share $8002 because the ELSE branch adds no
  // bytes. A3 and A4 belong to an IF inside the branch not taken, so neither exists.
  dir.write("prog.asm", lines({
                            " NOP",      // $8000
                            "A1 IF 1",   // A1 = $8001
                            " NOP",      //
                            "A2 ELSE",   // A2 = $8002
                            "A3 IF 1",   // not defined
                            "A4 ENDIF",  //
                            "A5 ENDIF",  // A5 = $8002
                            " LDX #2",   // $8002
                            "- DEX",     // $8004
                            " BNE -",    // $8005
                            " BRA +",    // $8007, to $800A
                            " IF 0",     //
                            "+ NOP",     // not counted
                            " ENDIF",    //
                            " NOP",      // $8009
                            "+ INX",     // $800A
                        }));
  RunResult r = runQuorbel(dir.path(), {"-$", "prog.asm"});
  EXPECT_EQ(r.status, 0) << r.out;
  // BNE ends at $8007, and FD (-3) leads back to $8004. BRA ends at $8009, and 01 leads to $800A.
  // Had the "+" under IF 0 been counted, it would have stood at $8009 and the offset would be 00.
  EXPECT_EQ(hexOf(dir.read("prog.obj").substr(0, 11)), "EA EA A2 02 CA D0 FD 80 01 EA E8");
  // The label file is compared whole, which also proves that A3 and A4 are absent and that the "-"
  // and "+" labels get no entries.
  EXPECT_EQ(dir.read("prog.lab"), labelLine("A1", "0008001") + labelLine("A2", "0008002") + labelLine("A5", "0008002"));
}

// 32 IFs nest; the 33rd counts as false (its ELSE branch is taken).
TEST(ConditionalsEndToEnd, ThirtyTwoLevelsNest) {
  std::vector<std::string> source;
  for (int i = 0; i < 33; ++i) source.push_back(" IF 1");
  // These lines belong to the 33rd IF. It is too deep but still takes part in the pairing: its NOP
  // is skipped, its ELSE gives E8 and its ENDIF closes it.
  source.insert(source.end(), {" NOP", " ELSE", " INX", " ENDIF"});
  // Closes the 32 IFs that fit. If the 33rd had not been paired with its own ENDIF, the counts
  // would not match and an extra message would appear. The DEX after them shows that assembly is
  // back at the outer level.
  for (int i = 0; i < 32; ++i) source.push_back(" ENDIF");
  source.push_back(" DEX");
  checkCase(
      {"nesting", {{"prog.asm", lines(source)}}, {}, "E8 CA", {"ERROR in line 33: Conditionals nested too deeply"}});
}

TEST(MacrosEndToEnd, ExpansionsReplaceTheirParameters) {
  // PAIR 1,2 gives 02 01 02 01: \AB is the second argument, where a match on the shorter A would
  // have left "1B". \@ then gives 04, as PAIR is the fourth expansion of the run. In the second
  // case a quoted "a,b" stays one argument (61 2C 62), and 9\Y\Z with both empty shrinks to 9. In
  // the third, \2 is empty because M1 has one parameter, so 7\2 gives 07 and not 72, although the
  // call passes a 2.
  const LanguageCase cases[] = {
      {"by name, by place, the expansion's number, backslashes; calls in any case, first or after a label",
       {{"prog.asm", lines({
                         "SETW MACRO ADDR,VAL",  //
                         " LDA #\\VAL",          //
                         " STA \\ADDR",          //
                         " ENDM",                //
                         "PAIR MACRO A,AB",      // the longest name that matches
                         " DCB \\AB,\\A,\\2,\\1",
                         " DCB \\@",
                         " DCB \"\\\\\",\"\\Q\"",  // "\\" is one backslash; "\Q" stays
                         " ENDM",
                         "START SETW $1234,$12",  // expansion 1
                         " setw $10,3",           // 2
                         "SETW $20, 5",           // 3: the first word is the call
                         " PAIR 1,2",             // 4
                         " NOP",
                     })}},
       {},
       "A9 12 8D 34 12 A9 03 85 10 A9 05 85 20 02 01 02 01 04 5C 5C 51 EA",
       {}},
      {"arguments split outside quotes, parentheses and brackets; missing ones are empty",
       {{"prog.asm", lines({
                         "D3 MACRO X,Y,Z",
                         " DCB \\X",
                         " DCB 9\\Y\\Z",  // empty: "9"
                         " ENDM",
                         " D3 \"a,b\"",
                         " D3 3 , ,",
                         "L MACRO P",
                         " LDA \\P",
                         " ENDM",
                         " L ($10,X)",
                         " L [$10]",
                     })}},
       {},
       "61 2C 62 09 03 09 A1 10 A7 10",
       {}},
      {"more arguments than parameters: expanded with those that have one",
       {{"prog.asm", lines({"M1 MACRO P", " DCB \\P", " DCB 7\\2", " ENDM", " M1 1,2"})}},
       {},
       "01 07",
       {"ERROR in line 5: Too many macro arguments"}},
  };
  for (const LanguageCase& c : cases) checkCase(c);
}

TEST(MacrosEndToEnd, DefinitionsAndTheirErrors) {
  const LanguageCase cases[] = {
      {"the errors of MACRO lines and of ENDM outside a body",
       {{"prog.asm", lines({
                         " MACRO",      // 1
                         " NOP",        //
                         " ENDM",       //
                         "LDAX MACRO",  // 4
                         " NOP",        //
                         " ENDM",       //
                         "DB MACRO",    // 7
                         " ENDM",       //
                         "M MACRO",     // 9
                         " INX",        //
                         "N MACRO",     // 11
                         " DEX",        //
                         " ENDM",       // 13: ends M
                         " ENDM",       // 14
                         "m MACRO",     // 15
                         " NOP",        //
                         " ENDM",       //
                         "H: MACRO",    // 18
                         " ORG $9000",  //
                         " ENDM",       //
                         " M",          // 21
                         " H",          // 22
                         " DCB 1",
                     })}},
       {},
       "E8 CA 01",
       {"ERROR in line 1: Macro without a name", "ERROR in line 4: Macro name is a reserved word LDAX",
        "ERROR in line 7: Macro name is a reserved word DB", "ERROR in line 11: Macro defined inside a macro",
        "ERROR in line 14: Unknown operator", "ERROR in line 15: Duplicate macro m",
        "ERROR in line 22 (macro H line 1): Header directive inside a macro"}},
      {"a header directive of a file that an expansion includes",
       {{"prog.asm", lines({"GETH MACRO", " INCLUDE hdr.inc", " ENDM", " GETH", " DCB 2"})},
        {"hdr.inc", lines({" NAM X", " NOP"})}},
       {},
       "EA 02",
       {"ERROR in line 1 of hdr.inc: Header directive inside a macro"}},
      {"a MACRO without ENDM ends with its file",
       {{"prog.asm", lines({" INCLUDE inc.asm", " M", " NOP"})}, {"inc.asm", lines({"M MACRO", " INX"})}},
       {},
       "E8 EA",
       {}},
      {"a definition or a call in a false branch does nothing",
       {{"prog.asm",
         lines({"M MACRO", " INX", " ENDM", " IF 0", " M", "N MACRO", " DEX", " ENDM", " ENDIF", " N", " M"})}},
       {},
       "E8",
       {}},
  };
  for (const LanguageCase& c : cases) checkCase(c);
}

TEST(MacrosEndToEnd, ConditionsAndLocalLabelsInsideExpansions) {
  const LanguageCase cases[] = {
      {"IF inside a body, and an IF left open at the expansion's end",
       {{"prog.asm", lines({
                         "PICK MACRO V",  // 1
                         " IF \\V",       //
                         " DCB \\V",      //
                         " ELSE",         //
                         " DCB $FF",      //
                         " ENDIF",        //
                         " ENDM",         //
                         "OPEN MACRO",    // 8
                         " IF 1",         //
                         " NOP",          //
                         " ENDIF",        // closes OPEN's IF
                         " ELSE",         // no IF of the expansion
                         " IF 1",         // left open
                         " ENDM",         //
                         " PICK 5",       // 15
                         " PICK 0",       //
                         " IF 1",         //
                         " OPEN",         // 18
                         " ENDIF",        // closes line 17's IF
                     })}},
       {},
       "05 FF EA",
       {"ERROR in line 18 (macro OPEN line 4): ELSE without IF",
        "ERROR in line 18 (macro OPEN line 5): IF without ENDIF"}},
      {"a macro calling itself stops at 16 levels",
       {{"prog.asm", lines({"R MACRO", " NOP", " R", " ENDM", " R"})}},
       {},
       "EA EA EA EA EA EA EA EA EA EA EA EA EA EA EA EA",
       {"ERROR in line 5 (macro R line 2): Macro nested too deeply"}},
  };
  for (const LanguageCase& c : cases) checkCase(c);

  // Local labels of an expansion belong to it; the file's go on after it.
  TempDir dir;
  // The name .loop occurs three times without a clash: once in MAIN's scope and once in each
  // expansion, where the prefix is the expansion's number. The BRA after both calls has to find
  // MAIN's again.
  dir.write("prog.asm", lines({
                            "SPIN MACRO", ".loop DEX", " BNE .loop", " ENDM",
                            "MAIN NOP",    // $8000
                            ".loop INX",   // $8001
                            " SPIN",       // @1.LOOP = $8002
                            " SPIN",       // @2.LOOP = $8005
                            " BRA .loop",  // MAIN.LOOP
                        }));
  RunResult r = runQuorbel(dir.path(), {"-$", "prog.asm"});
  EXPECT_EQ(r.status, 0) << r.out;
  // Both BNE offsets are FD, so each expansion branches to its own .loop. BRA ends at $800A, and
  // F7 (-9) leads to $8001, the file's .loop, past both expansions.
  EXPECT_EQ(hexOf(dir.read("prog.obj").substr(0, 10)), "EA E8 CA D0 FD CA D0 FD 80 F7");
  EXPECT_EQ(dir.read("prog.lab"), labelLine("MAIN", "0008000") + labelLine("MAIN.LOOP", "0008001") +
                                      labelLine("@1.LOOP", "0008002") + labelLine("@2.LOOP", "0008005"));
  // The 9 lines are those of the file, with the 4 of the definition counted once and the 4
  // expanded ones left out.
  EXPECT_NE(r.out.find("Pass 2: 9 Lines, 0 Errors, 4 Labels"), std::string::npos) << r.out;
}

// Expansions that call a macro several times each multiply: a pass stops
// expanding once its expansions have given 4,194,304 body lines, and each
// call after that reports it.
TEST(MacrosEndToEnd, ExpansionsStopAtTheirLimitOfLines) {
  std::vector<std::string> source;
  auto macro = [&source](const std::string& name, const std::string& line) {
    source.push_back(name + " MACRO");
    for (int i = 0; i < 64; ++i) source.push_back(line);
    source.push_back(" ENDM");
  };
  // A comment line counts toward the limit but gives no bytes, so the millions of expanded lines
  // leave the program empty.
  macro("L3", ";");    // 64 lines
  macro("L2", " L3");  // 64 + 64 * 64 lines
  macro("L1", " L2");  // 64 + 64 * 4,160 = 266,304 lines
  macro("L0", " L1");  // the 16th L1 passes the limit
  source.push_back(" L0");
  // Shows that assembly goes on after the limit. This is the only byte of the program, so the
  // object must begin with EA followed by a 00.
  source.push_back(" NOP");
  TempDir dir;
  dir.write("prog.asm", lines(source));
  RunResult r = runQuorbel(dir.path(), {"-k", "prog.asm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(hexOf(dir.read("prog.obj").substr(0, 2)), "EA 00");
  const std::string log = dir.read("prog.err");
  // Both passes must report, since each counts its own expansions from the start.
  for (int pass : {1, 2}) {
    std::vector<std::string> errors = passErrors(log, pass);
    // Stops here on an empty list, which would otherwise satisfy the upper bound below and skip
    // the loop, so that a missing limit message would go unnoticed.
    ASSERT_FALSE(errors.empty());
    // At the limit at most one body each of L0, L1 and L2 is open, with at most 64 calls in each,
    // and L3 calls nothing. That makes 192 messages at most. More would mean that refused calls
    // were still being expanded.
    EXPECT_LT(errors.size(), 64u * 3u + 1u);  // the calls left in the frames open at the limit
    for (const std::string& e : errors) {
      EXPECT_EQ(e.rfind("ERROR in line 265 (macro ", 0), 0u) << e;
      EXPECT_NE(e.find("): Too many lines from macro expansions"), std::string::npos) << e;
    }
  }
}

// The scope runs on through an INCLUDE both ways, a MACRO line's name is no
// scope, and a location label made by an expansion is the scope after it.
TEST(MacrosEndToEnd, LocalScopesAcrossIncludesAndExpansions) {
  TempDir dir;
  // The .c in M follows IN1 yet becomes @1.C, since local labels inside an expansion belong to the
  // expansion. The .d after the call becomes IN1.D, since the scope IN1 stays once M has ended.
  // Likewise SUB, set in i.asm, gives SUB.B back in this file.
  dir.write("prog.asm", lines({
                            "M MACRO",         // the macro's name is no label
                            "IN\\@ NOP",       //
                            ".c DEX",          //
                            " ENDM",           //
                            ".a0 NOP",         // $8000, before any scope
                            "MAIN NOP",        // $8001
                            " INCLUDE i.asm",  // .a = MAIN.A, SUB
                            ".b INX",          // $8004: SUB.B
                            " M",              // IN1 $8005, @1.C $8006
                            ".d INY",          // $8007: IN1.D
                            " LDA .a",         // IN1.A: undefined
                        }));
  dir.write("i.asm", lines({".a DEX", "SUB NOP"}));
  RunResult r = runQuorbel(dir.path(), {"-$k", "prog.asm"});
  EXPECT_EQ(r.status, 1) << r.out;
  // Stops before the LDA, whose operand has no defined value.
  EXPECT_EQ(hexOf(dir.read("prog.obj").substr(0, 8)), "EA EA CA EA E8 EA CA C8");
  EXPECT_EQ(passErrors(dir.read("prog.err"), 2),
            std::vector<std::string>{"ERROR in line 11: Undefined label in IN1.A"});
  // .A0 has no prefix because no scope is open yet, and there is no entry for M. Names are listed
  // in capitals, whatever the source uses.
  EXPECT_EQ(dir.read("prog.lab"), labelLine(".A0", "0008000") + labelLine("MAIN", "0008001") +
                                      labelLine("MAIN.A", "0008002") + labelLine("SUB", "0008003") +
                                      labelLine("SUB.B", "0008004") + labelLine("IN1", "0008005") +
                                      labelLine("@1.C", "0008006") + labelLine("IN1.D", "0008007"));
}

// Messages of expanded lines name the call's line (of its file) and the
// innermost macro's line; option E gives the call's place.
TEST(MacrosEndToEnd, MessagesOfExpandedLinesNameTheCallAndTheMacro) {
  TempDir dir;
  dir.write("prog.asm", lines({
                            "INNER MACRO",    // 1
                            " NOP",           //
                            "- BOGUS",        // INNER line 2
                            " ENDM",          //
                            "OUTER MACRO X",  // 5
                            " INNER",         //
                            " LDA \\X",       // OUTER line 2
                            " ENDM",          //
                            " OUTER #1",      // 9
                            "  INCLUDE inc.asm",
                        }));
  // The empty first line and the two leading spaces make the call's place differ from its place in
  // prog.asm, so a message that mixed up the files would show a wrong line or column.
  dir.write("inc.asm", lines({"", "  OUTER NOWHERE"}));
  RunResult r = runQuorbel(dir.path(), {"-ek", "prog.asm"});
  EXPECT_EQ(r.status, 1);
  std::string log = dir.read("prog.err");
  // BOGUS is reached through OUTER and then INNER, but only INNER is named, together with the line
  // of the outermost call in its file. The LDA comes from OUTER's own body, so there OUTER is
  // named.
  const std::vector<std::string> pass2 = {
      "ERROR in line 9 (macro INNER line 2): Unknown operator",
      "ERROR in line 2 of inc.asm (macro INNER line 2): Unknown operator",
      "ERROR in line 2 of inc.asm (macro OUTER line 2): Undefined label in NOWHERE",
  };
  EXPECT_EQ(passErrors(log, 2), pass2);
  // The undefined label is missing here, as pass 1 cannot know yet that no definition follows.
  EXPECT_EQ(passErrors(log, 1), (std::vector<std::string>{pass2[0], pass2[1]}));
  // Each error appears once, although the log has the unknown operators in both passes. The column
  // is counted from 1 in the call's line: 2 and 3 are where OUTER starts, and 9 is where its
  // argument NOWHERE starts, since the faulty operand came from there.
  EXPECT_EQ(r.err,
            "prog.asm:9:2: error: Unknown operator (macro INNER line 2)\n"
            "inc.asm:2:3: error: Unknown operator (macro INNER line 2)\n"
            "inc.asm:2:9: error: Undefined label in NOWHERE (macro OUTER line 2)\n");
  EXPECT_EQ(hexOf(dir.read("prog.obj").substr(0, 4)), "EA A9 01 EA");
}

// The listing shows conditional and definition lines as statements without
// bytes, leaves out inactive lines, and lists each expanded line under the
// call's line number; the summary counts the lines read from files.
TEST(MacrosEndToEnd, ListingOfConditionalsDefinitionsAndExpansions) {
  TempDir dir;
  dir.write("prog.asm", lines({
                            "MOVE MACRO SRC,DST",  // 1
                            " LDA \\SRC",          // 2
                            " STA \\DST ; copy",   // 3
                            " ENDM",               // 4
                            " IF 0",               // 5
                            " NOP",                // 6
                            " ELSE",               // 7
                            "GO MOVE $10,$20",     // 8
                            " ENDIF",              // 9
                        }));
  RunResult r = runQuorbel(dir.path(), {"-l", "prog.asm"});
  EXPECT_EQ(r.status, 0) << r.out;
  // Builds one listing line from its columns. The number is set right in 6 places and must not be
  // longer, as 6 - number.size() is unsigned and would wrap. The other padded fields are filled on
  // the right, so a line without a comment ends in spaces, which the comparison includes.
  auto row = [](const std::string& number, const std::string& location, const std::string& code,
                const std::string& label, const std::string& op, const std::string& operand,
                const std::string& comment = "") {
    // Fills up to a width but never shortens, so a text longer than its column would push the
    // later columns to the right.
    auto pad = [](std::string s, size_t n) {
      while (s.size() < n) s.push_back(' ');
      return s;
    };
    std::string line = pad(std::string(6 - number.size(), ' ') + number, 6) + " " + location + "  " + pad(code, 12) +
                       "  " + pad(label, 16) + pad(op, 7) + pad(operand, 16);
    // The comment text begins right after the source's semicolon. "; copy" is therefore passed as
    // " copy" and gives two spaces after the semicolon in the listing.
    if (!comment.empty()) line += "; " + comment;
    return line;
  };
  EXPECT_EQ(crlfLines(dir.read("prog.lst")), (std::vector<std::string>{
                                                 row("1", "008000", "", "MOVE", "MACRO", "SRC,DST"),
                                                 row("2", "008000", "", "", "LDA", "\\SRC"),
                                                 row("3", "008000", "", "", "STA", "\\DST", " copy"),
                                                 row("4", "008000", "", "", "ENDM", ""),
                                                 row("5", "008000", "", "", "IF", "0"),
                                                 row("7", "008000", "", "", "ELSE", ""),
                                                 row("8", "008000", "", "GO", "MOVE", "$10,$20"),
                                                 row("8", "008000", "A5 10", "", "LDA", "$10"),
                                                 row("8", "008002", "85 20", "", "STA", "$20", " copy"),
                                                 row("9", "008004", "", "", "ENDIF", ""),
                                             }));
  EXPECT_EQ(passSummary(dir.read("prog.err"), 2), "9 Lines, 0 Errors, 1 Labels");
}

}  // namespace
