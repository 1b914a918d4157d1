#include "labels/label_table.h"

#include <sys/mman.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/assembler_state.h"
#include "base/file_io.h"
#include "text/text.h"
#include "text/text_helpers.h"

// Entries live in definition order in one growing array. A hash index over
// the names gives the index of the first entry with a name, which is what a
// search in definition order finds.
namespace {

// Tables start on a cache line, so that a 32-byte entry never straddles two.
// Large tables are placed on huge pages where the system offers them: a
// lookup lands anywhere in them, and small pages would cost a page-table
// walk on most lookups of a big program.
template <typename T>
struct TableAllocator {
  using value_type = T;
  TableAllocator() = default;
  template <typename U>
  TableAllocator(const TableAllocator<U>&) {}
  static constexpr size_t kHuge = 2u << 20;
  static constexpr size_t kLine = 64;
  T* allocate(size_t n) {
    size_t bytes = n * sizeof(T);
    void* p = nullptr;
    if (bytes >= kHuge) {
      size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
      p = std::aligned_alloc(kHuge, rounded);
      if (p != nullptr) ::madvise(p, rounded, MADV_HUGEPAGE);
    }
    if (p == nullptr) p = std::aligned_alloc(kLine, (bytes + kLine - 1) / kLine * kLine);
    if (p == nullptr) failOutOfMemory("the label table");
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U>
  bool operator==(const TableAllocator<U>&) const {
    return true;
  }
};

std::vector<LabelEntry, TableAllocator<LabelEntry>> entries;
// The names longer than an entry holds, one after the other, each padded
// with zero bytes to whole 8-byte words.
std::vector<char, TableAllocator<char>> longNames;
// Open addressing with linear probing, at most half full. A slot holds the
// entry's index in its low bits and, above them, the same bits of the name's
// hash (a tag): a probe that meets another name is told so by the slot alone
// and does not touch the entry. The index needs no more bits than the slot
// position (entries are at most half the slots), so the tag is what the slot
// mask leaves: fewer bits as the table grows, none at 2^32 slots, where every
// probe compares the entry. An empty slot holds all ones, which no index
// reaches: its top bit within the index bits is always zero.
std::vector<uint32_t, TableAllocator<uint32_t>> slots;
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
size_t slotMask = 0;
uint32_t tagMask = 0;

constexpr int kInline = LabelEntry::kNameStorage;
constexpr int kPrefix = LabelEntry::kLongNamePrefix;

// A name's first 24 bytes as three 8-byte words: the whole of a name that
// fits an entry, zero-padded.
struct NameWords {
  uint64_t w[3];
};

inline NameWords wordsOf(const char* name) {
  NameWords k;
  std::memcpy(k.w, name, sizeof k.w);
  return k;
}

// The hash takes a key drawn at random for each run, so that no source can
// choose names that share one probe chain: each word is mixed in turn with
// its part of the key, so which names collide depends on the key.
struct HashKey {
  uint64_t k[4];
};
HashKey hashKey;

uint64_t drawKeyWord(uint64_t& seed) {
  // splitmix64: spreads the seed into independent words.
  uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void drawHashKey() {
  uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    // No entropy to be had: the clock and the place of the stack differ from run to run.
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    seed = static_cast<uint64_t>(t.tv_nsec) ^ (static_cast<uint64_t>(t.tv_sec) << 30) ^
           reinterpret_cast<uintptr_t>(&t) ^ static_cast<uint64_t>(::getpid());
  }
  for (uint64_t& w : hashKey.k) w = drawKeyWord(seed);
}

inline uint64_t mixWord(uint64_t h, uint64_t w, uint64_t key) {
  __uint128_t p = static_cast<__uint128_t>(h ^ w ^ key) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
}

inline size_t paddedLength(int n) { return (static_cast<size_t>(n) + 7) / 8 * 8; }

// The words of a long name after its first three, each with a part of the key.
__attribute__((noinline)) uint64_t mixLongName(uint64_t h, const char* padded, int n) {
  size_t words = paddedLength(n) / 8;
  for (size_t i = 3; i < words; ++i) {
    uint64_t w;
    std::memcpy(&w, padded + i * 8, sizeof w);
    h = mixWord(h, w, hashKey.k[i % 3]);
  }
  return h;
}

inline uint64_t mixFirstWords(const NameWords& k, int n) {
  uint64_t h = hashKey.k[3] ^ static_cast<uint64_t>(n);
  h = mixWord(h, k.w[0], hashKey.k[0]);
  h = mixWord(h, k.w[1], hashKey.k[1]);
  return mixWord(h, k.w[2], hashKey.k[2]);
}

inline uint32_t finishHash(uint64_t h) { return static_cast<uint32_t>(h ^ (h >> 32)); }

// The hash of a name of up to 24 characters, given as its zero-padded words.
inline uint32_t hashShortName(const NameWords& k, int n) { return finishHash(mixFirstWords(k, n)); }

// padded: the name, zero-padded to whole words and to at least 24 bytes.
uint32_t hashName(const NameWords& k, const char* padded, int n) {
  uint64_t h = mixFirstWords(k, n);
  if (n > kInline) h = mixLongName(h, padded, n);
  return finishHash(h);
}

uint64_t longNameOffset(const LabelEntry& e) {
  uint64_t offset;
  std::memcpy(&offset, e.name + kPrefix, sizeof offset);
  return offset;
}

// The name of an entry, zero-padded as hashName takes it.
const char* paddedName(const LabelEntry& e) {
  return e.nameLength > kInline ? longNames.data() + longNameOffset(e) : e.name;
}

uint32_t hashName(const LabelEntry& e) {
  const char* padded = paddedName(e);
  return hashName(wordsOf(padded), padded, e.nameLength);
}

// A long entry agrees with the key in its first 16 characters and its
// length; the rest is in the name store.
__attribute__((noinline)) bool sameLongName(uint64_t offset, const char* key, int n) {
  return std::memcmp(longNames.data() + offset + kPrefix, key + kPrefix, static_cast<size_t>(n - kPrefix)) == 0;
}

void placeInIndex(uint32_t hash, size_t index) {
  size_t s = hash & slotMask;
  while (slots[s] != kEmptySlot) s = (s + 1) & slotMask;
  slots[s] = (hash & tagMask) | static_cast<uint32_t>(index);
}

void rebuildIndex(size_t slotCount) {
  slots.assign(slotCount, kEmptySlot);
  slotMask = slotCount - 1;
  tagMask = static_cast<uint32_t>(~static_cast<uint64_t>(slotMask));
  // A name entered again is placed after its first entry in its probe chain,
  // so a lookup still meets the first entry first.
  for (size_t i = 0; i < entries.size(); ++i) placeInIndex(hashName(entries[i]), i);
}

// Key: the name (its first 255 characters), upper-cased and zero-padded to
// whole words and to at least 24 bytes.
struct Key {
  char chars[LabelEntry::kNameLimit + 8];
  int n;
  NameWords words;
  uint32_t hash;
};

void makeKey(std::string_view name, Key& key) {
  int n = name.size() < LabelEntry::kNameLimit ? static_cast<int>(name.size()) : LabelEntry::kNameLimit;
  std::memset(key.chars, 0, kInline);
  for (int i = 0; i < n; ++i) key.chars[i] = upperChar(name[i]);
  if (n > kInline) std::memset(key.chars + n, 0, 8);
  key.n = n;
  key.words = wordsOf(key.chars);
  key.hash = hashName(key.words, key.chars, n);
}

// The first entry with the name of n characters whose hash is hash and
// whose first 24 bytes are k; a long name (more than 24 characters) is
// compared further with key, the whole name.
// emptySlot, when given, is set to the empty slot that ended a search that
// found nothing: where the name's first entry goes.
template <bool kLong>
inline int32_t probe(uint32_t hash, int n, const NameWords& k, const char* key, size_t* emptySlot = nullptr) {
  uint32_t tag = hash & tagMask;
  size_t s = hash & slotMask;
  for (;;) {
    uint32_t v = slots[s];
    if (v == kEmptySlot) {
      if (emptySlot != nullptr) *emptySlot = s;
      return -1;
    }
    if ((v & tagMask) == tag) {
      size_t i = v & static_cast<uint32_t>(slotMask);
      const LabelEntry& e = entries[i];
      if (e.nameLength == n) {
        NameWords f = wordsOf(e.name);
        if (f.w[0] == k.w[0] && f.w[1] == k.w[1] && (kLong ? sameLongName(f.w[2], key, n) : f.w[2] == k.w[2]))
          return static_cast<int32_t>(i);
      }
    }
    s = (s + 1) & slotMask;
  }
}

int32_t findKey(const Key& key) {
  return key.n > kInline ? probe<true>(key.hash, key.n, key.words, key.chars)
                         : probe<false>(key.hash, key.n, key.words, key.chars);
}

// A name of up to 24 characters as findLabel keys it: upper-cased into a
// zeroed buffer of whole 16-byte blocks, whose first 24 bytes are the key.
struct ShortKey {
  char chars[32];
  NameWords words;
  uint32_t hash;
};

// The characters of such a key, without its hash.
inline void shortKeyChars(std::string_view name, char (&chars)[32]) {
  std::memset(chars, 0, sizeof chars);
  size_t n = name.size();
  if (n > 0) moveShort(chars, name.data(), n);
  upperCaseBlock(chars, chars);
  if (n > 16) upperCaseBlock(chars + 16, chars + 16);
}

inline void makeShortKey(std::string_view name, ShortKey& key) {
  shortKeyChars(name, key.chars);
  key.words = wordsOf(key.chars);
  key.hash = hashShortName(key.words, static_cast<int>(name.size()));
}

constexpr size_t kNoSlot = SIZE_MAX;

// A new entry at the end, reached through the index when it is the first
// of its name (fresh): in emptySlot, the slot where a search for it ended,
// or, for kNoSlot, where a search finds one.
void appendEntry(const LabelEntry& e, uint32_t hash, bool fresh, size_t emptySlot) {
  entries.push_back(e);
  state.run.labelCount = static_cast<int32_t>(entries.size());
  // The index grows with every entry, a repeated name's too: an index must
  // stay below half the slot count to leave room for the tag.
  if (entries.size() * 2 > slots.size())
    rebuildIndex(slots.size() * 2);
  else if (fresh && emptySlot != kNoSlot)
    slots[emptySlot] = (hash & tagMask) | static_cast<uint32_t>(entries.size() - 1);
  else if (fresh)
    placeInIndex(hash, entries.size() - 1);
}

__attribute__((noinline)) int32_t findLongLabel(std::string_view name) {
  Key key;
  makeKey(name, key);
  return findKey(key);
}

}  // namespace

void createLabelTable() {
  drawHashKey();
  entries.clear();
  entries.reserve(8193);
  longNames.clear();
  // Room for 2,048 entries before the index first grows: a small program's
  // index stays in four pages, each of which costs a fault to clear.
  rebuildIndex(4096);
  state.run.labelCount = 0;
}

void releaseLabelTable() {
  entries.clear();
  entries.shrink_to_fit();
  longNames.clear();
  longNames.shrink_to_fit();
  slots.clear();
  slots.shrink_to_fit();
  slotMask = 0;
  state.run.labelCount = 0;
}

std::string_view LabelEntry::nameView() const {
  return std::string_view(nameLength > kInline ? longNames.data() + longNameOffset(*this) : name, nameLength);
}

int32_t findLabel(std::string_view name) {
  if (slots.empty()) return -1;
  if (name.size() > static_cast<size_t>(kInline)) return findLongLabel(name);
  ShortKey key;
  makeShortKey(name, key);
  return probe<false>(key.hash, static_cast<int>(name.size()), key.words, key.chars);
}

int32_t findOrAddLabel(std::string_view name, int32_t value, uint8_t labelState, bool& added) {
  added = false;
  if (slots.empty()) createLabelTable();
  if (name.size() > static_cast<size_t>(kInline)) {
    int32_t found = findLongLabel(name);
    if (found >= 0) return found;
    addLabel(name, value, labelState);
    added = true;
    return state.run.labelCount - 1;
  }
  ShortKey key;
  makeShortKey(name, key);
  size_t emptySlot = kNoSlot;
  int32_t found = probe<false>(key.hash, static_cast<int>(name.size()), key.words, key.chars, &emptySlot);
  if (found >= 0) return found;
  LabelEntry e{};
  e.nameLength = static_cast<uint8_t>(name.size());
  std::memcpy(e.name, key.chars, kInline);
  e.value = value;
  e.state = labelState;
  e.firstOfName = true;
  appendEntry(e, key.hash, true, emptySlot);
  added = true;
  return state.run.labelCount - 1;
}

int32_t findLabelAt(std::string_view name, int32_t expected) {
  if (expected >= 0 && static_cast<size_t>(expected) < entries.size() && name.size() <= static_cast<size_t>(kInline)) {
    const LabelEntry& e = entries[static_cast<size_t>(expected)];
    if (e.firstOfName && e.nameLength == name.size()) {
      char key[32];
      shortKeyChars(name, key);
      if (std::memcmp(key, e.name, kInline) == 0) return expected;
    }
  }
  return findLabel(name);
}

void addLabel(std::string_view name, int32_t value, uint8_t labelState) {
  if (slots.empty()) createLabelTable();
  Key key;
  makeKey(name, key);
  // A name already present stays reachable through its first entry only.
  int32_t first = findKey(key);
  bool fresh = first < 0;
  LabelEntry e{};
  e.nameLength = static_cast<uint8_t>(key.n);
  if (key.n <= kInline) {
    std::memcpy(e.name, key.chars, kInline);
  } else {
    // A long name entered again shares the store of its first entry.
    uint64_t offset = fresh ? longNames.size() : longNameOffset(entries[static_cast<size_t>(first)]);
    if (fresh) longNames.insert(longNames.end(), key.chars, key.chars + paddedLength(key.n));
    std::memcpy(e.name, key.chars, kPrefix);
    std::memcpy(e.name + kPrefix, &offset, sizeof offset);
  }
  e.value = value;
  e.state = labelState;
  e.readBeforeConfirmed = false;
  e.firstOfName = fresh;
  appendEntry(e, key.hash, fresh, kNoSlot);
}

LabelEntry& labelAt(int32_t index) { return entries[static_cast<size_t>(index)]; }

uint32_t labelHashOf(std::string_view upperName) {
  if (upperName.empty() || upperName.size() > static_cast<size_t>(kInline)) return 0;
  NameWords k{};
  std::memcpy(k.w, upperName.data(), upperName.size());
  return hashShortName(k, static_cast<int>(upperName.size()));
}

uint32_t operandNameHash(std::string_view operand) {
  size_t i = 0, n = operand.size();
  while (i < n) {
    char c = operand[i];
    if (isNameStartChar(c)) break;
    ++i;
    if (c == '$' || c == '%' || isDecimalDigit(c))
      while (i < n && (isNameStartChar(operand[i]) || isDecimalDigit(operand[i]))) ++i;
  }
  size_t end = i;
  while (end < n && (isNameStartChar(operand[end]) || isDecimalDigit(operand[end]) || operand[end] == '.')) ++end;
  return end > i ? labelHashOf(operand.substr(i, end - i)) : 0;
}

void prefetchLabelSlot(uint32_t hash) {
  if (hash != 0 && !slots.empty()) __builtin_prefetch(&slots[hash & slotMask]);
}

void prefetchLabelEntry(uint32_t hash) {
  if (hash == 0 || slots.empty()) return;
  uint32_t v = slots[hash & slotMask];
  if (v == kEmptySlot || (v & tagMask) != (hash & tagMask)) return;
  size_t i = v & static_cast<uint32_t>(slotMask);
  if (i < entries.size()) __builtin_prefetch(&entries[i]);
}
