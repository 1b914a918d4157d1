// Pass 2 in chunks changes nothing a run leaves behind. Each case is run once
// on one CPU (the plain sequential run) and then on four CPUs with
// QUORBEL_CHUNK_LINES set to several sizes, each run in a folder of its own;
// every file in the folder, standard output, standard error and the exit
// status must be the same byte for byte. The cases: the bundled examples and
// the fixtures; a generated program of routines, data and branches in CR LF,
// LF, CR and mixed line ends; errors and warnings from the first line to the
// last under the options that show them; values that settle only in pass 2;
// conditions, BIN, Ctrl-Z and a byte order mark; macros and included files;
// the symbol file, checksum and dependency file; and sources of a few lines
// or none.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The chunk sizes tried: a chunk of one line and up, and sizes that leave a
// few hundred lines in two or three chunks.
const int kChunkLines[] = {1, 2, 3, 5, 17, 100, 150};

struct ChunkCase {
  std::string name;
  Files inputs;                         // laid out in the run's folder
  std::vector<std::string> args;        // the source name among them
  int status = -1;                      // of the sequential run; -1 when not checked
  std::vector<std::string> shows = {};  // texts the sequential run shows on the screen or standard error
  // The values of QUORBEL_CHUNK_LINES tried ("": not set); none given: kChunkLines.
  std::vector<std::string> chunkLines = {};
};

std::vector<int> allowedCpus() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// For the child: the first `count` CPUs of the test's own mask, and
// QUORBEL_CHUNK_LINES set to `chunkLines` (removed when it is empty).
std::function<bool()> inChildOn(const std::vector<int>& cpus, size_t count, const std::string& chunkLines) {
  return [cpus, count, chunkLines] {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t i = 0; i < count && i < cpus.size(); ++i) CPU_SET(cpus[i], &set);
    if (::sched_setaffinity(0, sizeof set, &set) != 0) return false;
    if (chunkLines.empty()) return ::unsetenv("QUORBEL_CHUNK_LINES") == 0;
    return ::setenv("QUORBEL_CHUNK_LINES", chunkLines.c_str(), 1) == 0;
  };
}

struct Outcome {
  RunResult run;
  Files files;
};

Outcome runCase(const ChunkCase& c, const std::function<bool()>& inChild) {
  TempDir dir;
  for (const auto& [path, content] : c.inputs) {
    fs::create_directories(fs::path(dir.file(path)).parent_path());
    dir.write(path, content);
  }
  Outcome o;
  o.run = runQuorbel(dir.path(), c.args, inChild);
  o.files = filesBelow(dir.path());
  return o;
}

std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char ch : s) {
    if (ch >= 32 && ch < 127 && ch != '\\') {
      out.push_back(static_cast<char>(ch));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    }
  }
  return out;
}

// Where two texts part: the offset, the sizes and the bytes around it.
std::string difference(const std::string& sequential, const std::string& chunked) {
  auto [a, b] = std::mismatch(sequential.begin(), sequential.end(), chunked.begin(), chunked.end());
  size_t at = static_cast<size_t>(a - sequential.begin());
  size_t from = at < 24 ? 0 : at - 24;
  auto around = [&](const std::string& s) { return from < s.size() ? printable(s.substr(from, 64)) : ""; };
  return "first difference at byte " + std::to_string(at) + " (sizes " + std::to_string(sequential.size()) + ", " +
         std::to_string(chunked.size()) + ")\n  sequential: \"" + around(sequential) + "\"\n  chunked:    \"" +
         around(chunked) + "\"";
}

void expectSame(const std::string& what, const std::string& sequential, const std::string& chunked) {
  EXPECT_TRUE(sequential == chunked) << what << ": " << difference(sequential, chunked);
}

