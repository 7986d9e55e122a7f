// What the contention and per-card benchmarks run through a front: a whole
// upgrade by orvixup, and kx_query from several threads on one handle. The
// simulator must already run (kxtest::SimProcess sets the environment that
// the library and orvixup use to find it).
#pragma once

#include <string>

namespace bench {

// Seconds of one orvixup run that answers `answers` (a whole upgrade of the
// first Orvix board when it is "y\n"); negative when orvixup failed.
double timed_upgrade(const std::string& answers = "y\n");

// kx_query round trips per second of `threads` threads sharing one handle
// of card 0, over `seconds`; negative when a query failed.
double query_rate(int threads, double seconds);

}  // namespace bench
