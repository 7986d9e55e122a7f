// How long a request keeps the emulated board busy before it is answered:
// the board keys programtime and refreshtime make flash programming and the
// flash information refresh take as long as on a real board. The work itself
// is done at once; the fronts hold the answer back for this long.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/board/board_config.h"

namespace board {

// Milliseconds that the answered request `record` (`size` bytes) keeps the
// board busy: programtime for a flash programming request, refreshtime for a
// flash information refresh, 0 for anything else and for a request the board
// refused (only work that was done takes time).
int work_time_ms(const BoardConfig& config, const void* record, std::size_t size);

}  // namespace board
