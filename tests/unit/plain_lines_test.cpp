// Pass 0 passes over the lines that its filter cannot take and only counts
// them. On random texts (line ends of every kind, character 26, the byte order
// mark, long lines, words of the filter cut by the end of a 64 KiB buffer),
// the line reader with those lines passed over must give the same lines to
// the filter, under the same numbers, and the same count of lines as the line
// reader alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "support/test_support.h"
#include "text/header_word_filter.h"

namespace {

// Pieces of text, words of the filter and their near misses among them.
const char* const kPieces[] = {"org", "ORG", "Nam", "cOu", "VER",  "clu",  "OR",   "rg",   "x",    " ",
                               "\t",  "AB",  "\r",  "\n",  "\r\n", "\r\r", "\n\r", "\xEF", "\xCF", "ve"};

std::string randomText(std::mt19937& rng, size_t size, bool withEnd) {
  std::string s;
  if (rng() % 4 == 0) s = "\xEF\xBB\xBF";
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  while (s.size() < size) {
    unsigned roll = rng() % 1000;
    if (roll < 3) {
      s.append(260 + rng() % 300, 'x');  // beyond the 255-character cut
    } else if (roll < 10) {
      s.append(std::string(40 + rng() % 40, ' ') + "org");
    } else {
      s += kPieces[piece(rng)];
    }
  }
  if (withEnd) s.insert(rng() % (s.size() + 1), 1, '\x1A');
  return s;
}

struct FilteredLine {
  size_t number;
  std::string text;
  bool lostCode;
  bool operator==(const FilteredLine&) const = default;
};

struct Reading {
  std::vector<FilteredLine> lines;  // those the filter takes
  size_t count = 0;
};

Reading readAll(const std::string& path, bool passOver) {
  SourceReader reader;
  Reading r;
  if (!reader.open(path)) {
    ADD_FAILURE() << "cannot open " << path;
    return r;
  }
  std::string_view line;
  for (;;) {
    if (passOver) r.count += reader.skipPlainLines();
    if (!reader.readLine(line)) break;
    ++r.count;
    if (mayHoldHeaderWord(line.data(), line.size())) r.lines.push_back({r.count, std::string(line), reader.lostCode()});
  }
  reader.close();
  return r;
}

void expectSameReading(const TempDir& dir, const std::string& text) {
  dir.write("text.asm", text);
  Reading plain = readAll(dir.file("text.asm"), false), passedOver = readAll(dir.file("text.asm"), true);
  EXPECT_EQ(passedOver.count, plain.count);
  ASSERT_EQ(passedOver.lines.size(), plain.lines.size());
  for (size_t i = 0; i < plain.lines.size(); ++i) ASSERT_EQ(passedOver.lines[i], plain.lines[i]) << "line " << i;
}

TEST(PlainLines, SameLinesAndCountAsTheLineReader) {
  TempDir dir;
  std::mt19937 rng(2026);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    size_t size = round < 40 ? rng() % 600 : 60000 + rng() % 140000;
    expectSameReading(dir, randomText(rng, size, round % 3 == 0));
  }
}

// Each piece placed so that the end of the first 64 KiB buffer falls at every
// place inside it and just around it: a CR LF split, a word cut in two, a
// character 26 on either side.
TEST(PlainLines, PiecesAcrossTheBufferEnd) {
  TempDir dir;
  std::mt19937 rng(7);
  const std::string pieces[] = {"\r\n", "\r", "\n", "org", "VER\r\n", "\x1A", "\r\x1A", "ab\r\nclu"};
  for (const std::string& piece : pieces)
    for (size_t back = 0; back <= piece.size() + 1; ++back) {
      SCOPED_TRACE("piece " + std::to_string(&piece - pieces) + ", " + std::to_string(back) + " before the end");
      std::string text = randomText(rng, 65536 + 200, false);
      text.replace(65536 - back, piece.size(), piece);
      expectSameReading(dir, text);
      // The same after a line that runs across the buffer end.
      text.replace(65000, 600, std::string(600, 'x'));
      expectSameReading(dir, text);
    }
}

// The wide road and the byte road of the scan agree on every buffer.
TEST(PlainLines, BothRoadsAgree) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20000; ++round) {
    std::string s = randomText(rng, rng() % 80, round % 4 == 0);
    if (s.size() >= 3 && rng() % 2 == 0) s.erase(0, 3);
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    PlainLines wide = plainLinesAhead(p, s.size()), bytes = plainLinesScalar(p, s.size(), 0, PlainLines{});
    ASSERT_EQ(wide.lineStart, bytes.lineStart) << round;
    ASSERT_EQ(wide.lineEnds, bytes.lineEnds) << round;
    ASSERT_EQ(wide.afterCarriageReturn, bytes.afterCarriageReturn) << round;
  }
}

}  // namespace
