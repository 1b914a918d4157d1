// The label table: every label of the source with its value and state.
#pragma once

#include <cstdint>
#include <string_view>

// 32 bytes, so that in the table's 64-byte aligned array no entry straddles
// two cache lines.
struct LabelEntry {
  // A name is compared by all its characters, up to the length of a line.
  static constexpr int kNameLimit = 255;
  // A name of up to 24 characters is kept here, padded with zero bytes to
  // three 8-byte words. A longer name is kept whole in the table's name
  // store; here are its first 16 characters and, in the last 8 bytes, its
  // place in the store.
  static constexpr int kNameStorage = 24;
  static constexpr int kLongNamePrefix = 16;
  char name[kNameStorage];
  int32_t value;
  uint8_t nameLength;
  // 0 not in use, 1 defined in pass 1, 129 defined in pass 1 with a
  // provisional value, 2 confirmed in pass 2.
  uint8_t state;
  // Set when pass 2 read the value before confirming the entry.
  bool readBeforeConfirmed;
  // No entry before it has its name: it is the one a lookup finds.
  bool firstOfName;

  // The whole name, upper-cased.
  std::string_view nameView() const;
};
static_assert(sizeof(LabelEntry) == 32);

inline constexpr uint8_t kLabelUnused = 0;
inline constexpr uint8_t kLabelDefined = 1;
inline constexpr uint8_t kLabelProvisional = 129;
inline constexpr uint8_t kLabelConfirmed = 2;

void createLabelTable();
void releaseLabelTable();
// Index of the first entry whose name equals name, upper-cased (its first
// 255 characters); -1 when there is none.
int32_t findLabel(std::string_view name);
void addLabel(std::string_view name, int32_t value, uint8_t state);
// The first entry with the name, as findLabel finds it; when there is none,
// a new entry with this value and state, and added is set.
int32_t findOrAddLabel(std::string_view name, int32_t value, uint8_t state, bool& added);
// The same as findLabel, trying first the entry at expected (any number):
// an entry that is the first of its name and has that name is the one
// findLabel finds, and is had without a search.
int32_t findLabelAt(std::string_view name, int32_t expected);
LabelEntry& labelAt(int32_t index);

// Hints for a lookup to come, which change no result: the hash that
// findLabel takes for this name, given upper case (0 for a name longer
// than an entry holds, which has no hint); the fetch of its first slot into
// the cache, and once that is there, of the entry it leads to.
uint32_t labelHashOf(std::string_view upperName);
// The same for the first name in an operand key (upper case): past the numbers before it
// ($hex, %binary, decimal), the run of name characters from its first
// letter or "_" (0 when there is none).
uint32_t operandNameHash(std::string_view operand);
void prefetchLabelSlot(uint32_t hash);
void prefetchLabelEntry(uint32_t hash);