// The one comparison of every case: the sequential run, then a run on four
// CPUs for each chunk size, all alike.
void expectChunksChangeNothing(const ChunkCase& c, const std::vector<int>& cpus) {
  SCOPED_TRACE(c.name);
  Outcome sequential = runCase(c, inChildOn(cpus, 1, ""));
  ASSERT_NE(sequential.run.status, 122) << "the child could not set its CPUs";
  if (c.status >= 0) {
    EXPECT_EQ(sequential.run.status, c.status) << sequential.run.out << sequential.run.err;
  }
  for (const std::string& text : c.shows)
    EXPECT_NE((sequential.run.out + sequential.run.err).find(text), std::string::npos) << "missing: " << text;
  std::vector<std::string> sizes = c.chunkLines;
  if (sizes.empty())
    for (int lines : kChunkLines) sizes.push_back(std::to_string(lines));
  for (const std::string& lines : sizes) {
    SCOPED_TRACE("QUORBEL_CHUNK_LINES=" + (lines.empty() ? std::string("(not set)") : lines));
    Outcome chunked = runCase(c, inChildOn(cpus, 4, lines));
    EXPECT_EQ(chunked.run.status, sequential.run.status);
    expectSame("standard output", sequential.run.out, chunked.run.out);
    expectSame("standard error", sequential.run.err, chunked.run.err);
    std::set<std::string> names;
    for (const auto& f : sequential.files) names.insert(f.first);
    for (const auto& f : chunked.files) names.insert(f.first);
    for (const std::string& name : names) {
      auto s = sequential.files.find(name), k = chunked.files.find(name);
      if (s == sequential.files.end() || k == chunked.files.end()) {
        ADD_FAILURE() << name << " is left by the " << (k == chunked.files.end() ? "sequential" : "chunked")
                      << " run only";
        continue;
      }
      expectSame(name, s->second, k->second);
    }
  }
}

class PassChunks : public ::testing::Test {
 protected:
  void SetUp() override {
    cpus_ = allowedCpus();
    if (cpus_.size() < 2) GTEST_SKIP() << "the test may run on " << cpus_.size() << " CPU: pass 2 would not split";
  }
  void expectAll(const std::vector<ChunkCase>& cases) const {
    for (const ChunkCase& c : cases) expectChunksChangeNothing(c, cpus_);
  }
  std::vector<int> cpus_;
};

// Lines joined, each followed by `eol`.
std::string joined(const std::vector<std::string>& lines, std::string_view eol) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(eol);
  return text;
}

