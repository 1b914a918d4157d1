// Pass 0's filter against a plain search written from its rule: a line is
// read when it holds, in any case, one of ORG, NAM, COU, VER, CLU, ELS and
// ACR, or the two characters IF followed by anything, the end of the text
// included. Every road is held to that search: the byte-at-a-time one, the
// SSE2 one and the dispatcher (the AVX2 road where the processor has it),
// and the multi-line scans of plain lines likewise. Texts of every length
// around the 16- and 32-byte steps, each piece at every offset in them, and
// nothing past the end of the text counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/header_word_filter.h"

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether s holds a piece: one of the seven words of three characters, or
// "if" whatever follows it.
bool plainSearch(std::string_view s) {
  static const char* const kThree[] = {"org", "nam", "cou", "ver", "clu", "els", "acr"};
  for (size_t i = 0; i + 2 <= s.size(); ++i) {
    char a = lowerAscii(s[i]), b = lowerAscii(s[i + 1]);
    if (a == 'i' && b == 'f') return true;
    if (i + 3 > s.size()) break;
    char c = lowerAscii(s[i + 2]);
    for (const char* w : kThree)
      if (a == w[0] && b == w[1] && c == w[2]) return true;
  }
  return false;
}

// The lines at the front of a buffer that hold no piece and no character 26
// and end within the buffer: where the first other line begins, how many
// line ends (CR LF, LF or CR, each once) come before it, and whether the
// last of them is a CR alone.
PlainLines plainLinesModel(std::string_view s) {
  PlainLines m;
  size_t start = 0;
  for (;;) {
    size_t end = s.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return m;
    std::string_view line = s.substr(start, end - start);
    if (plainSearch(line) || line.find('\x1A') != std::string_view::npos) return m;
    bool crLf = s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n';
    start = end + (crLf ? 2 : 1);
    m.lineStart = start;
    m.lineEnds += 1;
    m.afterCarriageReturn = s[end] == '\r' && !crLf;
  }
}

std::string shown(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return "[" + out + "] of " + std::to_string(s.size());
}

// Every single-line road on exactly s.size() bytes, in a buffer of that size.
void expectEveryRoad(const std::string& s) {
  bool expected = plainSearch(s);
  std::vector<char> exact(s.begin(), s.end());
  const char* p = exact.empty() ? "" : exact.data();
  ASSERT_EQ(mayHoldHeaderWord(p, exact.size()), expected) << "dispatcher on " << shown(s);
  ASSERT_EQ(mayHoldHeaderWordSse2(p, exact.size()), expected) << "SSE2 road on " << shown(s);
  ASSERT_EQ(mayHoldHeaderWordScalar(p, exact.size()), expected) << "byte road on " << shown(s);
}

// Every multi-line road on exactly s.size() bytes.
void expectEveryLinesRoad(const std::string& s) {
  PlainLines m = plainLinesModel(s);
  std::vector<unsigned char> exact(s.begin(), s.end());
  static const unsigned char kNone = 0;
  const unsigned char* p = exact.empty() ? &kNone : exact.data();
  const PlainLines roads[] = {plainLinesAhead(p, exact.size()), plainLinesSse2(p, exact.size(), 0, PlainLines{}),
                              plainLinesScalar(p, exact.size(), 0, PlainLines{})};
  const char* const names[] = {"dispatcher", "SSE2 road", "byte road"};
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(roads[r].lineStart, m.lineStart) << names[r] << " on " << shown(s);
    ASSERT_EQ(roads[r].lineEnds, m.lineEnds) << names[r] << " on " << shown(s);
    ASSERT_EQ(roads[r].afterCarriageReturn, m.afterCarriageReturn) << names[r] << " on " << shown(s);
  }
}

// Neighbours that hold no piece: the first two characters of each word and
// of "if" with something else after them, "f" before "i", the letters with
// bit 7 set, and words one letter off.
const std::string kFiller =
    "ORxNAxCOxVExCLxELxACxIx\xCF\xD2\xC7 ORFnalCOTvfrOSG\tcpuMANcLvELaACeIgFI\xC9\xC6i\xC3\xCC\xD5xLUfEiLSxCR"
    "\xC5LS";

std::string filler(size_t n, size_t rotation) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(kFiller[(i + rotation) % kFiller.size()]);
  return s;
}

// The lengths around the steps of the wide roads (16 and 18, 32 and 34 and
// their multiples), and the short ones that no step takes.
const std::vector<size_t>& lengthsNearSteps() {
  static const std::vector<size_t> lengths = [] {
    std::vector<size_t> v;
    for (size_t n = 0; n <= 100; ++n)
      if (n <= 20 || n % 16 <= 3 || n % 16 >= 14) v.push_back(n);
    return v;
  }();
  return lengths;
}

// Each word in one mix of cases.
std::string inCase(std::string word, unsigned mask) {
  for (size_t k = 0; k < word.size(); ++k)
    if (mask & (1u << k)) word[k] = lowerAscii(word[k]);
  return word;
}

const char* const kWords[] = {"ORG", "NAM", "COU", "VER", "CLU", "ELS", "ACR", "IF"};

