// SIGINT and SIGTERM end orvixsim cleanly: they are taken on a thread of
// their own and turned into a flag that both fronts' serving loops watch.
#pragma once

#include <atomic>

namespace orvixsim {

// Blocks SIGINT and SIGTERM in every thread (call it before starting any)
// and starts the thread that takes them. Calling it again does nothing.
void watch_stop_signals();

// Becomes true once SIGINT or SIGTERM arrived.
const std::atomic<bool>& stop_requested();

}  // namespace orvixsim
