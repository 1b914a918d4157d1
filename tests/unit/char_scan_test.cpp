// The byte scans: the wide road (16 bytes a step), the wide road over a
// padded buffer and the byte-at-a-time road all give the index of the first of three byte values, for every
// length from 0 to 40 and every position of each of the three, and never
// look past the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/char_scan.h"

namespace {

struct Targets {
  char a, b, c;
};

// The searches that the assembler makes, and bytes with bit 7 set.
const Targets kTargets[] = {
    {';', '\'', '"'}, {'\n', '\r', 26}, {',', '"', '"'}, {' ', ' ', ' '}, {'\x80', '\xFF', '\0'},
};

// n bytes that are none of the targets.
std::string filler(size_t n, const Targets& t) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    char c = static_cast<char>((i * 37 + 11) & 0xFF);
    if (c == t.a || c == t.b || c == t.c) c = 'x';
    s.push_back(c);
  }
  return s;
}

// Every road on the first n bytes of s; the padded one with sixteen more
// bytes after them, the targets among them.
void expectBothRoads(const std::string& s, size_t n, const Targets& t, size_t expected) {
  EXPECT_EQ(findFirstOf3(s.data(), n, t.a, t.b, t.c), expected);
  EXPECT_EQ(findFirstOf3Scalar(s.data(), n, t.a, t.b, t.c), expected);
  std::string padded = s.substr(0, n) + std::string(8, t.a) + std::string(8, t.c);
  EXPECT_EQ(findFirstOf3Padded(padded.data(), n, t.a, t.b, t.c), expected);
}

TEST(CharScan, EveryTargetAtEveryPosition) {
  for (const Targets& t : kTargets)
    for (size_t n = 0; n <= 40; ++n) {
      SCOPED_TRACE("length " + std::to_string(n) + ", targets " + std::to_string(t.a) + " " + std::to_string(t.b) +
                   " " + std::to_string(t.c));
      std::string plain = filler(n, t);
      expectBothRoads(plain, n, t, n);
      for (char target : {t.a, t.b, t.c})
        for (size_t at = 0; at < n; ++at) {
          SCOPED_TRACE("byte " + std::to_string(target) + " at " + std::to_string(at));
          std::string s = plain;
          s[at] = target;
          expectBothRoads(s, n, t, at);
          // Later targets do not count.
          for (size_t later = at + 1; later < n; later += 7) {
            std::string two = s;
            two[later] = t.a;
            expectBothRoads(two, n, t, at);
          }
        }
      // A target right after the end is not found.
      std::string beyond = plain + std::string(1, t.c);
      expectBothRoads(beyond, n, t, n);
    }
}

}  // namespace
