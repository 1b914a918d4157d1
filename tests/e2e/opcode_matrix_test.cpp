// Every opcode that an accepted operand form produces is the 65C816 opcode
// matrix entry for that instruction and addressing mode, save for the few
// forms this assembler writes its own way. Checked against a table of the
// matrix and, when it is installed, against 64tass.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/assembler_state.h"
#include "encoder/operation_table.h"
#include "output/listing_output.h"
#include "support/test_support.h"

namespace {

// The WDC 65C816 opcode matrix, row by row (high nibble), each cell
// "MNEMONIC mode". Modes: i implied, s stack, A accumulator, # immediate,
// d direct, a absolute, al absolute long, r / rl relative, xyc block move.
// The push instructions are named by the operand they are written with
// (PEA a, PEI (d)); the long jumps appear as JMP al (5C) and JMP [a] (DC).
const char* const kMatrix[16][16] = {
    {"BRK s", "ORA (d,x)", "COP s", "ORA d,s", "TSB d", "ORA d", "ASL d", "ORA [d]", "PHP s", "ORA #", "ASL A", "PHD s",
     "TSB a", "ORA a", "ASL a", "ORA al"},
    {"BPL r", "ORA (d),y", "ORA (d)", "ORA (d,s),y", "TRB d", "ORA d,x", "ASL d,x", "ORA [d],y", "CLC i", "ORA a,y",
     "INC A", "TCS i", "TRB a", "ORA a,x", "ASL a,x", "ORA al,x"},
    {"JSR a", "AND (d,x)", "JSL al", "AND d,s", "BIT d", "AND d", "ROL d", "AND [d]", "PLP s", "AND #", "ROL A",
     "PLD s", "BIT a", "AND a", "ROL a", "AND al"},
    {"BMI r", "AND (d),y", "AND (d)", "AND (d,s),y", "BIT d,x", "AND d,x", "ROL d,x", "AND [d],y", "SEC i", "AND a,y",
     "DEC A", "TSC i", "BIT a,x", "AND a,x", "ROL a,x", "AND al,x"},
    {"RTI s", "EOR (d,x)", "WDM i", "EOR d,s", "MVP xyc", "EOR d", "LSR d", "EOR [d]", "PHA s", "EOR #", "LSR A",
     "PHK s", "JMP a", "EOR a", "LSR a", "EOR al"},
    {"BVC r", "EOR (d),y", "EOR (d)", "EOR (d,s),y", "MVN xyc", "EOR d,x", "LSR d,x", "EOR [d],y", "CLI i", "EOR a,y",
     "PHY s", "TCD i", "JMP al", "EOR a,x", "LSR a,x", "EOR al,x"},
    {"RTS s", "ADC (d,x)", "PER rl", "ADC d,s", "STZ d", "ADC d", "ROR d", "ADC [d]", "PLA s", "ADC #", "ROR A",
     "RTL s", "JMP (a)", "ADC a", "ROR a", "ADC al"},
    {"BVS r", "ADC (d),y", "ADC (d)", "ADC (d,s),y", "STZ d,x", "ADC d,x", "ROR d,x", "ADC [d],y", "SEI i", "ADC a,y",
     "PLY s", "TDC i", "JMP (a,x)", "ADC a,x", "ROR a,x", "ADC al,x"},
    {"BRA r", "STA (d,x)", "BRL rl", "STA d,s", "STY d", "STA d", "STX d", "STA [d]", "DEY i", "BIT #", "TXA i",
     "PHB s", "STY a", "STA a", "STX a", "STA al"},
    {"BCC r", "STA (d),y", "STA (d)", "STA (d,s),y", "STY d,x", "STA d,x", "STX d,y", "STA [d],y", "TYA i", "STA a,y",
     "TXS i", "TXY i", "STZ a", "STA a,x", "STZ a,x", "STA al,x"},
    {"LDY #", "LDA (d,x)", "LDX #", "LDA d,s", "LDY d", "LDA d", "LDX d", "LDA [d]", "TAY i", "LDA #", "TAX i", "PLB s",
     "LDY a", "LDA a", "LDX a", "LDA al"},
    {"BCS r", "LDA (d),y", "LDA (d)", "LDA (d,s),y", "LDY d,x", "LDA d,x", "LDX d,y", "LDA [d],y", "CLV i", "LDA a,y",
     "TSX i", "TYX i", "LDY a,x", "LDA a,x", "LDX a,y", "LDA al,x"},
    {"CPY #", "CMP (d,x)", "REP #", "CMP d,s", "CPY d", "CMP d", "DEC d", "CMP [d]", "INY i", "CMP #", "DEX i", "WAI i",
     "CPY a", "CMP a", "DEC a", "CMP al"},
    {"BNE r", "CMP (d),y", "CMP (d)", "CMP (d,s),y", "PEI (d)", "CMP d,x", "DEC d,x", "CMP [d],y", "CLD i", "CMP a,y",
     "PHX s", "STP i", "JMP [a]", "CMP a,x", "DEC a,x", "CMP al,x"},
    {"CPX #", "SBC (d,x)", "SEP #", "SBC d,s", "CPX d", "SBC d", "INC d", "SBC [d]", "INX i", "SBC #", "NOP i", "XBA i",
     "CPX a", "SBC a", "INC a", "SBC al"},
    {"BEQ r", "SBC (d),y", "SBC (d)", "SBC (d,s),y", "PEA a", "SBC d,x", "INC d,x", "SBC [d],y", "SED i", "SBC a,y",
     "PLX s", "XCE i", "JSR (a,x)", "SBC a,x", "INC a,x", "SBC al,x"},
};

// (mnemonic, mode) -> opcode
std::map<std::pair<std::string, std::string>, int> matrixByMode() {
  std::map<std::pair<std::string, std::string>, int> byMode;
  for (int op = 0; op < 256; ++op) {
    std::string cell = kMatrix[op >> 4][op & 15];
    size_t space = cell.find(' ');
    byMode[{cell.substr(0, space), cell.substr(space + 1)}] = op;
  }
  return byMode;
}

enum Shape { none, imm, plain, indexX, indexY, stack, ind, indX, indY, stackIndY, lind, lindY, relative, move };

struct Template {
  Shape shape;
  const char* operand;
  int32_t value;  // the number written in the operand
};

const Template kTemplates[] = {
    {none, "", 0},
    {imm, "#$12", 0x12},
    {imm, "#$1234", 0x1234},
    {plain, "$12", 0x12},
    {plain, "$1234", 0x1234},
    {plain, "$123456", 0x123456},
    {indexX, "$12,X", 0x12},
    {indexX, "$1234,X", 0x1234},
    {indexX, "$123456,X", 0x123456},
    {indexY, "$12,Y", 0x12},
    {indexY, "$1234,Y", 0x1234},
    {indexY, "$123456,Y", 0x123456},
    {stack, "$12,S", 0x12},
    {stack, "$1234,S", 0x1234},
    {ind, "($12)", 0x12},
    {ind, "($1234)", 0x1234},
    {indX, "($12,X)", 0x12},
    {indX, "($1234,X)", 0x1234},
    {indY, "($12),Y", 0x12},
    {indY, "($1234),Y", 0x1234},
    {stackIndY, "($12,S),Y", 0x12},
    {lind, "[$12]", 0x12},
    {lind, "[$1234]", 0x1234},
    {lindY, "[$12],Y", 0x12},
    {relative, "$8000", 0x8000},  // the statement's own address
    {move, "$7E,$7F", 0},
};

const char* const kSuffixes[] = {"", ".B", ".W", ".L"};

constexpr int32_t kLocation = 0x008000;

// The addressing mode that a shape written with `n` operand bytes stands for.
std::string modeOf(Shape shape, int n) {
  auto bySize = [n](const char* one, const char* two, const char* three) -> std::string {
    const char* m = n == 1 ? one : n == 2 ? two : n == 3 ? three : nullptr;
    return m ? m : "?";
  };
  switch (shape) {
    case none: return n == 0 ? "" : "?";
    case imm: return n == 1 || n == 2 ? "#" : "?";
    case plain: return bySize("d", "a", "al");
    case indexX: return bySize("d,x", "a,x", "al,x");
    case indexY: return bySize("d,y", "a,y", nullptr);
    case stack: return bySize("d,s", nullptr, nullptr);
    case ind: return bySize("(d)", "(a)", nullptr);
    case indX: return bySize("(d,x)", "(a,x)", nullptr);
    case indY: return bySize("(d),y", nullptr, nullptr);
    case stackIndY: return bySize("(d,s),y", nullptr, nullptr);
    case lind: return bySize("[d]", "[a]", nullptr);
    case lindY: return bySize("[d],y", nullptr, nullptr);
    case relative: return bySize("r", "rl", nullptr);
    case move: return bySize(nullptr, "xyc", nullptr);
  }
  return "?";
}

// One statement that assembles without any message in either pass.
struct Accepted {
  std::string mnemonic, suffix;
  Template form;
  std::string bytes;  // the statement's bytes in pass 2
  std::string line() const { return mnemonic + suffix + (form.operand[0] ? " " : "") + form.operand; }
};

bool isRelative(const std::string& mnemonic) {
  const auto byMode = matrixByMode();
  return byMode.count({mnemonic, "r"}) > 0 || mnemonic == "BRL";
}

// Every instruction of the operation table written in every form and width,
// keeping those that assemble cleanly.
std::vector<Accepted> acceptedStatements() {
  std::vector<Accepted> accepted;
  for (int i = 0; i < OperationTable::kSize; ++i) {
    if (OperationTable::group[i] == OperationGroup::directiveWord) continue;
    std::string mnemonic = OperationTable::mnemonic[i];
    bool branch = isRelative(mnemonic), blockMove = mnemonic == "MVN" || mnemonic == "MVP";
    for (const Template& t : kTemplates) {
      if ((t.shape == relative) != branch || (t.shape == move) != blockMove) continue;
      for (const char* suffix : kSuffixes) {
        AssemblerFixture fx;
        state.pass.location = kLocation;
        std::string line = " " + mnemonic + suffix + " " + t.operand;
        std::vector<std::string> messages = fx.statement(line, 1);
        state.pass.location = kLocation;
        std::vector<std::string> pass2 = fx.statement(line, 2);
        messages.insert(messages.end(), pass2.begin(), pass2.end());
        if (!messages.empty()) continue;
        // DEC and INC written with a suffix and no operand are no accumulator
        // form: they keep the statement's default byte 00, without a message.
        if (t.shape == none && *suffix && (mnemonic == "DEC" || mnemonic == "INC")) {
          EXPECT_EQ(std::string(codeText().view()), "00") << line;
          continue;
        }
        std::string bytes = bytesOf(codeText().view());
        EXPECT_EQ(static_cast<size_t>(state.line.size), bytes.size()) << line;
        accepted.push_back({mnemonic, suffix, t, bytes});
      }
    }
  }
  return accepted;
}

std::string canonical(const std::string& mnemonic) {
  static const std::map<std::string, std::string> synonyms = {{"SWA", "XBA"}, {"TAD", "TCD"}, {"TAS", "TCS"},
                                                              {"TDA", "TDC"}, {"TSA", "TSC"}, {"JML", "JMP"}};
  auto it = synonyms.find(mnemonic);
  return it == synonyms.end() ? mnemonic : it->second;
}

// The matrix opcode expected for an accepted statement, or -1.
int expectedOpcode(const Accepted& a) {
  static const auto byMode = matrixByMode();
  int n = static_cast<int>(a.bytes.size()) - 1;
  std::string name = canonical(a.mnemonic);
  std::string mode = modeOf(a.form.shape, n);
  // The forms written this assembler's way.
  if (a.mnemonic == "JML" && mode == "(a)") mode = "[a]";  // JML (a) is the indirect long jump
  if (name == "JSR" && mode == "al") name = "JSL";         // a 24-bit target makes JSR a JSL
  if (name == "PER" && mode == "#") mode = "rl";           // PER takes an immediate value
  if (mode.empty()) {                                      // no operand: implied, stack or accumulator
    for (const char* m : {"i", "s", "A"}) {
      auto it = byMode.find({name, m});
      if (it != byMode.end()) return it->second;
    }
    return -1;
  }
  auto it = byMode.find({name, mode});
  return it == byMode.end() ? -1 : it->second;
}

// The operand bytes an accepted statement must carry: its value, lowest byte
// first, in the width chosen (displacements for branches, destination bank
// first for block moves).
std::string expectedOperand(const Accepted& a) {
  int n = static_cast<int>(a.bytes.size()) - 1;
  int64_t value = a.form.value;
  if (a.form.shape == relative) value -= kLocation + 1 + n;
  if (a.form.shape == move) return std::string("\x7F\x7E", 2);
  if (a.form.shape != relative && n < 4 && value >= (int64_t{1} << (8 * n))) return "(value does not fit)";
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

TEST(OpcodeMatrix, TableHasEveryMnemonicOfTheAssembler) {
  // The matrix names: the instructions of the operation table (synonyms and
  // JML apart), plus COP and WDM, which the table leaves out.
  std::set<std::string> inMatrix, inTable;
  for (const auto& [key, op] : matrixByMode()) inMatrix.insert(key.first);
  for (int i = 0; i < OperationTable::kSize; ++i)
    if (OperationTable::group[i] != OperationGroup::directiveWord)
      inTable.insert(canonical(OperationTable::mnemonic[i]));
  inTable.insert("COP");
  inTable.insert("WDM");
  EXPECT_EQ(inMatrix, inTable);
  EXPECT_EQ(matrixByMode().size(), 256u);
}

TEST(OpcodeMatrix, EveryAcceptedFormGivesTheMatrixOpcode) {
  std::vector<Accepted> accepted = acceptedStatements();
  std::set<int> produced;
  for (const Accepted& a : accepted) {
    SCOPED_TRACE(a.line() + " -> " + hexOf(a.bytes));
    ASSERT_FALSE(a.bytes.empty());
    int opcode = static_cast<uint8_t>(a.bytes[0]);
    produced.insert(opcode);
    EXPECT_EQ(opcode, expectedOpcode(a));
    EXPECT_EQ(hexOf(a.bytes.substr(1)), hexOf(expectedOperand(a)));
  }
  // Every opcode of the matrix is reached, but COP and WDM.
  std::vector<std::string> missing;
  for (int op = 0; op < 256; ++op)
    if (op != 0x02 && op != 0x42 && !produced.count(op)) missing.push_back(kMatrix[op >> 4][op & 15]);
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
  EXPECT_FALSE(produced.count(0x02) || produced.count(0x42));
}

// ---- The same statements assembled by 64tass ----

std::string findProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = dir + "/" + name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The statement in 64tass syntax; empty for the forms this assembler writes
// with another meaning (PER with an immediate value).
std::string tassLine(const Accepted& a, int number) {
  int n = static_cast<int>(a.bytes.size()) - 1;
  std::string m = lower(a.mnemonic), operand = lower(a.form.operand);
  if (m == "per") return "";
  if (m == "jmp" && n == 3) m = "jml";
  if (m == "jsr" && n == 3) m = "jsl";
  switch (a.form.shape) {
    case none:
      return " " + m + (m == "asl" || m == "lsr" || m == "rol" || m == "ror" || m == "inc" || m == "dec" ? " a" : "");
    case imm: return std::string(n == 2 ? " .al\n .xl\n" : " .as\n .xs\n") + " " + m + " " + operand;
    case relative: {
      std::string label = "t" + std::to_string(number);
      return label + " " + m + " " + label;
    }
    case plain:
    case indexX:
    case indexY:
      if (!a.suffix.empty()) operand = "@" + lower(a.suffix.substr(1)) + " " + operand;
      return " " + m + " " + operand;
    case ind:
      if (m == "jml") operand = "[" + operand.substr(1, operand.size() - 2) + "]";
      return " " + m + " " + operand;
    default: return " " + m + " " + operand;
  }
}

TEST(OpcodeMatrix, AgreesWithPeerAssembler) {
  std::string tass = findProgram("64tass");
  if (tass.empty()) GTEST_SKIP() << "64tass is not installed";

  std::vector<Accepted> all = acceptedStatements(), compared;
  std::string source = " .cpu \"65816\"\n * = $8000\n";
  for (const Accepted& a : all) {
    std::string line = tassLine(a, static_cast<int>(compared.size()));
    if (line.empty()) continue;
    source += line + "\n";
    compared.push_back(a);
  }
  TempDir dir;
  dir.write("peer.asm", source);
  std::string command =
      "cd '" + dir.path() + "' && '" + tass + "' -q --nostart -L peer.lst -o peer.bin peer.asm > peer.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("peer.log");

  // Listing lines of code: ".8000<TAB>a9 12<TAB>..."
  std::vector<std::string> peerBytes;
  std::stringstream listing(dir.read("peer.lst"));
  for (std::string line; std::getline(listing, line);) {
    if (line.empty() || line[0] != '.') continue;
    std::stringstream fields(line);
    std::string address, hex;
    std::getline(fields, address, '\t');
    std::getline(fields, hex, '\t');
    peerBytes.push_back(bytesOf(hex));
  }
  ASSERT_EQ(peerBytes.size(), compared.size());
  for (size_t i = 0; i < compared.size(); ++i) {
    SCOPED_TRACE(compared[i].line() + "  /  " + tassLine(compared[i], static_cast<int>(i)));
    EXPECT_EQ(hexOf(compared[i].bytes), hexOf(peerBytes[i]));
  }
}

}  // namespace
