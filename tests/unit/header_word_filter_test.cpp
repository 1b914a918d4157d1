// Pass 0's filter against a plain search: ORG, NAM, COU, VER and CLU in every mix
// of cases, at every offset of buffers of 0 to 40 bytes (across the 16-byte
// steps of the wide road), between neighbours that come close to a word;
// and nothing past the end of the buffer counts.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/header_word_filter.h"

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether s holds one of the five words, in any case.
bool plainSearch(std::string_view s) {
  for (size_t i = 0; i + 3 <= s.size(); ++i) {
    std::string w = {lowerAscii(s[i]), lowerAscii(s[i + 1]), lowerAscii(s[i + 2])};
    if (w == "org" || w == "nam" || w == "cou" || w == "ver" || w == "clu") return true;
  }
  return false;
}

// Neighbours that hold no word: the first two letters of each, the words
// with bit 7 set, and words one letter off.
const std::string kFiller = "ORxNAxCOxVExCLx\xCF\xD2\xC7 ORFnalCOTvfrOSG\tcpuMANcLv\xC3\xCC\xD5xLU";

std::string filler(size_t n, size_t rotation) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(kFiller[(i + rotation) % kFiller.size()]);
  return s;
}

// Both roads on exactly s.size() bytes, in a buffer of that size.
void expectBothRoads(const std::string& s, bool expected) {
  std::vector<char> exact(s.begin(), s.end());
  const char* p = exact.empty() ? "" : exact.data();
  EXPECT_EQ(mayHoldHeaderWord(p, exact.size()), expected);
  EXPECT_EQ(mayHoldHeaderWordScalar(p, exact.size()), expected);
}

TEST(HeaderWordFilter, FillerAloneHoldsNoWord) {
  ASSERT_FALSE(plainSearch(kFiller + kFiller));
  for (size_t n = 0; n <= 40; ++n)
    for (size_t r = 0; r < kFiller.size(); ++r) {
      SCOPED_TRACE("length " + std::to_string(n) + ", rotation " + std::to_string(r));
      expectBothRoads(filler(n, r), false);
    }
}

TEST(HeaderWordFilter, EveryWordInEveryCaseAtEveryOffset) {
  for (const char* word : {"ORG", "NAM", "COU", "VER", "CLU"})
    for (int mask = 0; mask < 8; ++mask) {
      std::string w = word;
      for (int k = 0; k < 3; ++k)
        if (mask & (1 << k)) w[k] = lowerAscii(w[k]);
      for (size_t n = 0; n <= 40; ++n)
        for (size_t at = 0; at + 3 <= n; ++at)
          for (size_t r = 0; r < kFiller.size(); r += 5) {
            SCOPED_TRACE(w + " at " + std::to_string(at) + " of " + std::to_string(n) + ", rotation " +
                         std::to_string(r));
            std::string s = filler(n, r);
            s.replace(at, 3, w);
            ASSERT_TRUE(plainSearch(s));
            expectBothRoads(s, true);
          }
    }
}

// A word that the end of the buffer cuts does not count, though the bytes
// after the end would complete it.
TEST(HeaderWordFilter, WordCutByTheEnd) {
  for (const char* word : {"ORG", "nam", "Cou", "veR", "cLU"})
    for (size_t n = 0; n <= 40; ++n)
      for (size_t kept = 1; kept <= 2 && kept <= n; ++kept) {
        SCOPED_TRACE(std::string(word) + " cut to " + std::to_string(kept) + " at the end of " + std::to_string(n));
        std::string s = filler(n, 0) + std::string(word + kept);
        s.replace(n - kept, kept, std::string(word, kept));
        bool expected = plainSearch(std::string_view(s).substr(0, n));
        EXPECT_EQ(mayHoldHeaderWord(s.data(), n), expected);
        EXPECT_EQ(mayHoldHeaderWordScalar(s.data(), n), expected);
      }
}

}  // namespace
