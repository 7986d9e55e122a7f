// A stop request (Ctrl-C, a termination request) ends orvixsim cleanly: it
// is turned into a flag that both fronts' serving loops watch.
#pragma once

#include <atomic>

namespace orvixsim {

// Starts watching the stop requests (call it before starting any thread).
// Calling it again does nothing.
void watch_stop_signals();

// Becomes true once a stop request arrived.
const std::atomic<bool>& stop_requested();

}  // namespace orvixsim