TEST(HeaderWordFilter, FillerAloneHoldsNoPiece) {
  ASSERT_FALSE(plainSearch(kFiller + kFiller));
  for (size_t n = 0; n <= 100; ++n)
    for (size_t r = 0; r < kFiller.size(); ++r) expectEveryRoad(filler(n, r));
}

TEST(HeaderWordFilter, EveryPieceInEveryCaseAtEveryOffset) {
  for (const char* word : kWords)
    for (unsigned mask = 0; mask < (1u << std::string_view(word).size()); ++mask) {
      std::string w = inCase(word, mask);
      for (size_t n : lengthsNearSteps())
        for (size_t at = 0; at + w.size() <= n; ++at)
          for (size_t r = 0; r < kFiller.size(); r += 11) {
            std::string s = filler(n, r);
            s.replace(at, w.size(), w);
            ASSERT_TRUE(plainSearch(s));
            expectEveryRoad(s);
          }
    }
}

// "IF" counts whatever byte follows it, and also as the last two characters
// of the text.
TEST(HeaderWordFilter, IfBeforeEveryByteAndAtTheEnd) {
  for (int b = 0; b < 256; ++b)
    for (size_t n : lengthsNearSteps())
      for (size_t at = 0; at + 3 <= n; ++at) {
        std::string s = filler(n, static_cast<size_t>(b) % kFiller.size());
        s.replace(at, 3, std::string("iF") + static_cast<char>(b));
        expectEveryRoad(s);
      }
  for (const char* w : {"IF", "if", "If", "iF"})
    for (size_t n = 2; n <= 100; ++n) {
      std::string s = filler(n - 2, n) + w;
      ASSERT_TRUE(plainSearch(s));
      expectEveryRoad(s);
    }
}

// A piece that the end of the text cuts does not count, though the bytes
// after the end would complete it; "IF" whole before the end counts.
TEST(HeaderWordFilter, PieceCutByTheEnd) {
  for (const char* word : {"ORG", "nam", "Cou", "veR", "cLU", "elS", "AcR", "If", "IFDEF", "ENDIF"})
    for (size_t n = 0; n <= 100; ++n)
      for (size_t kept = 1; kept < std::string_view(word).size() && kept <= n; ++kept) {
        std::string s = filler(n, 0) + std::string(word + kept);
        s.replace(n - kept, kept, std::string(word, kept));
        bool expected = plainSearch(std::string_view(s).substr(0, n));
        ASSERT_EQ(mayHoldHeaderWord(s.data(), n), expected) << word << " cut to " << kept << " at " << n;
        ASSERT_EQ(mayHoldHeaderWordSse2(s.data(), n), expected) << word << " cut to " << kept << " at " << n;
        ASSERT_EQ(mayHoldHeaderWordScalar(s.data(), n), expected) << word << " cut to " << kept << " at " << n;
      }
}

// Plain lines of every length ahead of one line that holds a piece (or
// character 26, or no line end), the piece at every offset, so that line
// ends, a CR LF cut by a step and the stop fall on every place of a step.
TEST(HeaderWordFilter, PlainLinesUpToThePiece) {
  const char* const ends[] = {"\n", "\r", "\r\n", "\n\r", "\r\r"};
  const char* const stops[] = {"ORG", "els", "aCr", "If", "iF\r", "IF\n", "\x1A"};
  for (const char* end : ends)
    for (size_t lineLength : {0, 1, 2, 5, 14, 15, 16, 17, 31, 33})
      for (size_t n : lengthsNearSteps()) {
        std::string plain;
        for (size_t i = 0; plain.size() < n; ++i) {
          plain += filler(lineLength, i * 3);
          plain += end;
        }
        plain.resize(n);
        expectEveryLinesRoad(plain);
        for (const char* stop : stops)
          for (size_t at = 0; at + std::string_view(stop).size() <= n; ++at) {
            std::string s = plain;
            s.replace(at, std::string_view(stop).size(), stop);
            expectEveryLinesRoad(s);
          }
      }
}

// Random texts of near misses and line ends with a piece now and then, up
// to a few steps long, through every road of both kinds.
TEST(HeaderWordFilter, RandomTextsOnEveryRoad) {
  const char* const pieces[] = {"org", "NAM", "cOu", "VEr", "Clu", "ELS", "acr", "IF", "ENDIF", "MACRO", "INCLUDE"};
  const char* const misses[] = {"i",  "f",  "I",    "F",    "EL",   "AC",   "OR",   "x",  "  ",   "\t",
                                "\r", "\n", "\r\n", "\x1A", "\xC9", "\xC6", "\xCC", "fi", "ENDI", "NA"};
  std::mt19937 rng(816);
  for (int round = 0; round < 40000; ++round) {
    std::string s;
    size_t size = rng() % 110;
    while (s.size() < size) {
      unsigned roll = rng() % 40;
      if (roll == 0)
        s += pieces[rng() % std::size(pieces)];
      else if (roll == 1)
        s.push_back('\0');
      else
        s += misses[rng() % std::size(misses)];
    }
    if (rng() % 2 == 0) s.resize(size);
    expectEveryRoad(s);
    expectEveryLinesRoad(s);
  }
}

}  // namespace
