/*
 * Names of three or four characters that begin with an instruction are packed into 32-bit words,
 * kept sorted without duplicates as they are read, and searched by wasReadInPass1.
 */
#include "labels/label_reads.h"

#include <algorithm>
#include <cstdint>

#include "base/assembler_state.h"
#include "encoder/operation_table.h"
#include "text/text_helpers.h"

namespace {

// Three or four characters, upper case, packed into one word.
uint32_t packName(std::string_view name) {
  // A three-character name leaves the top byte zero, so it differs from a four-character one:
  // "INC" packs to 0x00494E43.
  uint32_t packed = 0;
  for (char c : name) packed = packed << 8 | static_cast<unsigned char>(upperChar(c));
  return packed;
}

inline bool isSeparator(char c) { return c == '*' || c == '+' || c == '/' || c == '<' || c == '>' || c == '-'; }

}  // namespace

void keepInstructionLikeName(std::string_view name) {
  char upper[3] = {upperChar(name[0]), upperChar(name[1]), upperChar(name[2])};
  if (!isInstruction(findOperation3(upper))) return;
  std::vector<uint32_t>& names = state.run.instructionLikeReads;
  uint32_t packed = packName(name);
  auto at = std::lower_bound(names.begin(), names.end(), packed);
  if (at == names.end() || *at != packed) names.insert(at, packed);
}

void noteNamesRead(std::string_view w) {
  for (size_t i = 0; i < w.size();) {
    size_t end = i;
    while (end < w.size() && !isSeparator(w[end])) ++end;
    // In "LOOP+2" this notes LOOP and passes over 2, which starts no name.
    if (end > i && isNameStartChar(w[i])) noteLabelRead(w.substr(i, end - i));
    i = end + 1;
  }
}

bool wasReadInPass1(std::string_view key) {
  // A longer name would lose its first characters in packing and could match another.
  if (key.size() != 3 && key.size() != 4) return false;
  const std::vector<uint32_t>& names = state.run.instructionLikeReads;
  return std::binary_search(names.begin(), names.end(), packName(key));
}
