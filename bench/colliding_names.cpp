// Prints label names chosen to share one probe chain of an unkeyed label
// hash: the hash the label table used before its hash took a key drawn at
// random for each run. Every name it prints lands in the first 512 slots of
// a table of any size from 512 slots to a million, so that linear probing turns one
// lookup into a walk over all the names before it.
//
//   colliding_names COUNT SEED
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

uint32_t unkeyedHash(const char* name, int n) {
  char padded[24] = {};
  std::memcpy(padded, name, static_cast<size_t>(n));
  uint64_t w[3];
  std::memcpy(w, padded, sizeof w);
  uint64_t h = (w[0] * 0x9E3779B97F4A7C15ull) ^ (w[1] * 0xC2B2AE3D27D4EB4Full) ^ (w[2] * 0x165667B19E3779F9ull) ^
               static_cast<uint64_t>(n);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: colliding_names COUNT SEED\n");
    return 2;
  }
  long count = std::atol(argv[1]);
  std::mt19937_64 rng(std::strtoull(argv[2], nullptr, 10));
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::set<std::string> seen;
  char name[13];
  name[0] = 'L';
  while (static_cast<long>(seen.size()) < count) {
    for (int i = 1; i < 12; ++i) name[i] = alphabet[rng() % 36];
    name[12] = '\0';
    // The low 20 bits below 512: the first 512 slots of every table up to
    // a million slots.
    if ((unkeyedHash(name, 12) & 0xFFFFF) >= 512) continue;
    if (seen.insert(name).second) std::printf("%s\n", name);
  }
  return 0;
}