// Lines joined with CR LF, LF, CR and LF CR in turn (the last one a line
// feed and then a carriage return alone, an empty line between).
std::string joinedMixed(const std::vector<std::string>& lines) {
  const char* ends[] = {"\r\n", "\n", "\r", "\n\r"};
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % 4];
  return text;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string repeated(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

std::string hex2(int v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02X", v & 0xFF);
  return s;
}

// Blocks of six lines under labels PREFIX0, PREFIX1 ...: a local loop, a
// "+" skip and a call back to the block's own label.
std::vector<std::string> filler(const std::string& prefix, int blocks) {
  std::vector<std::string> l;
  for (int k = 0; k < blocks; ++k) {
    std::string name = prefix + std::to_string(k);
    l.push_back(name + "  LDA #" + std::to_string(k));
    l.push_back(".again DEC $10");
    l.push_back("        BNE .again");
    l.push_back("        BEQ +");
    l.push_back("        JSR " + name);
    l.push_back("+       RTS");
  }
  return l;
}

// Some three hundred lines in which nearly every line depends on what the
// lines above left: the location, the scope of local labels, "-" and "+",
// the register widths, labels defined above and below, the origin that a
// later ORG sets. Warnings only (immediates against the register widths,
// JSR and JMP to another bank).
std::vector<std::string> generatedProgram() {
  const int kRoutines = 14;
  std::vector<std::string> l = {
      "; Routines that call and branch to each other, each with its table",
      "        ORG $8000",
      "        NAM CHUNKED PROGRAM",
      "EARLY   EQU LATEVAL+1       ; settles in pass 2; only data reads it",
      "WIDE    EQU $1234",
      "",
  };
  for (int k = 0; k < kRoutines; ++k) {
    std::string n = std::to_string(k);
    auto rout = [&](int i) { return "ROUT" + std::to_string((i + kRoutines) % kRoutines); };
    l.push_back("; routine " + n);
    l.push_back(rout(k) + "   LDX.W #$00" + hex2(k * 17));
    l.push_back("\t.loop\tDEX");
    l.push_back("\tBNE .loop");
    l.push_back("-       DEY");
    l.push_back("        BPL -");
    l.push_back("        BEQ +");
    l.push_back("        JSR " + rout(k + 3));
    l.push_back("        BRA .done");
    l.push_back("+       LDA TAB" + n + ",X");
    l.push_back("        STA $7E2000,X");
    // The register widths that one routine leaves hold in the next.
    switch (k % 4) {
      case 0: l.insert(l.end(), {"        SEP #$30", "        LDA #5", "        REP #$30"}); break;
      case 1:
        l.insert(l.end(), {"        LDA #WIDE", "        LDX #5       ; X is 16 bits", "        SEP #$20"});
        break;
      case 2:
        l.insert(l.end(), {"        LDA #$1234   ; A is 8 bits", "        LDY #$1234", "        SEP #$10"});
        break;
      case 3: l.insert(l.end(), {"        LDX #$1234   ; X is 8 bits", "        PLP", "        LDA #$1234"}); break;
    }
    l.push_back("        BRA *+2");
    l.push_back("        JMP " + rout(k + 2));
    if (k > 0) l.push_back("        BRA " + rout(k - 1));
    if (k + 1 < kRoutines) l.push_back("        BRA " + rout(k + 1));
    l.push_back(".done   RTS");
    l.push_back("TAB" + n + "    DB " + n + ",2,3,\"AB\"");
    l.push_back("        DCW " + rout(k) + "-$800000,FWDW,EARLY");
    l.push_back("        DCL " + rout(k) + ",$7E2000");
    l.push_back("");
    if (k == 4) {
      l.push_back("; " + std::string(300, 'x'));
      l.push_back("        NOP     ; " + std::string(280, '-'));
      l.push_back("        INX" + std::string(300, ' ') + "; after the cut");
      l.push_back(std::string(30, '\t') + "; a comment past the 255th column");
    }
    if (k == 7) l.push_back("        ORG $808000         ; the last ORG decides");
  }
  l.insert(l.end(), {
                        "BIGBUF  DS 32000",
                        "        DS 1000             ; into the next bank",
                        "FAR     JSR ROUT0           ; JSL",
                        "        JMP ROUT1           ; JML",
                        "        LDA.L BIGBUF,X",
                        "        RTL",
                        "        PAD $9000",
                        "        DSW 3",
                        "FWDW    EQU 300",
                        "LATEVAL EQU $2100",
                    });
  return l;
}

// Errors and warnings from the second line to the last: a label defined
// early and again late, unknown operators, undefined labels, a branch out
// of range, cut lines, a condition on a later label.
std::vector<std::string> errorProgram() {
  std::vector<std::string> l = {
      "; errors and warnings all through the file",
      "DUP     NOP                 ; defined here first",
      "MAP     EQU $7C00",
      "        LDA NOWHERE",
      "L       XYZ                 ; one byte 00",
  };
  l = l + filler("EA", 6);
  l = l + std::vector<std::string>{
              "X       FOOBAR 1",
              "        REP #$10",
              "        LDX #0",
              "        SEP #$10",
              "        LDA #$8G",
              "        LDA MAP/1024*4",
              "        DCB 300",
              "        NOP 5",
              "        LDA 6/0",
              "TXSS",
              "INCX",
              "        BRA FARAWAY",
              "        DS 200",
              "FARAWAY NOP",
          };
  l = l + filler("EB", 6);
  l = l + std::vector<std::string>{
              "\tLDA\tNOWHERE2",
              "        DCB " + repeated("1,", 150) + "2",
              std::string(34, '\t') + "NOP",
              "        STA #1",
              "        LDA ($1234),Y",
              "        IF LATER",
              "        NOP",
              "        ENDIF",
              "        ELSE",
              "        JMP INCX",
          };
  l = l + filler("EC", 6);
  l = l + std::vector<std::string>{
              "DUP     NOP                 ; and again",
              "LATER   NOP",
              "        JSR NOWHERE3",
          };
  return l;
}

// Label values that pass 2 finds other than pass 1 did, far down the file:
// the lines after such a statement lie one byte lower in pass 2, and "+"
// keeps the location pass 1 gave it.
std::vector<std::string> lateSettling() {
  return filler("SA", 25) + std::vector<std::string>{
                                " BRA FWD",    " LDA ZP",  "FWD NOP",         "A1 EQU B1+1",
                                "B1 EQU C1*2", "C1 EQU 5", "SELF EQU SELF+1", "ZP EQU $10",
                            };
}

std::vector<std::string> earlySettling() {
  return std::vector<std::string>{"; the first statement changes its size", "        LDA ZP2"} + filler("SB", 12) +
         std::vector<std::string>{"        JMP LATER"} + filler("SC", 12) +
         std::vector<std::string>{"LATER   NOP", "        BRA FWD", "        LDA ZP", "FWD     NOP"} + filler("SD", 4) +
         std::vector<std::string>{"ZP2     EQU $20", "ZP      EQU $10"};
}

const std::string kBom = "\xEF\xBB\xBF";

// Conditions over long stretches, BIN, a byte order mark and a Ctrl-Z, with
// no INCLUDE and no macro.
std::string conditionsProgram() {
  std::vector<std::string> skipped =
      filler("SK", 5) + std::vector<std::string>{"L       XYZ", "-       NOP", "+       NOP"};
  return kBom + joined(
                    std::vector<std::string>{
                        "; conditions, BIN and the end of the text",
                        "        NAM CONDITIONS",
                        "        IFDEF PAL",
                        "        COU 2",
                        "        ELSE",
                        "        COU 1",
                        "        ENDIF",
                        "-       NOP",
                        "        IF LIVES-5",
                    } + skipped +
                        std::vector<std::string>{"        ELSE"} + filler("AS", 6) +
                        std::vector<std::string>{
                            "        ENDIF",
                            "        BRA -",
                            "        IFNDEF PAL",
                        } +
                        skipped +
                        std::vector<std::string>{
                            "        ENDIF",
                            "        IFDEF LATER          ; defined further down: false",
                            "        DCB 1",
                            "        ENDIF",
                            "        IF 1",
                            "        IF 0",
                            "        DCB 2",
                            "        ELSE",
                            "        DCB 3",
                            "        ENDIF",
                            "        ENDIF",
                            "font",
                            "        BIN font.bin",
                            "fontend",
                            "        LDA.W #fontend-font",
                        } +
                        filler("AT", 4) +
                        std::vector<std::string>{
                            "        BIN font.bin         ; the bytes kept from the first",
                            "        BIN big.bin          ; more than a bank half",
                            "        BIN missing.bin",
                            "LATER   BRA +",
                        } +
                        filler("AU", 3) + std::vector<std::string>{"+       NOP ; the last line\x1A", "L       XYZ"} +
                        filler("AV", 3),
                    "\r\n");
}

// Bytes of every value, line ends and Ctrl-Z among them.
std::string binary(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

// A macro body of thirty lines, so that a chunk may begin inside its
// definition.
std::vector<std::string> longBody() {
  std::vector<std::string> l;
  for (int k = 0; k < 10; ++k) {
    std::string n = std::to_string(k);
    l.insert(l.end(), {"\\P" + n + "  LDA #" + n, "        STA $1" + n, "        DCB \\@," + n});
  }
  return l;
}

std::vector<std::string> macrosProgram() {
  return std::vector<std::string>{
             "; macros and included files",
             "SETB    MACRO ADDR,VALUE",
             "        IF \\VALUE",
             "        LDA #\\VALUE",
             "        STA \\ADDR",
             "        ELSE",
             "        STZ \\ADDR",
             "        ENDIF",
             "        ENDM",
             "VBLWAIT MACRO",
             ".wait   LDA $4212",
             "        BPL .wait",
             "        ENDM",
             "TALLY MACRO",
             "mark\\@  NOP",
             "        DCB \\@",
             "        ENDM",
             "WASTE   MACRO N",
             "        IF \\N",
             "        NOP",
             "        WASTE \\N-1",
             "        ENDIF",
             "        ENDM",
             "LONGM   MACRO P",
         } +
         longBody() +
         std::vector<std::string>{
             "        ENDM",
             "        INCLUDE regs.inc",
             "start   SETB INIDISP,$8F",
             "        SETB NMITIMEN,0",
         } +
         filler("MA", 6) +
         std::vector<std::string>{
             "        VBLWAIT",          "        TALLY",    ".after  NOP",   "        INCLUDE more.inc",
             "        INCLUDE more.inc", "        LONGM LM", "        TALLY",
         } +
         filler("MB", 6) +
         std::vector<std::string>{
             "        INCLUDE \"sub dir/deep.inc\"",
             "        INCLUDE missing.inc",
             "        SETB $2100,LATE",
             "LATE    EQU 1",
             "        WASTE 5",
             "        JSR regsub",
             "        VBLWAIT",
         };
}

const Files& macroInputs() {
  static const Files inputs = {
      {"regs.inc", kBom + "INIDISP  EQU $2100\nNMITIMEN EQU $4200\n; registers\nregsub   LDA #1\n         RTS\n"
                          "\x1A L XYZ after the end of this file\n"},
      {"more.inc", "-       DEX\r        BNE -\r        BRA +\r        NOP 7\r+       RTS\r"},
      {"sub dir/deep.inc", "        TALLY\r\n        BIN font.bin\r\n        SETB $2101,2\r\n"},
      {"sub dir/font.bin", binary(100)},
  };
  return inputs;
}

// The regular files of a folder, by their names.
Files folderFiles(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path().string());
  return files;
}

TEST_F(PassChunks, ExamplesAndFixtures) {
  // Every source beside the files it reads: the folder that holds it is
  // copied whole.
  std::vector<fs::path> sources;
  for (const char* top : {"examples", "tests/fixtures"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUORBEL_SOURCE_DIR) / top))
      if (entry.is_regular_file() && entry.path().extension() == ".asm") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  ASSERT_GE(sources.size(), 6u);
  std::vector<ChunkCase> cases;
  for (const fs::path& source : sources) {
    Files folder = folderFiles(source.parent_path());
    std::string name = source.filename().string();
    for (std::vector<std::string> options :
         {std::vector<std::string>{}, {"-l$"}, {"-dc", "--deps=deps.d", "--define=DEBUG"}}) {
      std::string title = name;
      for (const std::string& o : options) title += " " + o;
      options.push_back(name);
      cases.push_back({title, folder, options});
    }
  }
  expectAll(cases);
}

