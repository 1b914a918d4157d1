// The command line: options words in every place, one source, unknown
// letters and long options, --help and --version where they stand, and the
// long options --output, --include-dir, --define and --deps, with the
// dependency file read back by make.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string trace(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "] ";
  return s;
}

// Every problem of the command line: its message after the banner, status 1,
// nothing on standard error and no file made. The words are taken in order
// and the first problem ends the reading.
TEST(CommandLine, RefusedArguments) {
  struct RefusedCase {
    std::vector<std::string> args;
    std::string message;
  };
  const RefusedCase cases[] = {
      {{"-x", "game"}, "Unknown option x"},
      {{"game", "-lX"}, "Unknown option X"},
      {{"-s-l", "game"}, "Unknown option -"},
      {{"-o", "out.smc", "game"}, "Unknown option o"},
      {{"-I", "inc", "game"}, "Unknown option I"},
      {{"/q", "game"}, "Unknown option q"},
      {{"game", "other"}, "Only one source file, not other"},
      {{"game", "b", "c"}, "Only one source file, not b"},
      // A "/" word is options only as the first argument.
      {{"game", "/L"}, "Only one source file, not /L"},
      {{"--output", "x.sfc", "game"}, "Unknown option --output"},
      {{"--output=", "game"}, "Unknown option --output="},
      {{"game", "--HELP"}, "Unknown option --HELP"},
      {{"game", "--"}, "Unknown option --"},
      {{"game", "--deps"}, "Unknown option --deps"},
      {{"game", "--include-dir="}, "Unknown option --include-dir="},
      {{"game", "--define="}, "Unknown option --define="},
      {{"game", "--define==3"}, "Unknown option --define==3"},
      {{"game", "--frob=1"}, "Unknown option --frob=1"},
      {{"game", "--help=1"}, "Unknown option --help=1"},
      {{"-x", "--help"}, "Unknown option x"},
      {{"game", "other", "-x"}, "Only one source file, not other"},
      // An empty argument is the source all the same.
      {{"", "game"}, "Only one source file, not game"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(trace(c.args));
    TempDir dir;
    dir.write("game.asm", " NOP\r\n");
    RunResult r = runQuorbel(dir.path(), c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + c.message + "\r\n");
    EXPECT_EQ(r.err, "");
    expectFolderHolds(dir.path(), {{"game.asm", " NOP\r\n"}});
  }
}

// --help and --version end the reading where they are met, after any
// options before them.
TEST(CommandLine, HelpAndVersionWhereTheyStand) {
  struct HelpCase {
    std::vector<std::string> args;
    std::string out;
  };
  const HelpCase cases[] = {
      {{"game", "--help"}, kBanner + kUsage},
      {{"-l", "--help", "game"}, kBanner + kUsage},
      {{"--version", "game"}, kBanner},
      {{"game", "-s", "--version", "-x"}, kBanner},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(trace(c.args));
    TempDir dir;
    dir.write("game.asm", " NOP\r\n");
    RunResult r = runQuorbel(dir.path(), c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    expectFolderHolds(dir.path(), {{"game.asm", " NOP\r\n"}});
  }
}

TEST(CommandLine, OutputNames) {
  const std::string source = "START NOP\r\n";
  const std::string log = logOf(1, 1, {}, {}, "008000-008001");
  const std::string object = objectOf("EA");
  const std::string image = imageOf(object);
  const std::string lab = labelLine("START", "0008000");
  const RunCase cases[] = {
      {".sfc: no copier header",
       {{"game.asm", source}},
       "",
       {"--output=rom.sfc", "game"},
       0,
       {{"rom.sfc", object}, {"rom.obj", object}, {"rom.err", log}},
       ""},
      {".SfC in any case",
       {{"game.asm", source}},
       "",
       {"game", "--output=ROM.SfC"},
       0,
       {{"ROM.SfC", object}, {"ROM.obj", object}, {"ROM.err", log}},
       ""},
      {".smc keeps the copier header",
       {{"game.asm", source}},
       "",
       {"--output=rom.smc", "game"},
       0,
       {{"rom.smc", image}, {"rom.obj", object}, {"rom.err", log}},
       ""},
      {"up to the last dot, in a folder, with the optional outputs",
       {{"game.asm", source}, {"out.d/keep", ""}},
       "",
       {"-l$", "--output=out.d/v1.2.sfc", "game"},
       0,
       {{"out.d/v1.2.sfc", object},
        {"out.d/v1.2.obj", object},
        {"out.d/v1.2.err", log},
        {"out.d/v1.2.lab", lab},
        {"out.d/v1.2.lst", "     1 008000  EA            START           NOP                    \r\n"}},
       ""},
      {"no dot: the image under FILE itself",
       {{"src/game.asm", source}},
       "",
       {"src/game", "--output=rom"},
       0,
       {{"rom", image}, {"rom.obj", object}, {"rom.err", log}},
       ""},
      {"a dot in a folder only",
       {{"game.asm", source}, {"a.b/keep", ""}},
       "",
       {"--output=a.b/rom", "game"},
       0,
       {{"a.b/rom", image}, {"a.b/rom.obj", object}, {"a.b/rom.err", log}},
       ""},
      {"the last --output counts",
       {{"game.asm", source}},
       "",
       {"--output=one.sfc", "game", "--output=two.smc"},
       0,
       {{"two.smc", image}, {"two.obj", object}, {"two.err", log}},
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

// The error log of a run whose every pass reads `lines` lines and whose
// table holds `defined` labels from the command line before pass 0 and
// `labels` after pass 1.
std::string defineLog(int lines, int defined, int labels, const std::vector<std::string>& errors,
                      const std::string& range) {
  auto summary = [&](size_t errorCount, int labelCount) {
    return ": " + std::to_string(lines) + " Lines, " + std::to_string(errorCount) + " Errors, " +
           std::to_string(labelCount) + " Labels\r\n";
  };
  std::string errorLines;
  for (const std::string& e : errors) errorLines += e + "\r\n";
  return "Pass 0" + summary(0, defined) + "Pass 1" + errorLines + summary(errors.size(), labels) + "Pass 2" +
         errorLines + summary(errors.size(), labels) + range + "\r\n";
}

TEST(CommandLine, Define) {
  const std::string uses = " DCB FOO\r\n";
  auto outputs = [](const std::string& log, const std::string& hex) {
    std::string object = objectOf(hex);
    return Files{{"prog.err", log}, {"prog.obj", object}, {"prog.smc", imageOf(object)}};
  };
  Files withLabels = outputs(defineLog(2, 2, 3, {}, "008000-008002"), "07 01");
  withLabels["prog.lab"] = labelLine("FOO", "0000007") + labelLine("BAR", "0000001") + labelLine("START", "0008001");
  Files withSymbols = withLabels;
  withSymbols["prog.sym"] =
      "[labels]\r\n00:0007 Foo\r\n00:0001 BAR\r\n00:8001 START\r\n\r\n[source files]\r\n0000 5edf05a1 prog.asm\r\n"
      "\r\n[addr-to-line mapping]\r\n00:8000 0000:00000001\r\n00:8001 0000:00000002\r\n";
  const RunCase cases[] = {
      {"without a value: 1",
       {{"prog.asm", uses}},
       "",
       {"--define=FOO", "prog"},
       0,
       outputs(defineLog(1, 1, 1, {}, "008000-008001"), "01"),
       ""},
      {"an expression of numbers, the name in any case",
       {{"prog.asm", " LDA #FOO\r\n"}},
       "",
       {"prog", "--define=foo=$10+2*%11"},
       0,
       outputs(defineLog(1, 1, 1, {}, "008000-008002"), "A9 16"),
       ""},
      {"the last value of a name, first in the label file",
       {{"prog.asm", " DCB FOO\r\nSTART DCB BAR\r\n"}},
       "",
       {"-$", "--define=FOO=3", "--define=BAR", "--define=Foo=7", "prog"},
       0,
       withLabels,
       ""},
      {"the symbol file names each as first written on the command line",
       {{"prog.asm", " DCB FOO\r\nSTART DCB BAR\r\n"}},
       "",
       {"-$d", "--define=Foo=3", "--define=BAR", "--define=FOO=7", "prog"},
       0,
       withSymbols,
       ""},
      {"a definition in the source is a duplicate in passes 1 and 2",
       {{"prog.asm", "Foo NOP\r\nFOO EQU 9\r\n DCB FOO\r\n"}},
       "",
       {"--define=FOO=5", "prog"},
       1,
       outputs(defineLog(3, 1, 1, {"ERROR in line 1: Duplicate label Foo", "ERROR in line 2: Duplicate label FOO"},
                         "008000-008002"),
               "EA 05"),
       ""},
  };
  for (const RunCase& c : cases) checkRun(c);
}

// The folder of the file that holds the line first, then each include
// folder in the order given, as written and then in upper case within each.
TEST(CommandLine, IncludeFolders) {
  const std::string object = objectOf("53 32 63 44 45");
  const Files inputs = {
      {"src/prog.asm", " BIN a.bin\r\n BIN b.bin\r\n BIN c.bin\r\n INCLUDE d.inc\r\n BIN /e.bin\r\n"},
      {"src/a.bin", "S"},
      {"inc1/a.bin", "1"},
      {"inc2/b.bin", "2"},
      {"inc1/C.BIN", "c"},
      {"inc2/c.bin", "x"},
      {"inc2/d.inc", " DCB $44\r\n INCLUDE f.inc\r\n"},
      {"inc2/f.inc", " DCB $45\r\n"},
      // Absolute names are not searched for in the include folders.
      {"inc1/e.bin", "E"},
  };
  const std::string missing = "ERROR in line 5: Error reading binary file /e.bin";
  RunCase c{"include folders",
            inputs,
            "",
            {"-k", "--include-dir=inc1", "src/prog.asm", "--include-dir=inc2/"},
            1,
            {{"src/prog.err", logOf(8, 0, {missing}, {missing}, "008000-008005")},
             {"src/prog.obj", object},
             {"src/prog.smc", imageOf(object)}},
            ""};
  checkRun(c);
}

// Sets the file's time `age` seconds before now.
void age(const std::string& path, int seconds) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

// What `make -n` says about the ROM image in dir, with the dependency file
// included by the Makefile.
std::string makeDryRun(const TempDir& dir) {
  std::string command = "cd '" + dir.path() + "' && make -n -f rules.mk >out.txt 2>&1";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("out.txt");
  return dir.read("out.txt");
}

TEST(CommandLine, DependencyFileReadBackByMake) {
  if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "make is not installed";
  TempDir dir;
  fs::create_directories(dir.file("my gfx"));
  fs::create_directories(dir.file("lib"));
  dir.write("prog.asm",
            " BIN tiles.bin\r\n INCLUDE hw.inc\r\n BIN tiles.bin\r\n BIN missing.bin\r\n INCLUDE prog.asm\r\n");
  dir.write("my gfx/tiles.bin", "T");
  dir.write("lib/hw.inc", " DCB 1\r\n INCLUDE hw.inc\r\n BIN more.bin\r\n");
  dir.write("lib/more.bin", "M");
  // K keeps the image of the run with errors, for make to compare with.
  RunResult r = runQuorbel(dir.path(), {"-k", "--deps=first.d", "--include-dir=my gfx", "prog", "--include-dir=lib",
                                        "--deps=prog.d", "--output=rom.sfc"});
  EXPECT_EQ(r.status, 1) << r.out;  // missing.bin, and the self-including files
  EXPECT_FALSE(dir.exists("first.d"));
  // pass 0 reads the included file first; each file once, by the path opened.
  EXPECT_EQ(dir.read("prog.d"),
            "rom.sfc rom.obj: prog.asm lib/hw.inc my\\ gfx/tiles.bin lib/more.bin\n"
            "lib/hw.inc:\n"
            "my\\ gfx/tiles.bin:\n"
            "lib/more.bin:\n");

  dir.write("rules.mk", "rom.sfc:\n\techo rebuild\n-include prog.d\n");
  for (const char* name : {"prog.asm", "lib/hw.inc", "my gfx/tiles.bin", "lib/more.bin"}) age(dir.file(name), 100);
  EXPECT_EQ(makeDryRun(dir).find("echo rebuild"), std::string::npos) << "up to date";
  age(dir.file("my gfx/tiles.bin"), 0);
  age(dir.file("rom.sfc"), 50);
  EXPECT_NE(makeDryRun(dir).find("echo rebuild"), std::string::npos) << "a BIN file with a space in its path";
  age(dir.file("my gfx/tiles.bin"), 100);
  EXPECT_EQ(makeDryRun(dir).find("echo rebuild"), std::string::npos);
  age(dir.file("lib/hw.inc"), 0);
  EXPECT_NE(makeDryRun(dir).find("echo rebuild"), std::string::npos) << "an included file";
  age(dir.file("lib/hw.inc"), 100);
  fs::remove(dir.file("lib/more.bin"));
  EXPECT_NE(makeDryRun(dir).find("echo rebuild"), std::string::npos) << "a file that has gone";
}

// A source without INCLUDE or BIN depends on itself only; a source that
// cannot be read leaves no dependency file.
TEST(CommandLine, DependencyFileOfPlainAndUnreadableSources) {
  TempDir dir;
  dir.write("my prog.asm", " NOP\r\n");
  RunResult r = runQuorbel(dir.path(), {"my prog", "--deps=deps.mk"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.read("deps.mk"), "my\\ prog.smc my\\ prog.obj: my\\ prog.asm\n");

  TempDir empty;
  r = runQuorbel(empty.path(), {"absent", "--deps=deps.mk"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(empty.exists("deps.mk"));
}

}  // namespace
