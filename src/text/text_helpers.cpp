/*
 * Converts between fixed-capacity texts and 32-bit numbers, and upper-cases, trims and pads text.
 * Most results are built in a Text and returned by value, while trimmedView returns a window onto
 * the caller's characters. Number reading runs in unsigned arithmetic, so long input wraps modulo
 * 2^32 and nothing is reported as an error.
 */
#include "text/text_helpers.h"

#include <cstring>

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

// The loops below read and write whole 16-byte blocks up to the length
// rounded up to 16: the buffer must hold them.
static_assert(sizeof(Text::chars) == 256 && sizeof(Text::chars) % 16 == 0 &&
                  sizeof(Text::chars) >= (static_cast<size_t>(Text::kCapacity) + 15) / 16 * 16,
              "the block-at-a-time upper-casing needs a 256-byte text buffer");

void upperCaseInto(Text& out, std::string_view s) {
  size_t n = s.size() < static_cast<size_t>(Text::kCapacity) ? s.size() : static_cast<size_t>(Text::kCapacity);
  // memmove, because s may be a view into out itself.
  if (n > 0) std::memmove(out.chars, s.data(), n);
  out.len = static_cast<int>(n);
  // The buffer holds 256 bytes, so the last step stays inside it.
  for (size_t i = 0; i < n; i += 16) upperCaseBlock(out.chars + i, out.chars + i);
}

void upperCaseText(Text& out, const Text& in) {
  // Both buffers hold 256 bytes: whole blocks are copied, the bytes past the
  // length with them.
  size_t n = static_cast<size_t>(in.len);
  for (size_t i = 0; i < n; i += 16) upperCaseBlock(out.chars + i, in.chars + i);
  out.len = in.len;
}

Text upperCase(std::string_view s) {
  Text t;
  upperCaseInto(t, s);
  return t;
}

Text decimalText(int32_t value) {
  char buf[12];
  int n = 0;
  // Negating as unsigned keeps the lowest value defined: -2147483648 gives magnitude 2147483648.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    // Digits come out lowest first, so -120 is stored as "021" and read backwards after the sign;
    // the do loop makes 0 give "0".
    buf[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Text t;
  if (value < 0) t.append('-');
  while (n > 0) t.append(buf[--n]);
  return t;
}

Text hexText(int32_t value, int digits) {
  Text t;
  uint32_t v = static_cast<uint32_t>(value);
  for (int k = digits - 1; k >= 0; --k) t.append(kHexDigits[(v >> (4 * k)) & 15]);
  return t;
}

// Works from the last digit with a growing weight: "1F" gives 15 + 16 = 31. An empty view gives 0,
// and beyond eight digits only the last eight count, as the weight has wrapped to 0.
int32_t hexValue(std::string_view s) {
  uint32_t total = 0, weight = 1;
  for (size_t i = s.size(); i-- > 0;) {
    total += weight * static_cast<uint32_t>(hexDigitValue(s[i]));
    weight *= 16;
  }
  return static_cast<int32_t>(total);
}

int32_t binaryValue(std::string_view s) {
  uint32_t total = 0, weight = 1;
  for (size_t i = s.size(); i-- > 0;) {
    int d = s[i] == '0' ? 0 : s[i] == '1' ? 1 : -1;
    total += weight * static_cast<uint32_t>(d);
    weight *= 2;
  }
  return static_cast<int32_t>(total);
}

void trimLeading(Text& t) {
  int n = 0;
  while (n < t.len && t.chars[n] == ' ') ++n;
  t.erase(0, n);
}

void trimTrailing(Text& t) { t.len = static_cast<int>(trimmedRightView(t.view()).size()); }

std::string_view trimmedView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  // A view of spaces only ends with b equal to e and gives an empty view.
  return s.substr(b, e - b);
}

Text padRight(std::string_view s, int width, char fill) {
  Text t(s);
  // append ignores characters once the text is full, so a larger width would keep the loop below
  // from ending.
  if (width > Text::kCapacity) width = Text::kCapacity;
  while (t.len < width) t.append(fill);
  return t;
}

Text padLeft(std::string_view s, int width, char fill) {
  Text t;
  // Counts from the length of s, so a text already as wide as width gets no fill and is not
  // shortened to it.
  for (int n = static_cast<int>(s.size()); n < width; ++n) t.append(fill);
  t.append(s);
  return t;
}
