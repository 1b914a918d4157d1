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

// Names are at most 18 characters, kept as three zero-padded 8-byte words.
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

uint32_t hashName(const NameWords& k, int n) {
  uint64_t h = hashKey.k[3] ^ static_cast<uint64_t>(n);
  h = mixWord(h, k.w[0], hashKey.k[0]);
  h = mixWord(h, k.w[1], hashKey.k[1]);
  h = mixWord(h, k.w[2], hashKey.k[2]);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

uint32_t hashName(const LabelEntry& e) { return hashName(wordsOf(e.name), e.nameLength); }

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

// Key: the first 18 characters, upper-cased, into a zeroed 24-byte buffer.
int makeKey(std::string_view name, char* key) {
  int n = name.size() < LabelEntry::kNameLength ? static_cast<int>(name.size()) : LabelEntry::kNameLength;
  for (int i = 0; i < n; ++i) key[i] = upperChar(name[i]);
  return n;
}

}  // namespace

void createLabelTable() {
  drawHashKey();
  entries.clear();
  entries.reserve(8193);
  rebuildIndex(16384);
  state.run.labelCount = 0;
}

void releaseLabelTable() {
  entries.clear();
  entries.shrink_to_fit();
  slots.clear();
  slots.shrink_to_fit();
  slotMask = 0;
  state.run.labelCount = 0;
}

int32_t findLabel(std::string_view name) {
  if (slots.empty()) return -1;
  char key[LabelEntry::kNameStorage] = {};
  int n = makeKey(name, key);
  NameWords k = wordsOf(key);
  uint32_t hash = hashName(k, n);
  uint32_t tag = hash & tagMask;
  size_t s = hash & slotMask;
  for (;;) {
    uint32_t v = slots[s];
    if (v == kEmptySlot) return -1;
    if ((v & tagMask) == tag) {
      size_t i = v & static_cast<uint32_t>(slotMask);
      const LabelEntry& e = entries[i];
      if (e.nameLength == n) {
        NameWords f = wordsOf(e.name);
        if (f.w[0] == k.w[0] && f.w[1] == k.w[1] && f.w[2] == k.w[2]) return static_cast<int32_t>(i);
      }
    }
    s = (s + 1) & slotMask;
  }
}

void addLabel(std::string_view name, int32_t value, uint8_t labelState) {
  if (slots.empty()) createLabelTable();
  LabelEntry e{};
  e.nameLength = static_cast<uint8_t>(makeKey(name, e.name));
  e.value = value;
  e.state = labelState;
  e.readBeforeConfirmed = false;
  // A name already present stays reachable through its first entry only.
  bool fresh = findLabel(e.nameView()) < 0;
  entries.push_back(e);
  state.run.labelCount = static_cast<int32_t>(entries.size());
  // The index grows with every entry, a repeated name's too: an index must
  // stay below half the slot count to leave room for the tag.
  if (entries.size() * 2 > slots.size())
    rebuildIndex(slots.size() * 2);
  else if (fresh)
    placeInIndex(hashName(e), entries.size() - 1);
}

LabelEntry& labelAt(int32_t index) { return entries[static_cast<size_t>(index)]; }
