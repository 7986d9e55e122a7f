// The board number of orvixup's argument "PCI,card:<n>".
#pragma once

#include <optional>

namespace orvixup {

// The boards that orvixup walks, and so the numbers that may be named.
inline constexpr int kBoardCount = 8;

// `text` (what follows "PCI,card:") as a board number: only a whole decimal
// number from 0 to kBoardCount - 1, with nothing before or after it.
// Anything else (empty, a sign, blanks, "0x0", a number out of range)
// answers nothing.
std::optional<int> card_number(const char* text);

}  // namespace orvixup
