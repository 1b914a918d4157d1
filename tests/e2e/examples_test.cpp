// The bundled examples assemble cleanly into bootable LoROM images, and the
// commands that README.md and docs/ show work as written.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line.substr(0, line.find(';')));
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The files that a source reads with BIN and INCLUDE, as written after the
// word.
std::vector<std::string> includedFiles(const std::string& source) {
  std::vector<std::string> names;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> w = words(line);
    for (size_t i = 0; i + 1 < w.size() && i < 2; ++i)
      if (upper(w[i]) == "BIN" || upper(w[i]) == "INCLUDE") names.push_back(w[i + 1]);
  }
  return names;
}

// The options of the command lines that a source's comments show for it
// ("build/quorbel --define=DEBUG examples/game.asm"), one list per line that
// has any.
std::vector<std::vector<std::string>> documentedOptions(const std::string& source, const std::string& name) {
  std::vector<std::vector<std::string>> lists;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != ';') continue;
    std::istringstream words(line.substr(1));
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 3 || w.front() != "build/quorbel" || w.back() != "examples/" + name) continue;
    std::vector<std::string> options;
    for (size_t i = 1; i + 1 < w.size(); ++i) {
      std::string option = w[i];
      if (option.size() >= 2 && option.front() == '\'' && option.back() == '\'')
        option = option.substr(1, option.size() - 2);
      options.push_back(option);
    }
    lists.push_back(options);
  }
  return lists;
}

std::vector<fs::path> exampleSources() {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(fs::path(QUORBEL_SOURCE_DIR) / "examples"))
    if (entry.path().extension() == ".asm") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());
  return sources;
}

unsigned byteAt(const std::string& image, size_t offset) {
  return offset < image.size() ? static_cast<unsigned char>(image[offset]) : 0x100;
}

unsigned wordAt(const std::string& image, size_t offset) {
  return byteAt(image, offset) | (byteAt(image, offset + 1) << 8);
}

}  // namespace

// Every example, assembled on its own in a scratch folder with the files it
// reads (BIN and INCLUDE), without options and with the options that its
// comments show, reports 0 errors in each pass and gives a ROM image that a LoROM
// console can start: map mode $20 and every vector the program can meet in
// the upper half of bank 0.
TEST(Examples, AssembleWithoutErrorsIntoLoRomImages) {
  std::vector<fs::path> sources = exampleSources();
  ASSERT_GE(sources.size(), 3u) << "hello.asm, text.asm and banks.asm are expected";
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    TempDir dir;
    std::string text = readFile(source);
    dir.write(source.filename().string(), text);
    for (const std::string& name : includedFiles(text)) {
      fs::path included = source.parent_path() / name;
      ASSERT_TRUE(fs::exists(included)) << name << " is missing from examples/";
      dir.write(name, readFile(included));
    }

    // As it stands, and with each set of options that its comments show.
    std::vector<std::vector<std::string>> optionSets = {{}};
    for (const std::vector<std::string>& options : documentedOptions(text, source.filename().string()))
      if (!options.empty()) optionSets.push_back(options);
    for (const std::vector<std::string>& options : optionSets) {
      std::vector<std::string> args = options;
      args.push_back(source.filename().string());
      SCOPED_TRACE(options.empty() ? std::string("no options") : options.front());
      RunResult run = runQuorbel(dir.path(), args);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out.find("ERROR in line"), std::string::npos) << run.out;
      int cleanPasses = 0;
      for (const std::string& line : crlfLines(run.out))
        if (line.rfind("Pass ", 0) == 0 && line.find(" Lines, 0 Errors, ") != std::string::npos) ++cleanPasses;
      EXPECT_EQ(cleanPasses, 3) << run.out;

      std::string stem = source.stem().string();
      std::string rom = dir.read(stem + ".smc");
      ASSERT_GE(rom.size(), 512u + 32768u);
      EXPECT_EQ((rom.size() - 512) % 32768, 0u);
      const size_t header = 512 + 0x7FC0;  // $00FFC0 in the image
      EXPECT_EQ(byteAt(rom, header + 0x15), 0x20u) << "map mode at $FFD5";
      EXPECT_EQ(byteAt(rom, header + 0x16), 0x00u) << "cartridge type at $FFD6";
      for (size_t vector : {0xFFEAu, 0xFFEEu, 0xFFFAu, 0xFFFCu, 0xFFFEu}) {
        unsigned target = wordAt(rom, 512 + (vector - 0x8000));
        EXPECT_GE(target, 0x8000u) << "vector at $" << std::hex << vector;
      }
    }
  }
}

namespace {

// The command blocks of a markdown text: fenced blocks tagged "sh".
std::vector<std::string> markdownCommands(const std::string& text) {
  std::vector<std::string> blocks;
  std::istringstream in(text);
  std::string line, block;
  bool inside = false, runnable = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (!inside) {
        runnable = line == "```sh";
        block.clear();
      } else if (runnable) {
        blocks.push_back(block);
      }
      inside = !inside;
      continue;
    }
    if (inside && runnable) block += line + "\n";
  }
  return blocks;
}