TEST_F(PassChunks, GeneratedProgramInEveryLineEnd) {
  const std::vector<std::string> program = generatedProgram();
  const std::vector<std::string> shows = {"Immediate is 8 bits, but X and Y are 16 bits",
                                          "Immediate is 16 bits, but A is 8 bits",
                                          "JSR assembled as JSL: target in another bank", "12 Warnings"};
  std::string crlf = joined(program, "\r\n");
  expectAll({
      {"CR LF", {{"prog.asm", crlf}}, {"-l$", "prog.asm"}, 0, shows},
      {"LF", {{"prog.asm", joined(program, "\n")}}, {"-l$", "prog.asm"}, 0, shows},
      {"CR", {{"prog.asm", joined(program, "\r")}}, {"-l$", "prog.asm"}, 0, shows},
      {"mixed line ends", {{"prog.asm", joinedMixed(program)}}, {"-l$", "prog.asm"}, 0, shows},
      {"last line without its line end", {{"prog.asm", crlf + "        RTS"}}, {"-l$", "prog.asm"}, 0, shows},
      {"no options", {{"prog.asm", crlf}}, {"prog.asm"}, 0, shows},
      {"warnings fail the run", {{"prog.asm", crlf}}, {"-w", "prog.asm"}, 1, shows},
      {"warnings for an editor, failing", {{"prog.asm", crlf}}, {"-ew", "prog.asm"}, 1, {"prog.asm:"}},
      {"listing on the screen", {{"prog.asm", joined(program, "\r")}}, {"-s", "prog.asm"}, 0, shows},
  });
}

