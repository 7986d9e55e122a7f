// The shared-memory simulator front of orvixsim: creates the simulator's
// named sections and objects and answers the library's messages for one board.
#pragma once

#include <atomic>

namespace board {
class Board;
}

namespace orvixsim {

// Serves `board` until `stop` becomes true (a stop request: Ctrl-C, a
// termination request); prints the ready line once it serves. Returns the
// process exit status.
int run_simulator_front(board::Board& board, const std::atomic<bool>& stop);

}  // namespace orvixsim
