// The shared-memory floor that the transports are measured against: one
// round trip between two processes through two atomic words in shared
// memory, both sides spinning; the simplest fast exchange there is.
//
// The partner process lives only while a measurement runs, so it never
// competes for a processor with the path that is measured next to it.
#pragma once

#include <vector>

namespace bench {

// Nanoseconds per round trip of each of `rounds` rounds of `requests` trips.
std::vector<double> shared_memory_floor_rounds(long requests, int rounds);

// The median of a list of figures (the list is taken by value).
double median(std::vector<double> values);

}  // namespace bench