TEST_F(PassChunks, ErrorsAndWarningsThroughoutTheFile) {
  const std::vector<std::string> program = errorProgram();
  const std::vector<std::string> shows = {"Duplicate label DUP",
                                          "Unknown operator",
                                          "Undefined label in NOWHERE3",
                                          "Branch out of range",
                                          "Line too long, cut at 255 characters",
                                          "Label looks like a misspelt instruction TXSS",
                                          "Condition uses a label defined later",
                                          "ELSE without IF"};
  std::string crlf = joined(program, "\r\n");
  std::vector<ChunkCase> cases;
  for (const char* options : {"-e", "-w", "-k", "-s", "-#", "-l$", "-ekl$#"})
    cases.push_back({options, {{"prog.asm", crlf}}, {options, "prog.asm"}, 1, shows});
  cases.push_back({"LF, editor messages", {{"prog.asm", joined(program, "\n")}}, {"-e", "prog.asm"}, 1, shows});
  cases.push_back({"CR, listing", {{"prog.asm", joined(program, "\r")}}, {"-l$s", "prog.asm"}, 1, shows});
  cases.push_back({"mixed, kept", {{"prog.asm", joinedMixed(program)}}, {"-k#", "prog.asm"}, 1, shows});
  expectAll(cases);
}

TEST_F(PassChunks, ValuesThatSettleOnlyInPass2) {
  const std::vector<std::string> late = {
      "Statement size changed between passes, from 3 to 2 bytes", "Label value changed between passes FWD",
      "Label value changed between passes B1", "Label value changed between passes SELF"};
  const std::vector<std::string> early = {"WARNING in line 2: Statement size changed between passes",
                                          "Label value changed between passes LATER"};
  expectAll({
      {"late in the file", {{"prog.asm", joined(lateSettling(), "\r\n")}}, {"-l$", "prog.asm"}, 1, late},
      {"late, editor messages", {{"prog.asm", joined(lateSettling(), "\n")}}, {"-ek", "prog.asm"}, 1, late},
      {"early and late", {{"prog.asm", joined(earlySettling(), "\r\n")}}, {"-l$k", "prog.asm"}, 1, early},
      {"early and late, CR", {{"prog.asm", joined(earlySettling(), "\r")}}, {"-s", "prog.asm"}, 1, early},
  });
}