// The command lines of a man page: its .EX/.EE example blocks, unescaped.
std::vector<std::string> manPageCommands(const std::string& text) {
  std::vector<std::string> blocks;
  std::istringstream in(text);
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == ".EX") {
      inside = true;
      block.clear();
    } else if (line == ".EE") {
      inside = false;
      blocks.push_back(block);
    } else if (inside) {
      std::string plain;
      for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\\-") == 0) {
          plain += '-';
          ++i;
        } else if (line.compare(i, 4, "\\(aq") == 0) {
          plain += '\'';
          i += 3;
        } else if (line.compare(i, 2, "\\e") == 0) {
          plain += '\\';
          ++i;
        } else {
          plain += line[i];
        }
      }
      block += plain + "\n";
    }
  }
  return blocks;
}

// A copy of the work tree without its version control and build folders.
void copyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    std::string name = entry.path().filename().string();
    if (name == ".git" || name.rfind("build", 0) == 0) continue;
    fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

int runShell(const std::string& command, const std::string& log) {
  int status = std::system((command + " >" + log + " 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace

// Runs every command block of README.md, docs/*.md and the man page's
// examples, in that order, as written, in a copy of the tree, with HOME
// pointing to a scratch folder (so "make install PREFIX=$HOME/.local" lands
// there) and that folder's bin first on PATH. The copy's build folder is
// configured without the test suite first, so that "make demo" builds only
// the assembler. "make test" itself is left out: it is what runs this test,
// and CI runs it directly.
TEST(Documentation, CommandsWorkAsWritten) {
  const fs::path source = QUORBEL_SOURCE_DIR;
  std::vector<std::string> blocks;
  auto add = [&blocks](const std::vector<std::string>& more) { blocks.insert(blocks.end(), more.begin(), more.end()); };
  add(markdownCommands(readFile(source / "README.md")));
  std::vector<fs::path> docs;
  for (const auto& entry : fs::directory_iterator(source / "docs"))
    if (entry.path().extension() == ".md") docs.push_back(entry.path());
  std::sort(docs.begin(), docs.end());
  for (const fs::path& doc : docs) add(markdownCommands(readFile(doc)));
  add(manPageCommands(readFile(source / "docs" / "quorbel.1")));
  ASSERT_FALSE(blocks.empty());

  TempDir scratch;
  const fs::path tree = fs::path(scratch.path()) / "tree";
  const fs::path home = fs::path(scratch.path()) / "home";
  copyTree(source, tree);
  fs::create_directories(home);
  const std::string log = scratch.file("log");
  ASSERT_EQ(runShell("cmake -S '" + tree.string() + "' -B '" + (tree / "build").string() +
                         "' -DQUORBEL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo",
                     log),
            0)
      << readFile(log);

  // The make that runs the tests may pass its own settings down; the commands
  // are meant to run as a user would type them.
  const std::string env = "cd '" + tree.string() + "' && unset MAKEFLAGS MFLAGS MAKELEVEL DESTDIR BUILD && HOME='" +
                          home.string() + "' PATH='" + (home / ".local" / "bin").string() + "':\"$PATH\" ";
  bool installed = false;
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::string commands;
    std::istringstream in(blocks[i]);
    for (std::string line; std::getline(in, line);) {
      if (line == "make test") continue;
      if (line.rfind("make install", 0) == 0) installed = true;
      commands += line + "\n";
    }
    if (commands.empty()) continue;
    SCOPED_TRACE(commands);
    const std::string script = scratch.file("block" + std::to_string(i) + ".sh");
    std::ofstream(script) << commands;
    EXPECT_EQ(runShell(env + "sh -e '" + script + "'", log), 0) << readFile(log);
  }

  ASSERT_TRUE(installed) << "README.md shows no make install command";
  EXPECT_TRUE(fs::exists(home / ".local" / "bin" / "quorbel"));
  EXPECT_TRUE(fs::exists(home / ".local" / "share" / "man" / "man1" / "quorbel.1"));
}

// Every text in the header of messages (error messages, banner, usage text)
// appears in the manual, so that a new message cannot go undocumented.
TEST(Documentation, ManualListsEveryMessage) {
  std::string manual = readFile(fs::path(QUORBEL_SOURCE_DIR) / "docs" / "manual.md");
  std::replace(manual.begin(), manual.end(), '\n', ' ');  // a message may be wrapped onto the next line
  std::string header = readFile(fs::path(QUORBEL_SOURCE_DIR) / "src" / "base" / "messages.h");
  int count = 0;
  for (size_t open = header.find('"'); open != std::string::npos; open = header.find('"', open + 1)) {
    size_t close = header.find('"', open + 1);
    ASSERT_NE(close, std::string::npos);
    std::string text = header.substr(open + 1, close - open - 1);
    ++count;
    EXPECT_NE(manual.find(text), std::string::npos) << "not in docs/manual.md: \"" << text << "\"";
    open = close;
  }
  EXPECT_GT(count, 20);
}

// The man page renders without a warning from the formatter.
TEST(Documentation, ManPageRenders) {
  if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
  TempDir scratch;
  const std::string page = std::string(QUORBEL_SOURCE_DIR) + "/docs/quorbel.1";
  int status =
      std::system(("MANWIDTH=80 man -l '" + page + "' >" + scratch.file("out") + " 2>" + scratch.file("err")).c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << scratch.read("err");
  EXPECT_EQ(scratch.read("err"), "");
  std::string out = scratch.read("out");
  for (const char* section : {"NAME", "SYNOPSIS", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"})
    EXPECT_NE(out.find(section), std::string::npos) << section;
}
