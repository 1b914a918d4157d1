#include "output/listing_output.h"

#include <cstdint>
#include <cstring>

#include "base/assembler_state.h"
#include "base/object_sink.h"
#include "text/text_helpers.h"

namespace {

// Two characters for each value of a byte: its two decimal digits (0..99)
// and its two hex digits.
struct DigitPairs {
  char decimal[100][2];
  char hex[256][2];
};
constexpr DigitPairs makeDigitPairs() {
  DigitPairs t{};
  const char* digits = "0123456789ABCDEF";
  for (int i = 0; i < 100; ++i) {
    t.decimal[i][0] = static_cast<char>('0' + i / 10);
    t.decimal[i][1] = static_cast<char>('0' + i % 10);
  }
  for (int i = 0; i < 256; ++i) {
    t.hex[i][0] = digits[i >> 4];
    t.hex[i][1] = digits[i & 15];
  }
  return t;
}
constexpr DigitPairs kPairs = makeDigitPairs();

// A short field is put as one 16-byte block, its characters and spaces
// merged word by word through a mask of the characters kept; the block may
// reach past the field, into room the next field overwrites.
constexpr size_t kBlock = 16;
struct KeepMasks {
  unsigned char keep[kBlock + 1][kBlock];  // keep[n]: n bytes of ones, then zeros
};
constexpr KeepMasks makeKeepMasks() {
  KeepMasks t{};
  for (size_t n = 0; n <= kBlock; ++n)
    for (size_t i = 0; i < kBlock; ++i) t.keep[n][i] = i < n ? 0xFF : 0;
  return t;
}
constexpr KeepMasks kKeep = makeKeepMasks();
constexpr uint64_t kSpaces = 0x2020202020202020ull;

// The line number right-aligned in six columns (longer numbers in full), a
// space and the low 24 bits of the location in six hex digits.
char* putLineNumberAndLocation(char* p) {
  int32_t number = state.pass.input.where().line;
  if (number >= 0 && number < 1000000) {
    uint32_t v = static_cast<uint32_t>(number);
    std::memcpy(p, kPairs.decimal[v / 10000], 2);
    std::memcpy(p + 2, kPairs.decimal[v / 100 % 100], 2);
    std::memcpy(p + 4, kPairs.decimal[v % 100], 2);
    for (int i = 0; i < 5 && p[i] == '0'; ++i) p[i] = ' ';
    p += 6;
  } else {
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    char digits[11];
    char* d = digits + sizeof digits;
    do {
      *--d = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) *--d = '-';
    size_t n = static_cast<size_t>(digits + sizeof digits - d);
    if (n < 6) {
      std::memset(p, ' ', 6 - n);
      p += 6 - n;
    }
    std::memcpy(p, d, n);
    p += n;
  }
  *p++ = ' ';
  uint32_t location = static_cast<uint32_t>(state.pass.location);
  std::memcpy(p, kPairs.hex[(location >> 16) & 0xFF], 2);
  std::memcpy(p + 2, kPairs.hex[(location >> 8) & 0xFF], 2);
  std::memcpy(p + 4, kPairs.hex[location & 0xFF], 2);
  return p + 6;
}

// The text, then spaces up to width when it is shorter.
template <size_t width>
char* putPadded(char* p, const Text& t) {
  static_assert(width <= kBlock);
  size_t n = static_cast<size_t>(t.len);
  if (n <= width) {
    uint64_t w[2], keep[2];
    std::memcpy(w, t.chars, kBlock);  // within chars; the bytes past len are masked out
    std::memcpy(keep, kKeep.keep[n], kBlock);
    w[0] = (w[0] & keep[0]) | (kSpaces & ~keep[0]);
    w[1] = (w[1] & keep[1]) | (kSpaces & ~keep[1]);
    std::memcpy(p, w, kBlock);
    return p + width;
  }
  std::memcpy(p, t.chars, n);
  return p + n;
}

}  // namespace

Text codeText() {
  Text t;
  int32_t n = state.line.code.count < kCodeTextBytes ? state.line.code.count : kCodeTextBytes;
  char* p = t.chars;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) *p++ = ' ';
    std::memcpy(p, kPairs.hex[state.line.code.bytes[i]], 2);
    p += 2;
  }
  if (n > 0 && state.line.code.spaceAfter) *p++ = ' ';
  t.len = static_cast<int>(p - t.chars);
  return t;
}

size_t formatListingLine(char* out) {
  char* p = putLineNumberAndLocation(out);
  *p++ = ' ';
  *p++ = ' ';
  p = putPadded<12>(p, codeText());
  *p++ = ' ';
  *p++ = ' ';
  p = putPadded<16>(p, state.line.labelField);
  p = putPadded<7>(p, state.line.operationField);
  p = putPadded<16>(p, state.line.operandField);
  if (!state.line.commentField.empty()) {
    *p++ = ';';
    *p++ = ' ';
    std::memcpy(p, state.line.commentField.chars, static_cast<size_t>(state.line.commentField.len));
    p += state.line.commentField.len;
  }
  return static_cast<size_t>(p - out);
}

void emitLine() {
  // Each line is put together here and given to its files in one write.
  if (state.run.optSaveListing || state.run.optShowListing) {
    char line[kListingLineRoom];
    size_t n = formatListingLine(line);
    line[n++] = '\r';
    line[n++] = '\n';
    if (state.run.optSaveListing) state.run.listingFile.write(line, n);
    if (state.run.optShowListing) state.run.screen.write(line, n);
  }
  if (state.run.optShowLineNumbers && !state.run.optShowListing) {
    char line[32];
    char* p = putLineNumberAndLocation(line);
    *p++ = '\r';
    *p++ = '\n';
    state.run.screen.write(line, static_cast<size_t>(p - line));
  }

  if (state.line.size <= 0 || !state.line.emitCode) return;
  // The bytes the statement put, then zeros up to its size.
  int32_t kept = state.line.code.count < state.line.size ? state.line.code.count : state.line.size;
  if (kept == 1)
    putObjectByte(state.line.code.bytes[0]);
  else
    putObjectBytes(state.line.code.bytes, static_cast<size_t>(kept));
  if (state.line.size > kept) putObjectZeros(static_cast<size_t>(state.line.size - kept));
}
