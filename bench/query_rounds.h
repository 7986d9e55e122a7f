// Timing helpers shared by the benchmarks that send kx_query round trips.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "dedoda.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ns_per(Clock::duration elapsed, long count) {
  return static_cast<double>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
         static_cast<double>(count);
}

// Nanoseconds per kx_query of `requests` device type queries; a failed or
// wrong answer ends the benchmark with a message naming `program`.
inline double query_round(kx_handle* kx, long requests, const char* program) {
  int value = 0;
  const auto start = Clock::now();
  for (long i = 0; i < requests; ++i) {
    if (kx_query(kx, KX_QUERY_DEVTYPE, 0, &value) != KX_OK || value != KX_DEVTYPE_ORVIX) {
      std::fprintf(stderr, "%s: query failed\n", program);
      std::exit(1);
    }
  }
  return ns_per(Clock::now() - start, requests);
}

}  // namespace bench
