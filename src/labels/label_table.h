// The label table: every label of the source with its value and state.
#pragma once

#include <cstdint>
#include <string_view>

// 32 bytes, so that in the table's 64-byte aligned array no entry straddles
// two cache lines.
struct LabelEntry {
  static constexpr int kNameLength = 18;
  // The name, padded with zero bytes to three 8-byte words.
  static constexpr int kNameStorage = 24;
  char name[kNameStorage];
  int32_t value;
  uint8_t nameLength;
  // 0 not in use, 1 defined in pass 1, 129 defined in pass 1 with a
  // provisional value, 2 confirmed in pass 2.
  uint8_t state;
  // Set when pass 2 read the value before confirming the entry.
  bool readBeforeConfirmed;

  std::string_view nameView() const { return std::string_view(name, nameLength); }
};
static_assert(sizeof(LabelEntry) == 32);

inline constexpr uint8_t kLabelUnused = 0;
inline constexpr uint8_t kLabelDefined = 1;
inline constexpr uint8_t kLabelProvisional = 129;
inline constexpr uint8_t kLabelConfirmed = 2;

void createLabelTable();
void releaseLabelTable();
// Index of the first entry whose name equals the first 18 characters of
// name, upper-cased; -1 when there is none.
int32_t findLabel(std::string_view name);
void addLabel(std::string_view name, int32_t value, uint8_t state);
LabelEntry& labelAt(int32_t index);
