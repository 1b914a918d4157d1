// Counted text of 8-bit characters, at most 255 of them.
//
// Every text the assembler works on per line (source fields, keys, operands
// during evaluation, codeText) is held in one of these fixed buffers, so the
// per-line work never touches the heap. A result that would grow beyond 255
// characters is cut at 255. File names, set once a run, are whole strings.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// Copies n bytes (from 1 on) as memmove does. Fields and keys are mostly a
// few characters long: up to 32 they are moved in two pieces that may
// overlap, both read before either is written, so that the source may lie
// in the destination; nothing outside the n bytes is read or written.
inline void moveShort(char* to, const char* from, size_t n) {
  uint64_t a, b;
  if (n >= 8 && n <= 16) {
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n > 16 && n <= 32) {
    uint64_t c, d;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + 8, 8);
    std::memcpy(&c, from + n - 16, 8);
    std::memcpy(&d, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + 8, &b, 8);
    std::memcpy(to + n - 16, &c, 8);
    std::memcpy(to + n - 8, &d, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t x, y;
    std::memcpy(&x, from, 4);
    std::memcpy(&y, from + n - 4, 4);
    std::memcpy(to, &x, 4);
    std::memcpy(to + n - 4, &y, 4);
  } else if (n < 4) {
    char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  } else {
    std::memmove(to, from, n);
  }
}

struct Text {
  static constexpr int kCapacity = 255;

  int len = 0;
  char chars[kCapacity + 1];

  // A fresh text is empty; its buffer is not cleared (a record of texts
  // starts from a fresh value on every line).
  Text() {}
  // Copies move only the characters in use, not the whole buffer.
  Text(const Text& other) : len(other.len) { std::memcpy(chars, other.chars, static_cast<size_t>(len)); }
  Text& operator=(const Text& other) {
    if (this != &other) {
      len = other.len;
      std::memcpy(chars, other.chars, static_cast<size_t>(len));
    }
    return *this;
  }
  Text(std::string_view s) { assign(s); }
  Text(const char* s) { assign(std::string_view(s)); }

  std::string_view view() const { return std::string_view(chars, static_cast<size_t>(len)); }
  operator std::string_view() const { return view(); }
  int size() const { return len; }
  bool empty() const { return len == 0; }
  char operator[](int i) const { return chars[i]; }
  char& operator[](int i) { return chars[i]; }
  char back() const { return chars[len - 1]; }

  void clear() { len = 0; }
  // An empty view may carry a null pointer, which the memory routines must
  // not be given even for zero bytes.
  // (GCC 12 reports a copy from a std::string temporary, once inlined, as out
  // of bounds although n never exceeds the view's size.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
  void assign(std::string_view s) {
    size_t n = s.size() < static_cast<size_t>(kCapacity) ? s.size() : static_cast<size_t>(kCapacity);
    if (n > 0) moveShort(chars, s.data(), n);
    len = static_cast<int>(n);
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  void append(std::string_view s);
  void append(char c) {
    if (len < kCapacity) chars[len++] = c;
  }
  // Inserts s before position pos (0-based); characters pushed beyond 255 are lost.
  void insert(int pos, std::string_view s);
  void erase(int pos, int count);
  // Replaces count characters at pos by s; what would grow beyond 255 is lost.
  void replace(int pos, int count, std::string_view s);
  void truncate(int n) {
    if (n < len) len = n < 0 ? 0 : n;
  }

  int find(char c, int from = 0) const;
  int find(std::string_view s, int from = 0) const;
  bool contains(char c) const { return find(c) >= 0; }
  bool contains(std::string_view s) const { return find(s) >= 0; }
  bool startsWith(std::string_view s) const { return view().substr(0, s.size()) == s; }

  bool operator==(std::string_view s) const { return view() == s; }
};
