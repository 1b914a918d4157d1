// Small routines that move between texts and numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/text.h"

Text upperCase(std::string_view s);
void upperCaseInto(Text& out, std::string_view s);
// The same from a text; out may be in itself.
void upperCaseText(Text& out, const Text& in);
inline char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
// Sixteen bytes from `in` upper-cased into `out` (which may be `in`): a byte
// from 'a' to 'z' loses its 0x20 bit, every other byte stays.
inline void upperCaseBlock(char* out, const char* in) {
#if defined(__SSE2__)
  // Signed compares: bytes from 0x80 up are below 'a'.
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('z' + 1)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_xor_si128(x, _mm_and_si128(lower, _mm_set1_epi8(0x20))));
#else
  char block[16];
  for (int i = 0; i < 16; ++i) block[i] = upperChar(in[i]);
  std::memcpy(out, block, 16);
#endif
}
// A character that may begin a name: a letter or "_".
inline bool isNameStartChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
// Value of a hexadecimal digit in either case, or -1 for any other character.
inline int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

Text decimalText(int32_t value);
// Exactly `digits` upper-case hex digits (1 to 8) of the low bits of value.
Text hexText(int32_t value, int digits);

int32_t hexValue(std::string_view s);
int32_t binaryValue(std::string_view s);

void trimLeading(Text& t);
void trimTrailing(Text& t);
std::string_view trimmedView(std::string_view s);  // both ends, spaces only
// Trailing spaces only.
inline std::string_view trimmedRightView(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Where the file name of a path begins: after its last "/" or backslash (0 when it
// has neither).
inline int fileNameStart(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && path[i - 1] != '/' && path[i - 1] != '\\') --i;
  return static_cast<int>(i);
}

Text padRight(std::string_view s, int width, char fill);
Text padLeft(std::string_view s, int width, char fill);

// 32-bit arithmetic that wraps modulo 2^32.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
