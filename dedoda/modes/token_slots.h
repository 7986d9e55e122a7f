// Splitting of slash-separated mode texts into fixed token slots.
//
// The video mode and I/O mode parsers read their text as up to eight tokens
// of at most 31 characters each, kept in fixed slots on the caller's stack so
// that parsing never allocates. Slot 0 holds a default first token until the
// text fills it.
#pragma once

#include <cstddef>
#include <string_view>

namespace kx::modes {

inline constexpr int kTokenSlotCount = 8;
inline constexpr std::size_t kTokenMaxChars = 31;

struct TokenSlots {
  char text[kTokenSlotCount][kTokenMaxChars + 1];
  // Slots filled from the text; when reading started past index 0 the
  // reserved slot 0 counts as filled. Bounds the keyword loop.
  int filled;

  // The token in slot `index`; a slot the text did not reach is empty.
  std::string_view at(int index) const;
};

// True when `start` is an index into `text` (0 up to and including the index
// of its terminating NUL). Reads no further than the NUL or the index.
bool start_within_text(const char* text, int start);

// Splits `text` from `start` (a valid index, see start_within_text). Filling
// starts at slot 0 when `start` is 0 and at slot 1 otherwise; slot 0 starts
// out as `default_first`. Each token ends at a '/', at the end of the text,
// or after 31 characters; the character that ends a token is stepped over, so
// a token longer than 31 characters loses its 32nd character and its rest
// becomes the next token. Text after the eighth slot is not read.
void split_tokens(const char* text, int start, std::string_view default_first, TokenSlots& slots);

}  // namespace kx::modes
