// Requests to stop the process from outside (Ctrl-C, a termination request),
// turned into a flag that serving loops watch, so a server ends cleanly and
// removes what it created.
#pragma once

#include <atomic>

namespace platform {

// Starts watching the stop requests of this system; each one sets *flag.
// Call it before any other thread starts (on some systems the request must be
// kept from every thread but the watching one). Writes to a pipe whose reader
// has gone then fail instead of ending the process. Calling it again does
// nothing. Never blocks.
void watch_stop_requests(std::atomic<bool>* flag);

}  // namespace platform
