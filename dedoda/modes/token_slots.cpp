/*
 * Parsing code checks an index with start_within_text before split_tokens reads from it, then
 * reads the filled TokenSlots back through TokenSlots::at.
 */
#include "modes/token_slots.h"

#include <cstring>

namespace kx::modes {

std::string_view TokenSlots::at(int index) const {
  // An index outside 0..7 gives an empty view instead of reading past the array.
  if (index < 0 || index >= kTokenSlotCount) return {};
  return std::string_view(text[index]);
}

bool start_within_text(const char* text, int start) {
  if (text == nullptr || start < 0) return false;
  for (int i = 0; i < start; ++i) {
    if (text[i] == '\0') return false;
  }
  return true;
}

void split_tokens(const char* text, int start, std::string_view default_first, TokenSlots& slots) {
  // Zeroing every slot first makes each slot the text never reaches an empty string, which at()
  // and the keyword loop rely on.
  std::memset(slots.text, 0, sizeof slots.text);
  const std::size_t first_length =
      default_first.size() < kTokenMaxChars ? default_first.size() : kTokenMaxChars;
  std::memcpy(slots.text[0], default_first.data(), first_length);

  // With a nonzero start, slot 0 keeps default_first untouched.
  int slot = start == 0 ? 0 : 1;
  const char* cursor = text + start;
  while (*cursor != '\0' && slot < kTokenSlotCount) {
    std::size_t copied = 0;
    while (*cursor != '\0' && *cursor != '/' && copied < kTokenMaxChars) {
      slots.text[slot][copied++] = *cursor++;
    }
    slots.text[slot][copied] = '\0';
    ++slot;
    if (*cursor != '\0') ++cursor;
  }
  slots.filled = slot;
}

}  // namespace kx::modes
