#include "updater/card_number.h"

#include <cstring>

namespace orvixup {

std::optional<int> card_number(const char* text) {
  const std::size_t length = std::strlen(text);
  // More digits than any number in range: refused before it could overflow.
  if (length == 0 || length > 3) return std::nullopt;
  int number = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    number = number * 10 + (text[i] - '0');
  }
  if (number >= kBoardCount) return std::nullopt;
  return number;
}

}  // namespace orvixup