TEST_F(PassChunks, ConditionsMacrosIncludeAndBin) {
  const Files bins = {{"font.bin", binary(944)}, {"big.bin", binary(40000)}};
  Files conditions = bins, macros = macroInputs();
  conditions["prog.asm"] = conditionsProgram();
  macros["prog.asm"] = kBom + joined(macrosProgram(), "\r\n");
  Files macrosLf = macroInputs();
  macrosLf["prog.asm"] = joined(macrosProgram(), "\n");
  const std::string noBin = "Error reading binary file missing.bin";
  expectAll({
      {"conditions and BIN, defined names",
       conditions,
       {"-l$", "--define=LIVES=3+2", "--define=PAL", "prog.asm"},
       1,
       {noBin, "0 Errors, 2 Labels"}},
      {"conditions and BIN, no names", conditions, {"-l$", "prog.asm"}, 1, {noBin, "Undefined label in LIVES"}},
      {"conditions and BIN, editor messages", conditions, {"-e#", "--define=LIVES=5", "prog.asm"}, 1, {noBin}},
      {"macros and included files",
       macros,
       {"-l$", "prog.asm"},
       1,
       {"Error reading include file missing.inc", "(macro SETB line 1): Condition uses a label defined later",
        "in line 4 of more.inc: Ignoring unexpected operand 7"}},
      {"macros and included files, LF", macrosLf, {"-se", "prog.asm"}, 1, {"prog.asm:"}},
  });
}

// A source that includes files between its own lines, without macros: its
// chunks start on the source's lines only, and each reads the files its
// lines include.
TEST_F(PassChunks, IncludedFilesBetweenTheSourcesLines) {
  std::vector<std::string> main = {"        ORG $8000", "start   SEI", "        JSR init", "        BRA later"};
  for (int i = 0; i < 20; ++i) main.push_back("        LDA tbl+" + std::to_string(i) + ",X");
  main.push_back("        INCLUDE init.inc");
  for (int i = 0; i < 20; ++i) main.push_back("l" + std::to_string(i) + "      JSR sub" + std::to_string(i % 3));
  main.push_back("        INCLUDE \"sub dir/subs.inc\"");
  main.push_back("later   JMP start");
  main.push_back("        INCLUDE missing.inc");
  for (int i = 0; i < 20; ++i) main.push_back("        DW l" + std::to_string(19 - i) + ",sub2,tbl");
  main.push_back("        INCLUDE init.inc");
  main.push_back("tbl     DCB 1,2,3,4");
  const Files inputs = {
      {"init.inc", "init    REP #$30\r\n        LDX #$1FFF\r\n        TXS\r\n        RTS\r\n"},
      {"sub dir/subs.inc", "sub0    LDA #1\rsub1    LDA.W later\rsub2    BIN tiles.bin\r        RTS\r        FOO\r"},
      {"sub dir/tiles.bin", binary(300)},
  };
  Files crlf = inputs, lf = inputs;
  crlf["prog.asm"] = joined(main, "\r\n");
  lf["prog.asm"] = joined(main, "\n");
  const std::vector<std::string> shows = {"Error reading include file missing.inc", "Duplicate label init"};
  expectAll({
      {"CR LF, listing and labels", crlf, {"-l$", "prog.asm"}, 1, shows},
      {"LF, editor messages and dependencies", lf, {"-e", "--deps=deps.d", "prog.asm"}, 1, {"prog.asm:"}},
  });
}

