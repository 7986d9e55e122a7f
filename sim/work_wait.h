// The shared-memory simulator answers a message by setting its ready event;
// for a request whose work keeps the board busy (sim/board/work_time.h) that
// event comes only once the work is done, as a real board would answer.
#pragma once

#include <atomic>

namespace board {
class Board;
}

namespace orvixsim {

// Waits as long as the message just answered in the host-to-device `area`
// keeps `board` busy (at once for anything else); ends early when `stop`
// becomes true.
void wait_for_board_work(const board::Board& board, const unsigned char* area,
                         const std::atomic<bool>& stop);

}  // namespace orvixsim
