// The shared-memory simulator front of orvixsim: creates the simulator's
// named sections and objects and answers the library's messages for one board.
#pragma once

namespace board { class Board; }

namespace orvixsim {

// Serves `board` until a stop is requested (SIGINT/SIGTERM); prints the ready
// line once it serves. Returns the process exit status.
int run_simulator_front(board::Board& board);

}  // namespace orvixsim