// A program of more lines than the records keep the names' hashes from
// (131,072) and long enough for chunks of the default size: the names
// fetched ahead in both passes and the lines split ahead at full size.
TEST_F(PassChunks, ProgramOfTheDefaultSizes) {
  std::vector<std::string> program = {"        ORG $8000", "        JMP L0", "TBL     DCB 1,2,3,4"};
  int k = 0;
  for (; program.size() < 140000; ++k) {
    std::string name = "L" + std::to_string(k), next = "L" + std::to_string(k + 1);
    program.push_back(name + "      LDA TBL+" + std::to_string(k % 64) + ",X");
    program.push_back(".loop   DEC $10");
    program.push_back("        BNE .loop");
    program.push_back("        JSR " + (k % 3 == 0 && k > 0 ? "L" + std::to_string(k - 1) : name));
    program.push_back("        DCL " + name + "," + next + ",TBL");
    if (k % 1000 == 999) program.push_back("        PAD");
  }
  program.push_back("L" + std::to_string(k) + " NOP");
  const std::string source = joined(program, "\r\n");
  expectAll({{"with the label file",
              {{"prog.asm", source}},
              {"-$", "prog.asm"},
              0,
              {"JSR assembled as JSL"},
              {"", "20000", "70001"}}});
}

TEST_F(PassChunks, SymbolFileChecksumAndDependencies) {
  Files generated = {{"prog.asm", joined(generatedProgram(), "\r\n")}};
  Files conditions = {{"font.bin", binary(944)}, {"big.bin", binary(40000)}, {"prog.asm", conditionsProgram()}};
  Files macros = macroInputs();
  macros["prog.asm"] = joined(macrosProgram(), "\r\n");
  const std::vector<std::string> all = {"-dc", "--deps=deps.d", "prog.asm"};
  expectAll({
      {"generated program", generated, all, 0},
      {"generated program, checksum to a .sfc", generated, {"-c", "--output=rom.sfc", "prog.asm"}, 0},
      {"generated program, symbol file alone", generated, {"-d", "prog.asm"}, 0},
      {"conditions and BIN", conditions, all, 1},
      {"conditions and BIN, defined names",
       conditions,
       {"-dl$", "--deps=deps.d", "--define=LIVES=5", "--define=PAL", "prog.asm"},
       1},
      {"macros and included files", macros, all, 1},
      {"settling values", {{"prog.asm", joined(earlySettling(), "\r\n")}}, {"-dck", "--deps=deps.d", "prog.asm"}, 1},
  });
}

TEST_F(PassChunks, SourcesOfAFewLinesOrNone) {
  // With QUORBEL_CHUNK_LINES=1 each of these may be cut into one chunk per
  // line; a chunk may also begin between the CR and the LF of a line end.
  const struct {
    const char* name;
    std::string source;
  } sources[] = {
      {"empty", ""},
      {"byte order mark only", kBom},
      {"Ctrl-Z only", "\x1A"},
      {"Ctrl-Z first", "\x1A NOP\r\n L XYZ\r\n"},
      {"empty lines, CR LF", "\r\n\r\n\r\n"},
      {"empty lines, CR", "\r\r\r"},
      {"empty lines, LF", "\n\n\n"},
      {"empty lines, mixed", "\r\n\n\r\r\n\n\r"},
      {"one line without its line end", " NOP"},
      {"back and forward labels", "-       NOP\r\n        BRA -\r\n        BRA +\r\n+       RTS"},
      {"one byte lines", "A\r\nB\rC\nD\n\r"},
      {"label used before and after", "A NOP\r\n\r\nB BRA A\r\n BRA C\r\nC BRA B\r\n"},
      {"errors on every line", " LDA X1\r\n L XYZ\r\nD NOP\r\nD NOP\r\n BRA D+200\r\n"},
      {"size change on the first line", " LDA ZP\r\nF NOP\r\n BRA F\r\nZP EQU 1\r\n"},
      {"only a comment", "; nothing else"},
      {"a line longer than 255 characters", " DCB " + std::string(300, '1') + "\r\n NOP\r\n"},
  };
  std::vector<ChunkCase> cases;
  for (const auto& s : sources)
    for (const char* options : {"-l$", "-sd"})
      cases.push_back({std::string(s.name) + " " + options, {{"prog.asm", s.source}}, {options, "prog.asm"}});
  expectAll(cases);
}

}  // namespace
