/*
 * Edits a text of fixed capacity in place; what does not fit is dropped from the end, and no call
 * reports it. Inserting is replacing no characters, so it shares the clamping and the overlap
 * handling of replace. Searches return -1 when nothing is found.
 */
#include "text/text.h"

#include <algorithm>
#include <cstdint>

void Text::append(std::string_view s) {
  if (s.empty()) return;
  int n = static_cast<int>(std::min<size_t>(s.size(), static_cast<size_t>(kCapacity - len)));
  std::memmove(chars + len, s.data(), static_cast<size_t>(n));
  len += n;
}

void Text::insert(int pos, std::string_view s) { replace(pos, 0, s); }

void Text::erase(int pos, int count) {
  // A position outside the text changes nothing here, while replace clamps it.
  if (pos < 0 || pos >= len || count <= 0) return;
  if (count > len - pos) count = len - pos;
  std::memmove(chars + pos, chars + pos + count, static_cast<size_t>(len - pos - count));
  len -= count;
}

void Text::replace(int pos, int count, std::string_view s) {
  if (pos < 0) pos = 0;
  if (pos > len) pos = len;
  if (count < 0) count = 0;
  if (count > len - pos) count = len - pos;
  if (s.empty() && count == 0) return;
  int n = static_cast<int>(std::min<size_t>(s.size(), kCapacity));
  // s may point into this text: then work from a copy of it.
  char copy[kCapacity + 1];
  const char* from = s.data();
  auto at = reinterpret_cast<uintptr_t>(from), base = reinterpret_cast<uintptr_t>(chars);
  // Moving the tail could overwrite a source in this same buffer before it is read.
  if (at >= base && at < base + sizeof(chars)) {
    std::memcpy(copy, from, static_cast<size_t>(n));
    from = copy;
  }

  int tail = len - pos - count;  // characters after the replaced stretch
  int newPos = pos + n;          // where the tail starts afterwards
  // The new piece alone reaches the capacity, so the whole tail goes: at 255, ten characters put
  // at 250 keep five.
  if (newPos >= kCapacity) {
    int keep = kCapacity - pos;
    if (keep > 0) std::memcpy(chars + pos, from, static_cast<size_t>(keep));
    len = kCapacity;
    return;
  }
  // Ten characters inserted at 100 into 250 leave room for 255 - 110 = 145 of the 150 after them.
  int keptTail = std::min(tail, kCapacity - newPos);
  // The tail moves first, since a longer replacement would overwrite its start.
  std::memmove(chars + newPos, chars + pos + count, static_cast<size_t>(keptTail));
  if (n > 0) std::memcpy(chars + pos, from, static_cast<size_t>(n));
  len = newPos + keptTail;
}

int Text::find(char c, int from) const {
  for (int i = from < 0 ? 0 : from; i < len; ++i)
    if (chars[i] == c) return i;
  return -1;
}

int Text::find(std::string_view s, int from) const {
  size_t p = view().find(s, static_cast<size_t>(from < 0 ? 0 : from));
  return p == std::string_view::npos ? -1 : static_cast<int>(p);
}
